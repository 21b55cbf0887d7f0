#pragma once
// The guardian's rule, over the driver interface and free of any platform
// call: what the panel's messages, its silence and the end of its connection
// make the guardian do.
//
// Never armed, it makes no driver call, whatever comes. Armed (an axis may
// move), it opens the device at once and holds it from then on, so that
// whatever the library needs for a call (its connection to the bus, a file
// it writes) is in hand before the stop is due, not sought then, when
// another program may have exhausted or blocked it. It stops that axis when
// the panel can no longer: when the connection ends, or when no message has
// come for longer than kSilenceLimit. It then writes the stop command on the
// device it holds (again when a write fails, as the panel does; the open
// again first when the one at arm failed), takes the device offline, and is
// done; it acts once. Disarmed, it keeps the device for the next arm; the
// end of an unarmed panel takes it offline. A refused message changes nothing, and a connection
// that ends in the middle of a line ends it as an armed or an unarmed one,
// whatever the cut-off line would have said.

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "guardian/messages.h"
#include "link/gpib_driver.h"

namespace kerrow::guardian {

using Clock = std::chrono::steady_clock;

// Writes of the stop command before the guardian gives up, and opens of the
// device likewise.
inline constexpr int kStopTries = 3;

class Watch {
 public:
  // `driver` is the bus the panel's controller is on, or null when the
  // guardian cannot reach it (the simulated controller that lives inside
  // the panel): it then only reports what it could not do. One line on
  // `log` for every refused message (the first few) and for every stop.
  Watch(link::GpibDriver* driver, std::ostream& log);

  enum class Next { Watch, End };

  // Bytes from the panel, as they came.
  Next OnBytes(std::string_view bytes, Clock::time_point now);
  // The panel's end of the connection has closed: death included.
  Next OnConnectionEnd();
  // The time given by Deadline() has come.
  Next OnTime(Clock::time_point now);

  // When the guardian must look again if nothing comes: the end of the
  // silence it allows an armed panel. None while unarmed: it then waits for
  // the panel alone.
  std::optional<Clock::time_point> Deadline() const;

  bool Armed() const { return target_.has_value(); }
  const std::optional<Target>& ArmedTarget() const { return target_; }

 private:
  // The stop, the device offline; the guardian's work is done.
  Next StopTheAxis(const char* why);
  // The device of `target` open and held (one try), the one held before
  // offline when it was another.
  void Hold(const Target& target);
  // The held device offline.
  void LetGo();

  // The device opened at an arm: its board, address and handle.
  struct Held {
    std::int16_t board;
    std::int16_t pad;
    std::int16_t handle;
  };

  link::GpibDriver* driver_;
  std::ostream& log_;
  MessageReader reader_;
  std::optional<Target> target_;
  std::optional<Held> held_;
  Clock::time_point lastHeard_{};
  int refusals_ = 0;
};

}  // namespace kerrow::guardian
