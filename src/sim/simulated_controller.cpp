#include "sim/simulated_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

SimulatedController::SimulatedController(Clock& clock) : clock_(clock) {}

// --- motion -------------------------------------------------------------------

std::int64_t SimulatedController::roomTowards(const AxisState& a, int direction) const {
  // Without a stage both limit inputs read active: no room either way.
  if (!a.config.stageConnected) return 0;
  const std::int64_t room =
      direction > 0 ? a.config.cwLimit - a.physical : a.physical - a.config.ccwLimit;
  return std::max<std::int64_t>(room, 0);
}

void SimulatedController::startLeg(AxisState& a, Motion& m, Duration at, int direction,
                                   std::optional<std::int64_t> target) {
  Leg leg;
  leg.start = at;
  leg.from = a.physical;
  leg.direction = direction;
  leg.profile = MotionProfile(m.speeds, target);
  const std::int64_t room = roomTowards(a, direction);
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

void SimulatedController::startSeek(AxisState& a, Motion& m, Duration at, int direction,
                                    bool mayTurn) {
  m.phase = Phase::SeekSensor;
  m.mayTurn = mayTurn;
  const std::int64_t origin = a.config.originSensor;
  const bool ahead = a.config.stageConnected &&
                     (direction < 0 ? origin <= a.physical && origin >= a.config.ccwLimit
                                    : origin >= a.physical && origin <= a.config.cwLimit);
  std::optional<std::int64_t> target;
  if (ahead) target = direction < 0 ? a.physical - origin : origin - a.physical;
  startLeg(a, m, at, direction, target);
}

std::int64_t SimulatedController::legPosition(const Leg& leg, Duration at) const {
  std::int64_t covered = leg.length;
  if (at < leg.end) {
    const double x = leg.profile.distanceAt(toSeconds(at - leg.start));
    // Pulses already sent; the small margin keeps a whole number whole.
    covered =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(x + 1e-9)), 0, leg.length);
  }
  return leg.from + leg.direction * covered;
}

void SimulatedController::endMotion(AxisState& a, bool requestService) {
  a.motion.reset();
  if (requestService) requestPending_ = true;
}

void SimulatedController::settleAxis(AxisState& a) {
  const Duration now = clock_.now();
  // Legs that ended by now, one after another, each next one starting when
  // the one before ended (an origin return has up to three).
  while (a.motion && now >= a.motion->leg.end) {
    Motion& m = *a.motion;
    const Leg leg = m.leg;
    a.physical = leg.from + leg.direction * leg.length;
    switch (m.phase) {
      case Phase::Step:
        endMotion(a, true);
        break;
      case Phase::Continuous:
        endMotion(a, false);
        break;
      case Phase::SeekSensor:
        if (leg.endsBy == LegEnd::Target) {
          a.counterOffset = -a.physical;  // the counter reads 0 on the sensor
          endMotion(a, true);
        } else if (m.mayTurn) {
          startSeek(a, m, leg.end, -leg.direction, false);
        } else {
          endMotion(a, true);
        }
        break;
      case Phase::SeekLimit:
        startSeek(a, m, leg.end, -leg.direction, false);
        break;
    }
  }
}

void SimulatedController::settle() {
  for (auto& a : axes_) settleAxis(a);
}

// --- bus side -------------------------------------------------------------------

void SimulatedController::receive(const std::uint8_t* bytes, std::size_t count, bool eoiOnLast) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == '\n') {
      endLine(true);
      continue;
    }
    // Room for the longest line and its carriage return; beyond that the line
    // is only marked too long.
    if (input_.size() <= kMaxLine) {
      input_.push_back(static_cast<char>(b));
    } else {
      inputOverflow_ = true;
    }
    if (eoiOnLast && i + 1 == count) endLine(false);
  }
}

void SimulatedController::endLine(bool lineFeed) {
  std::string line;
  line.swap(input_);
  const bool overflow = std::exchange(inputOverflow_, false);
  output_.clear();  // an unread reply is lost when the next line comes

  if (overflow || !lineFeed || line.empty() || line.back() != '\r') {
    refuse(line);
    return;
  }
  line.pop_back();
  const auto command = ParseCommandLine(line);
  if (!command || !execute(*command)) refuse(line);
}

void SimulatedController::refuse(const std::string& line) {
  ++refusedLines_;
  lastRefused_ = line;
}

void SimulatedController::reply(std::string bytes) { output_.assign(bytes.begin(), bytes.end()); }

bool SimulatedController::replyPending() { return !output_.empty(); }

SimulatedController::ReplyByte SimulatedController::takeReplyByte() {
  if (output_.empty()) return {0, true};
  const std::uint8_t value = output_.front();
  output_.pop_front();
  return {value, output_.empty()};
}

std::uint8_t SimulatedController::serialPoll() {
  settle();
  const std::uint8_t byte = requestPending_ ? kRqs : 0;
  requestPending_ = false;
  return byte;
}

bool SimulatedController::requestingService() {
  settle();
  return requestPending_;
}

std::optional<Duration> SimulatedController::nextEventTime() {
  settle();
  std::optional<Duration> next;
  for (const auto& a : axes_) {
    if (a.motion && a.motion->leg.end != Duration::max()) {
      next = next ? std::min(*next, a.motion->leg.end) : a.motion->leg.end;
    }
  }
  return next;
}

// --- commands -------------------------------------------------------------------

bool SimulatedController::execute(const Command& c) {
  settle();
  AxisState& a = state(c.axis);
  const bool selectable = a.config.selectable;
  switch (c.kind) {
    case CommandKind::SelectAxis:
      if (!selectable) return false;
      selected_ = c.axis;
      return true;
    case CommandKind::StatusQuery: {
      const std::uint32_t word = statusWord(c.axis);
      std::string bytes;
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
      reply(std::move(bytes));
      return true;
    }
    case CommandKind::PositionQuery:
      reply(std::to_string(position(c.axis)) + "\r\n");
      return true;
    case CommandKind::OriginMode:
      if (!selectable) return false;
      a.originMode = c.originMode;
      return true;
    case CommandKind::Stop: {
      const Duration now = clock_.now();
      for (auto& axis : axes_) {
        if (!axis.motion) continue;
        axis.physical = legPosition(axis.motion->leg, now);
        endMotion(axis, false);
      }
      return true;
    }
    case CommandKind::Preset:
      if (!selectable || a.motion) return false;
      a.counterOffset = c.presetValue - a.physical;
      return true;
    case CommandKind::Move: {
      if (!selectable || a.motion) return false;
      Motion m;
      m.speeds = c.speeds;
      const bool continuous = c.amount == kContinuousAmount;
      m.phase = continuous ? Phase::Continuous : Phase::Step;
      std::optional<std::int64_t> target;
      if (!continuous) target = c.amount;
      startLeg(a, m, clock_.now(), c.direction, target);
      a.motion = m;
      settleAxis(a);  // a run that cannot begin ends now
      return true;
    }
    case CommandKind::OriginReturn: {
      if (!selectable || a.motion) return false;
      Motion m;
      m.speeds = c.speeds;
      const Duration now = clock_.now();
      switch (a.originMode) {
        case 0:
          startSeek(a, m, now, -1, true);
          break;
        case 1:
          startSeek(a, m, now, +1, true);
          break;
        case 2:
          m.phase = Phase::SeekLimit;
          startLeg(a, m, now, -1, std::nullopt);
          break;
        default:
          m.phase = Phase::SeekLimit;
          startLeg(a, m, now, +1, std::nullopt);
          break;
      }
      a.motion = m;
      settleAxis(a);
      return true;
    }
  }
  return false;
}

// --- set-up and inspection --------------------------------------------------------

void SimulatedController::configureAxis(Axis axis, const AxisConfig& config) {
  settle();
  AxisState& a = state(axis);
  if (a.motion) {
    a.physical = legPosition(a.motion->leg, clock_.now());
    a.motion.reset();
  }
  a.config = config;
}

const AxisConfig& SimulatedController::axisConfig(Axis axis) const { return state(axis).config; }

void SimulatedController::reset() {
  for (auto& a : axes_) {
    const AxisConfig config = a.config;
    a = AxisState{};
    a.config = config;
  }
  selected_ = Axis::X;
  requestPending_ = false;
  input_.clear();
  inputOverflow_ = false;
  output_.clear();
  refusedLines_ = 0;
  lastRefused_.clear();
}

std::int64_t SimulatedController::physicalPosition(Axis axis) {
  settle();
  const AxisState& a = state(axis);
  return a.motion ? legPosition(a.motion->leg, clock_.now()) : a.physical;
}

std::int32_t SimulatedController::position(Axis axis) {
  return wrap32(physicalPosition(axis) + state(axis).counterOffset);
}

bool SimulatedController::moving(Axis axis) {
  settle();
  return state(axis).motion.has_value();
}

std::uint32_t SimulatedController::statusWord(Axis axis) {
  const std::int64_t place = physicalPosition(axis);
  const AxisState& a = state(axis);
  if (!a.config.selectable) return 0;
  std::uint32_t word = status::kSelectable;
  if (a.motion) word |= status::kMoving;
  if (!a.config.stageConnected) return word | status::kCwLimit | status::kCcwLimit;
  if (place == a.config.originSensor) word |= status::kOrigin;
  if (place >= a.config.cwLimit) word |= status::kCwLimit;
  if (place <= a.config.ccwLimit) word |= status::kCcwLimit;
  return word;
}

int SimulatedController::originMode(Axis axis) const { return state(axis).originMode; }

}  // namespace kerrow::sim
