/*
 * Turns speed settings and an optional distance into a trapezoidal or triangular speed profile,
 * then converts between time and pulses covered. The constructor works out the peak speed and the
 * length of each phase once. The const queries only read those values, so they can be called in
 * any order.
 */
#include "sim/motion_profile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kerrow::sim {

MotionProfile::MotionProfile(const SpeedSettings& speeds, std::optional<std::int64_t> distance) {
  const double drive = std::max<std::int32_t>(speeds.drive, 1);
  v0_ = std::min<double>(std::max<std::int32_t>(speeds.initial, 0), drive);
  bounded_ = distance.has_value();
  distance_ = bounded_ ? static_cast<double>(std::max<std::int64_t>(*distance, 0)) : 0.0;

  // An initial speed at or above the drive speed leaves nothing to ramp.
  ramped_ = speeds.rate > 0 && v0_ < drive;
  // The acceleration and ramp fields stay 0 here, so distanceAt and timeAt skip their ramp
  // branches and never divide by a_.
  if (!ramped_) {
    vp_ = drive;
    cruiseDistance_ = distance_;
    return;
  }
  a_ = 1.0e6 / speeds.rate;  // 1000 pps per R milliseconds
  const double fullRamp = (drive * drive - v0_ * v0_) / (2.0 * a_);
  // With L 100, R 200 and F 1000 both ramps need 198 pulses; a 100-pulse run therefore peaks near
  // 714 pps.
  if (!bounded_ || 2.0 * fullRamp <= distance_) {
    vp_ = drive;
    rampDistance_ = fullRamp;
  } else {
    // Triangle: speed up over the first half, slow down over the second.
    vp_ = std::sqrt(v0_ * v0_ + a_ * distance_);
    rampDistance_ = distance_ / 2.0;
  }
  rampTime_ = (vp_ - v0_) / a_;
  cruiseDistance_ = bounded_ ? std::max(0.0, distance_ - 2.0 * rampDistance_) : 0.0;
}

double MotionProfile::acceleration() const {
  return ramped_ ? a_ : std::numeric_limits<double>::infinity();
}

double MotionProfile::duration() const {
  if (!bounded_) return std::numeric_limits<double>::infinity();
  return 2.0 * rampTime_ + cruiseDistance_ / vp_;
}

double MotionProfile::distanceAt(double t) const {
  // Written as a negation so that NaN also gives 0.
  if (!(t > 0.0)) return 0.0;
  if (t < rampTime_) return v0_ * t + a_ * t * t / 2.0;
  const double cruiseEnd = rampTime_ + cruiseDistance_ / vp_;
  if (!bounded_) return rampDistance_ + vp_ * (t - rampTime_);
  if (t < cruiseEnd) return rampDistance_ + vp_ * (t - rampTime_);
  if (t >= duration()) return distance_;
  const double tau = t - cruiseEnd;
  const double x = rampDistance_ + cruiseDistance_ + vp_ * tau - a_ * tau * tau / 2.0;
  // Keeps rounding from carrying the position past the target.
  return std::min(x, distance_);
}

double MotionProfile::timeAt(double x) const {
  if (!(x > 0.0)) return 0.0;
  if (bounded_ && x >= distance_) return duration();
  if (x < rampDistance_) return (std::sqrt(v0_ * v0_ + 2.0 * a_ * x) - v0_) / a_;
  if (!bounded_ || x < rampDistance_ + cruiseDistance_) {
    return rampTime_ + (x - rampDistance_) / vp_;
  }
  const double into = x - rampDistance_ - cruiseDistance_;
  // Near the stop, rounding could make the difference slightly negative, and the square root would
  // be NaN.
  const double root = std::sqrt(std::max(0.0, vp_ * vp_ - 2.0 * a_ * into));
  return std::min(duration(), rampTime_ + cruiseDistance_ / vp_ + (vp_ - root) / a_);
}

}  // namespace kerrow::sim
