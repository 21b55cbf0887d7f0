#pragma once
// What the controller link needs of the main window, as small interfaces the
// window implements. They keep the link free of the window toolkit, and let
// the tests stand in for the window.

#include <cstdint>
#include <string>

namespace kerrow::link {

// The status box: the connection writes its failure texts here.
class StatusDisplay {
 public:
  virtual ~StatusDisplay() = default;
  virtual void setStatusText(const std::string& utf8) = 0;
};

// What the end-of-motion wait reaches in the window.
class WaitHost {
 public:
  virtual ~WaitHost() = default;
  virtual void setCloseEnabled(bool enabled) = 0;
  // The integer of the selected board entry.
  virtual std::int16_t selectedBoard() const = 0;
  // Runs the window's pending events (timer ticks, a click on Stop). Blocks
  // for at most about 1 ms when nothing is pending, so that the wait does
  // not keep a processor busy.
  virtual void processPendingEvents() = 0;
  virtual bool stopRequested() const = 0;
};

// The operating system's millisecond sleep (the listener probe's pauses).
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleepMs(int milliseconds) = 0;
};

// The real sleep.
class SystemSleeper final : public Sleeper {
 public:
  void sleepMs(int milliseconds) override;
};

}  // namespace kerrow::link
