#pragma once
// The driver as the panel uses it, with a heartbeat to the guardian before
// every call: a call may block for its whole 1-second time-out, and the
// guardian must tell such a call from a frozen panel. Otherwise every call
// goes through unchanged, in the same order, with the same arguments and
// results.

#include <string>

#include "link/gpib_driver.h"
#include "link/guardian_link.h"

namespace kerrow::link {

class HeartbeatDriver final : public GpibDriver {
 public:
  HeartbeatDriver(GpibDriver& driver, GuardianLink& guardian)
      : driver_(driver), guardian_(guardian) {}

  IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) override {
    guardian_.Beat();
    return driver_.ibconfig(ud, option, value);
  }
  IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                 std::int16_t eot, std::int16_t eos, std::int16_t& handle) override {
    guardian_.Beat();
    return driver_.ibdev(board, pad, sad, tmo, eot, eos, handle);
  }
  IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                std::int16_t& listener) override {
    guardian_.Beat();
    return driver_.ibln(board, pad, sad, listener);
  }
  IbStatus ibonl(std::int16_t ud, std::int16_t value) override {
    guardian_.Beat();
    return driver_.ibonl(ud, value);
  }
  IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) override {
    guardian_.Beat();
    return driver_.ibwrt(ud, bytes, count);
  }
  IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override {
    guardian_.Beat();
    return driver_.ibrd(ud, storage, count);
  }
  IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override {
    guardian_.Beat();
    return driver_.ibrsp(ud, response);
  }
  IbStatus ibwait(std::int16_t ud, std::int16_t mask) override {
    guardian_.Beat();
    return driver_.ibwait(ud, mask);
  }
  int iberr() const override { return driver_.iberr(); }
  std::int32_t ibcnt() const override { return driver_.ibcnt(); }
  // The bus too: the lock of the controller belongs to it.
  std::string BusName() const override { return driver_.BusName(); }
  OpenFailure WhyOpenFailed() const override { return driver_.WhyOpenFailed(); }
  bool IsSimulator() const override { return driver_.IsSimulator(); }

 private:
  GpibDriver& driver_;
  GuardianLink& guardian_;
};

}  // namespace kerrow::link
