#pragma once
// How long a program waits for the bus to answer one call: the time-out of
// the descriptor the call is on, as a real driver would keep it, and a
// little more for the bus to answer. The client keeps each descriptor's
// time-out as it saw it set (by ibdev, ibfind, ibconfig and the calls over
// it), so that a bus process that is frozen, slow or gone fails the call at
// that time-out instead of leaving the caller blocked.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "sim/bus/bus_wire.h"

namespace kerrow::sim::bus {

using BusDuration = std::chrono::milliseconds;

// Room for the bus to answer once its own time-out has run.
inline constexpr BusDuration kAnswerMargin{250};
// The bound of a call that has no time-out of its own (ibdev, ibfind, a
// setting), and of one on a descriptor with no time-out (TNONE), whose
// transfers the bus ends at once: linux-gpib's default time-out, T3s.
inline constexpr BusDuration kOwnBound{3000};

// The duration of a time-out code (TNONE: nothing, as for "no limit").
std::optional<BusDuration> TimeoutCode(int code);

class CallBounds {
 public:
  // How long `request` may take, answer included; nothing for the one call
  // that waits for as long as its condition takes (ibwait whose mask has no
  // TIMO), as linux-gpib's does.
  std::optional<BusDuration> boundOf(const Request& request) const;
  // Takes note of what the answered call set.
  void answered(const Request& request, const Reply& reply);
  // A new connection: the descriptors of the last one are gone.
  void forget() { descriptors_.clear(); }

 private:
  struct Times {
    int tmo = kDefaultTmo;
    int spoll = kDefaultSpoll;
  };
  static constexpr int kDefaultTmo = 12;    // T3s
  static constexpr int kDefaultSpoll = 11;  // T1s, the serial-poll time-out
  Times timesOf(std::int16_t ud) const;

  std::map<std::int16_t, Times> descriptors_;
};

}  // namespace kerrow::sim::bus
