#pragma once
// The driver as the panel uses it, counting its calls: the panel's periodic
// refresh lets the operator's input run between its calls, and goes on only
// while nothing else has used the bus since. Otherwise every call goes
// through unchanged, in the same order, with the same arguments and results.

#include <cstdint>
#include <string>

#include "link/gpib_driver.h"

namespace kerrow::link {

class CallCountingDriver final : public GpibDriver {
 public:
  explicit CallCountingDriver(GpibDriver& driver) : driver_(driver) {}

  // Calls made so far.
  std::uint64_t calls() const { return calls_; }

  IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) override {
    ++calls_;
    return driver_.ibconfig(ud, option, value);
  }
  IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                 std::int16_t eot, std::int16_t eos, std::int16_t& handle) override {
    ++calls_;
    return driver_.ibdev(board, pad, sad, tmo, eot, eos, handle);
  }
  IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                std::int16_t& listener) override {
    ++calls_;
    return driver_.ibln(board, pad, sad, listener);
  }
  IbStatus ibonl(std::int16_t ud, std::int16_t value) override {
    ++calls_;
    return driver_.ibonl(ud, value);
  }
  IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) override {
    ++calls_;
    return driver_.ibwrt(ud, bytes, count);
  }
  IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override {
    ++calls_;
    return driver_.ibrd(ud, storage, count);
  }
  IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override {
    ++calls_;
    return driver_.ibrsp(ud, response);
  }
  IbStatus ibwait(std::int16_t ud, std::int16_t mask) override {
    ++calls_;
    return driver_.ibwait(ud, mask);
  }
  int iberr() const override { return driver_.iberr(); }
  std::int32_t ibcnt() const override { return driver_.ibcnt(); }
  std::string BusName() const override { return driver_.BusName(); }

 private:
  GpibDriver& driver_;
  std::uint64_t calls_ = 0;
};

}  // namespace kerrow::link
