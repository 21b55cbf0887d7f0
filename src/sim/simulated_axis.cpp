#include "sim/simulated_axis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kerrow::sim {
namespace {

using Duration = Clock::Duration;

// The counter is a 32-bit register: it wraps round instead of overflowing.
std::int32_t wrap32(std::int64_t value) {
  const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
  if (low <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return static_cast<std::int32_t>(low);
  }
  return static_cast<std::int32_t>(static_cast<std::int64_t>(low) - (std::int64_t{1} << 32));
}

// Seconds to clock time, rounded up so that at the returned time the run is
// over; runs longer than a few weeks count as endless.
Duration after(Duration start, double seconds) {
  constexpr double kEndless = 1.0e7;
  if (!(seconds < kEndless)) return Duration::max();
  return start + Duration(static_cast<Duration::rep>(std::ceil(seconds * 1.0e6)));
}

double toSeconds(Duration d) { return static_cast<double>(d.count()) / 1.0e6; }

}  // namespace

// --- commands -------------------------------------------------------------------

bool SimulatedAxis::Move(const SpeedSettings& speeds, int direction, std::int64_t amount,
                         Duration now) {
  if (motion_) return false;
  Motion m;
  m.speeds = speeds;
  m.phase = Phase::Step;
  StartLeg(m, now, direction, amount);
  motion_ = m;
  return true;
}

bool SimulatedAxis::Jog(const SpeedSettings& speeds, int direction, Duration now) {
  if (motion_) return false;
  Motion m;
  m.speeds = speeds;
  m.phase = Phase::Continuous;
  StartLeg(m, now, direction, std::nullopt);
  motion_ = m;
  return true;
}

bool SimulatedAxis::SearchOrigin(const SpeedSettings& speeds, Duration now) {
  if (motion_) return false;
  Motion m;
  m.speeds = speeds;
  switch (originMode_) {
    case 0:  // ORG 1: search CCW, turn at the CCW limit
      StartSeek(m, now, -1, true);
      break;
    case 1:  // ORG 2: search CW, turn at the CW limit
      StartSeek(m, now, +1, true);
      break;
    case 2:  // ORG 3: to the CCW limit, then search CW
      m.phase = Phase::SeekLimit;
      StartLeg(m, now, -1, std::nullopt);
      break;
    default:  // ORG 4: to the CW limit, then search CCW
      m.phase = Phase::SeekLimit;
      StartLeg(m, now, +1, std::nullopt);
      break;
  }
  motion_ = m;
  return true;
}

void SimulatedAxis::Stop(Duration now) {
  if (!motion_) return;
  physical_ = LegPosition(motion_->leg, now);
  motion_.reset();
}

bool SimulatedAxis::Preset(std::int64_t value) {
  if (motion_) return false;
  counterOffset_ = value - physical_;
  return true;
}

// --- motion -------------------------------------------------------------------

std::int64_t SimulatedAxis::RoomTowards(int direction) const {
  // Without a stage both limit inputs read active: no room either way.
  if (!config_.stageConnected) return 0;
  const std::int64_t room =
      direction > 0 ? config_.cwLimit - physical_ : physical_ - config_.ccwLimit;
  return std::max<std::int64_t>(room, 0);
}

void SimulatedAxis::StartLeg(Motion& m, Duration at, int direction,
                             std::optional<std::int64_t> target) const {
  Leg leg;
  leg.start = at;
  leg.from = physical_;
  leg.direction = direction;
  leg.profile = MotionProfile(m.speeds, target);
  const std::int64_t room = RoomTowards(direction);
  if (target && *target <= room) {
    leg.length = *target;
    leg.endsBy = LegEnd::Target;
  } else {
    leg.length = room;
    leg.endsBy = LegEnd::Limit;
  }
  leg.end = after(at, leg.profile.timeAt(static_cast<double>(leg.length)));
  m.leg = leg;
}

void SimulatedAxis::StartSeek(Motion& m, Duration at, int direction, bool mayTurn) const {
  m.phase = Phase::SeekSensor;
  m.mayTurn = mayTurn;
  const std::int64_t origin = config_.originSensor;
  const bool ahead =
      config_.stageConnected && (direction < 0 ? origin <= physical_ && origin >= config_.ccwLimit
                                               : origin >= physical_ && origin <= config_.cwLimit);
  std::optional<std::int64_t> target;
  if (ahead) target = direction < 0 ? physical_ - origin : origin - physical_;
  StartLeg(m, at, direction, target);
}

std::int64_t SimulatedAxis::LegPosition(const Leg& leg, Duration at) const {
  std::int64_t covered = leg.length;
  if (at < leg.end) {
    const double x = leg.profile.distanceAt(toSeconds(at - leg.start));
    // Pulses already sent; the small margin keeps a whole number whole.
    covered =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(x + 1e-9)), 0, leg.length);
  }
  return leg.from + leg.direction * covered;
}

bool SimulatedAxis::AdvanceTo(Duration now) {
  bool requestService = false;
  // Legs that ended by now, one after another, each next one starting when
  // the one before ended (an origin return has up to three).
  while (motion_ && now >= motion_->leg.end) {
    Motion& m = *motion_;
    const Leg leg = m.leg;
    physical_ = leg.from + leg.direction * leg.length;
    switch (m.phase) {
      case Phase::Step:
        motion_.reset();
        requestService = true;
        break;
      case Phase::Continuous:
        motion_.reset();
        break;
      case Phase::SeekSensor:
        if (leg.endsBy == LegEnd::Target) {
          counterOffset_ = -physical_;  // the counter reads 0 on the sensor
          motion_.reset();
          requestService = true;
        } else if (m.mayTurn) {
          StartSeek(m, leg.end, -leg.direction, false);
        } else {
          motion_.reset();
          requestService = true;
        }
        break;
      case Phase::SeekLimit:
        StartSeek(m, leg.end, -leg.direction, false);
        break;
    }
  }
  return requestService;
}

std::optional<Duration> SimulatedAxis::NextEventTime() const {
  if (!motion_ || motion_->leg.end == Duration::max()) return std::nullopt;
  return motion_->leg.end;
}

// --- reading and set-up -------------------------------------------------------

std::int64_t SimulatedAxis::PhysicalPosition(Duration now) const {
  return motion_ ? LegPosition(motion_->leg, now) : physical_;
}

std::int32_t SimulatedAxis::Counter(Duration now) const {
  return wrap32(PhysicalPosition(now) + counterOffset_);
}

std::uint32_t SimulatedAxis::StatusWord(Duration now) const {
  if (!config_.selectable) return 0;
  const std::int64_t place = PhysicalPosition(now);
  std::uint32_t word = status::kSelectable;
  if (motion_) word |= status::kMoving;
  if (!config_.stageConnected) return word | status::kCwLimit | status::kCcwLimit;
  if (place == config_.originSensor) word |= status::kOrigin;
  if (place >= config_.cwLimit) word |= status::kCwLimit;
  if (place <= config_.ccwLimit) word |= status::kCcwLimit;
  return word;
}

void SimulatedAxis::Configure(const AxisConfig& config, Duration now) {
  Stop(now);
  config_ = config;
}

void SimulatedAxis::Reset() {
  const AxisConfig config = config_;
  *this = SimulatedAxis{};
  config_ = config;
}

}  // namespace kerrow::sim
