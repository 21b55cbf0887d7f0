#pragma once
// The speed profile of one run of an axis.
//
// The axis starts at the initial speed L, speeds up at a constant rate to the
// drive speed F, runs at F, and slows down at the same rate to L just as it
// reaches the target, where it stops. A run too short to reach F makes a
// triangle: it turns from speeding up to slowing down halfway. A run with no
// target (the continuous amount, or a search for a limit) never slows down;
// something else has to end it.
//
// Unit of the rate R: milliseconds per kHz, i.e. the time the pulse rate takes
// to change by 1000 pulses per second. That is how Japanese pulse controllers
// usually state their 加減速レート, and it gives R = 0 a sound meaning (no
// ramp at all: the axis runs at F at once) where pulses per second squared
// would make R = 0 an axis that can never speed up or slow down. With the
// panel's defaults (L 100, R 200, F 1000) the acceleration is 5000 pps per
// second: a ramp of 0.18 s over 99 pulses, so a step of 100 pulses takes about
// a quarter of a second and a step of 1000 pulses about 1.2 s.

#include <cstdint>
#include <optional>

namespace kerrow::sim {

// L, R and F of a move or origin-return command, already range-checked.
struct SpeedSettings {
  std::int32_t initial = 100;  // L, pulses per second, 0..9999
  std::int32_t rate = 200;     // R, milliseconds per kHz, 0..9999 (0: no ramp)
  std::int32_t drive = 1000;   // F, pulses per second, 1..240000
};

class MotionProfile {
 public:
  // `distance` in pulses (>= 0); no value means a run with no target.
  MotionProfile(const SpeedSettings& speeds, std::optional<std::int64_t> distance);

  // Pulses covered `seconds` after the start, as a real number; at and after
  // the end of a run with a target, exactly the target.
  double distanceAt(double seconds) const;
  // The first time at which `pulses` have been covered; for a run with a
  // target, at most the run's duration.
  double timeAt(double pulses) const;
  // Time from start to stop; +infinity for a run with no target.
  double duration() const;

  double startSpeed() const { return v0_; }
  double peakSpeed() const { return vp_; }
  // Pulses per second squared; +infinity when R is 0.
  double acceleration() const;
  bool bounded() const { return bounded_; }

 private:
  bool bounded_ = true;
  bool ramped_ = false;  // false: the whole run at one speed
  double distance_ = 0;  // the target, when bounded
  double v0_ = 0;        // speed at the start and at the stop
  double vp_ = 0;        // highest speed reached
  double a_ = 0;         // acceleration while ramped
  double rampTime_ = 0;  // each ramp
  double rampDistance_ = 0;
  double cruiseDistance_ = 0;  // when bounded
};

}  // namespace kerrow::sim
