#pragma once
// What the end-of-motion wait needs of the program around it: the events
// that run nested in it on every pass (the refresh timer's ticks, a click on
// Stop), and whether Stop has been asked for since.

namespace kerrow::link {

class WaitEvents {
 public:
  virtual ~WaitEvents() = default;
  // Runs the pending events. Blocks for at most about 1 ms when nothing is
  // pending, so that the wait does not keep a processor busy.
  virtual void ProcessPendingEvents() = 0;
  virtual bool StopRequested() const = 0;
};

}  // namespace kerrow::link
