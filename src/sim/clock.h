#pragma once
// The simulator's sense of time.
//
// The simulated controller works out where an axis is from the time that has
// passed since the move began, on every call; nothing runs in the background.
// The programs give it the real clock; the tests give it a clock they drive,
// so that a 1-second read time-out or a 3-second move costs them no waiting.

#include <chrono>

namespace kerrow::sim {

class Clock {
 public:
  // Microseconds from an arbitrary, fixed starting point.
  using Duration = std::chrono::microseconds;

  virtual ~Clock() = default;
  virtual Duration now() const = 0;
  // Lets `d` pass: the real clock sleeps, the driven clock moves on by `d`.
  virtual void sleepFor(Duration d) = 0;
};

// Real time (std::chrono::steady_clock); sleepFor really sleeps.
class SteadyClock final : public Clock {
 public:
  Duration now() const override;
  void sleepFor(Duration d) override;
};

// Time that moves only when it is told to. Starts at 0.
class ManualClock final : public Clock {
 public:
  Duration now() const override { return now_; }
  void sleepFor(Duration d) override { advance(d); }
  // Negative durations are ignored: time never runs backwards.
  void advance(Duration d) {
    if (d > Duration::zero()) now_ += d;
  }

 private:
  Duration now_{0};
};

}  // namespace kerrow::sim
