#pragma once
// The driver as the panel uses it, counting its calls: the panel's periodic
// refresh lets the operator's input run between its calls, and goes on only
// while nothing else has used the bus since. Otherwise every call goes
// through unchanged (forwarding_driver.h).

#include <cstdint>

#include "link/forwarding_driver.h"

namespace kerrow::link {

class CallCountingDriver final : public ForwardingDriver {
 public:
  explicit CallCountingDriver(GpibDriver& driver) : ForwardingDriver(driver) {}

  // Calls made so far.
  std::uint64_t calls() const { return calls_; }

 private:
  void BeforeCall() override { ++calls_; }

  std::uint64_t calls_ = 0;
};

}  // namespace kerrow::link
