#pragma once
// A driver in front of another that hands every call on unchanged, in the
// same order, with the same arguments and results, and runs `BeforeCall`
// before each of the eight calls. The panel's wrappers (the heartbeat to
// the guardian, the count of calls) are made from it, so that what the
// driver tells of itself (its bus, why an open failed, whether it is the
// simulator) reaches the panel through every wrapper, also when the
// interface learns something new.

#include <string>

#include "link/gpib_driver.h"

namespace kerrow::link {

class ForwardingDriver : public GpibDriver {
 public:
  IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) final {
    BeforeCall();
    return driver_.ibconfig(ud, option, value);
  }
  IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                 std::int16_t eot, std::int16_t eos, std::int16_t& handle) final {
    BeforeCall();
    return driver_.ibdev(board, pad, sad, tmo, eot, eos, handle);
  }
  IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                std::int16_t& listener) final {
    BeforeCall();
    return driver_.ibln(board, pad, sad, listener);
  }
  IbStatus ibonl(std::int16_t ud, std::int16_t value) final {
    BeforeCall();
    return driver_.ibonl(ud, value);
  }
  IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) final {
    BeforeCall();
    return driver_.ibwrt(ud, bytes, count);
  }
  IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) final {
    BeforeCall();
    return driver_.ibrd(ud, storage, count);
  }
  IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) final {
    BeforeCall();
    return driver_.ibrsp(ud, response);
  }
  IbStatus ibwait(std::int16_t ud, std::int16_t mask) final {
    BeforeCall();
    return driver_.ibwait(ud, mask);
  }
  int iberr() const final { return driver_.iberr(); }
  std::int32_t ibcnt() const final { return driver_.ibcnt(); }
  // The bus too: the lock of the controller belongs to it.
  std::string BusName() const final { return driver_.BusName(); }
  OpenFailure WhyOpenFailed() const final { return driver_.WhyOpenFailed(); }
  bool IsSimulator() const final { return driver_.IsSimulator(); }

 protected:
  explicit ForwardingDriver(GpibDriver& driver) : driver_(driver) {}
  virtual void BeforeCall() = 0;

 private:
  GpibDriver& driver_;
};

}  // namespace kerrow::link
