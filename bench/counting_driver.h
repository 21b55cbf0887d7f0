/*
 * Each bus operation adds one to a shared tally, then goes to the wrapped driver with its
 * arguments unchanged, and the status comes back as it is.
 */
#pragma once
// A driver that passes every call on to another one and counts them, so a
// benchmark can tell how many calls an operation makes.

#include <cstdint>

#include "link/gpib_driver.h"

namespace kerrow::bench {

class CountingDriver : public link::GpibDriver {
 public:
  explicit CountingDriver(link::GpibDriver& inner) : inner_(inner) {}

  link::IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) override {
    // Counted before forwarding, so a call that returns an error status counts too.
    ++calls;
    return inner_.ibconfig(ud, option, value);
  }
  link::IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                       std::int16_t eot, std::int16_t eos, std::int16_t& handle) override {
    ++calls;
    return inner_.ibdev(board, pad, sad, tmo, eot, eos, handle);
  }
  link::IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                      std::int16_t& listener) override {
    ++calls;
    return inner_.ibln(board, pad, sad, listener);
  }
  link::IbStatus ibonl(std::int16_t ud, std::int16_t value) override {
    ++calls;
    return inner_.ibonl(ud, value);
  }
  link::IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) override {
    // One per call, whatever the byte count: two write and read pairs make 4.
    ++calls;
    return inner_.ibwrt(ud, bytes, count);
  }
  link::IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override {
    ++calls;
    return inner_.ibrd(ud, storage, count);
  }
  link::IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override {
    ++calls;
    return inner_.ibrsp(ud, response);
  }
  link::IbStatus ibwait(std::int16_t ud, std::int16_t mask) override {
    ++calls;
    return inner_.ibwait(ud, mask);
  }
  // Not counted, so looking up an error after a call leaves the tally alone; the same holds for
  // ibcnt.
  int iberr() const override { return inner_.iberr(); }
  std::int32_t ibcnt() const override { return inner_.ibcnt(); }

  // Nothing here resets it: callers set it to 0 after opening the device, to leave set-up calls
  // out.
  std::int64_t calls = 0;

 private:
  // Held by reference, not owned: the inner driver must outlive this object.
  link::GpibDriver& inner_;
};

}  // namespace kerrow::bench
