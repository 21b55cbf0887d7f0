#pragma once
// One axis of the simulated controller: a stage with its limit and origin
// sensors, a position counter, and the motion under way, in the manner of a
// motor simulator's axis. It moves by a number of pulses, jogs on until a
// limit or a stop, searches its origin by its origin mode, stops at once,
// and has its counter preset; its motion is worked out from the clock only
// when it is advanced to a time (no threads).
//
// Positions on the stage are "physical", in pulses; the counter is what the
// controller reports, the physical place shifted by a preset or an origin
// return, and wraps round like the signed 32-bit register it is. See
// simulated_controller.h for how each kind of motion behaves.

#include <cstdint>
#include <optional>

#include "sim/clock.h"
#include "sim/motion_profile.h"

namespace kerrow::sim {

// One axis's hardware. Positions are physical, in pulses.
struct AxisConfig {
  bool selectable = true;
  bool stageConnected = true;
  std::int32_t cwLimit = 5000;
  std::int32_t ccwLimit = -5000;
  std::int32_t originSensor = -300;
};

// Status word bits.
namespace status {
constexpr std::uint32_t kSelectable = 0x8000;
constexpr std::uint32_t kMoving = 0x0080;
constexpr std::uint32_t kOrigin = 0x0040;
constexpr std::uint32_t kCwLimit = 0x0010;
constexpr std::uint32_t kCcwLimit = 0x0008;
}  // namespace status

class SimulatedAxis {
 public:
  using Duration = Clock::Duration;

  // --- motion: each begins `now`; false (and nothing changes) while the
  // axis is moving already. A run that cannot begin (on a limit, heading
  // into it) ends at the next advance, which may be to `now`.

  // `amount` pulses in `direction` (+1 CW, -1 CCW); ends on its target or
  // at a limit.
  bool Move(const SpeedSettings& speeds, int direction, std::int64_t amount, Duration now);
  // On in `direction` until a limit or Stop.
  bool Jog(const SpeedSettings& speeds, int direction, Duration now);
  // The origin return of the axis's origin mode.
  bool SearchOrigin(const SpeedSettings& speeds, Duration now);
  // At once, where it stands; an origin search leaves the counter as it was.
  void Stop(Duration now);
  // The counter reads `value` where the axis stands; refused while moving.
  bool Preset(std::int64_t value);
  // Counts for the next origin search (0..3 for ORG 1..ORG 4).
  void SetOriginMode(int mode) { originMode_ = mode; }

  // Works the motion out up to `now`. True when a move or an origin search
  // ended on the way (by its target, its sensor or a limit): the controller
  // requests service then. A jog's end requests nothing.
  bool AdvanceTo(Duration now);
  // When the next leg of the motion under way ends, if it ends at all.
  std::optional<Duration> NextEventTime() const;

  // --- reading, as of `now` (advance first) -----------------------------

  std::int64_t PhysicalPosition(Duration now) const;
  std::int32_t Counter(Duration now) const;
  bool Moving() const { return motion_.has_value(); }
  std::uint32_t StatusWord(Duration now) const;
  int OriginMode() const { return originMode_; }

  // --- set-up -----------------------------------------------------------

  // Changes the hardware; the stage keeps its physical place, and a motion
  // under way is stopped where it stands.
  void Configure(const AxisConfig& config, Duration now);
  const AxisConfig& Config() const { return config_; }
  // Back to power-on: counter and place 0, ORG 1, at rest. The hardware
  // stays.
  void Reset();

 private:
  enum class LegEnd : std::uint8_t { Target, Limit };
  enum class Phase : std::uint8_t { Step, Continuous, SeekSensor, SeekLimit };

  struct Leg {
    Duration start{0};
    Duration end{0};        // Duration::max() when it would never end
    std::int64_t from = 0;  // physical place at the start
    int direction = +1;
    std::int64_t length = 0;  // pulses to the place where it ends
    LegEnd endsBy = LegEnd::Target;
    MotionProfile profile{SpeedSettings{}, std::int64_t{0}};
  };
  struct Motion {
    Phase phase = Phase::Step;
    bool mayTurn = false;  // SeekSensor: turn round at the limit
    SpeedSettings speeds;
    Leg leg;
  };

  // Plans the axis's next run from where it stands, beginning at `at`: to
  // `target` pulses away, or on until a limit when there is no target.
  void StartLeg(Motion& m, Duration at, int direction, std::optional<std::int64_t> target) const;
  void StartSeek(Motion& m, Duration at, int direction, bool mayTurn) const;
  std::int64_t LegPosition(const Leg& leg, Duration at) const;
  std::int64_t RoomTowards(int direction) const;

  AxisConfig config_;
  std::int64_t physical_ = 0;
  std::int64_t counterOffset_ = 0;  // counter = physical + offset, wrapped
  int originMode_ = 0;
  std::optional<Motion> motion_;
};

}  // namespace kerrow::sim
