#pragma once
// The driver as the panel uses it, with a heartbeat to the guardian before
// every call: a call may block for its whole 1-second time-out, and the
// guardian must tell such a call from a frozen panel. Otherwise every call
// goes through unchanged (forwarding_driver.h).

#include "link/forwarding_driver.h"
#include "link/guardian_link.h"

namespace kerrow::link {

class HeartbeatDriver final : public ForwardingDriver {
 public:
  HeartbeatDriver(GpibDriver& driver, GuardianLink& guardian)
      : ForwardingDriver(driver), guardian_(guardian) {}

 private:
  void BeforeCall() override { guardian_.Beat(); }

  GuardianLink& guardian_;
};

}  // namespace kerrow::link
