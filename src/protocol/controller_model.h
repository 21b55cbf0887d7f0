#pragma once
// The controller the panel drives, described once, as data: its axes, the
// status bits it reports and the reading each selects, the origin modes, the
// ranges it takes for the typed settings, and the fixed pieces of its
// command language. The window, the checks and the tests take them from
// here; the simulator plays the controller and keeps its own description on
// purpose, which a test holds to this one.
//
// To give the controller another axis, add its row to kAxes; another status
// reading, its row to kStatusRules (and its text to the window's texts).

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "protocol/replies.h"

namespace kerrow::protocol {

// One axis. The axis list shows `entry` and carries `number`, the
// controller's own number of the axis (1 for the first); a command line
// names the axis by its designator, `letter` and "1".
struct AxisModel {
  char letter;
  const char* entry;
  int number;
};

// In the axis list's order; numbered from 1 without a gap.
inline constexpr AxisModel kAxes[] = {
    {'X', "Axis1(X)", 1},
    {'Y', "Axis2(Y)", 2},
    {'Z', "Axis3(Z)", 3},
    {'W', "Axis4(W)", 4},
};
inline constexpr int kAxisCount = static_cast<int>(std::size(kAxes));

// The bits of the status word the panel reads.
namespace status_bits {
inline constexpr std::uint16_t kSelectable = 0x8000;
inline constexpr std::uint16_t kMoving = 0x0080;
inline constexpr std::uint16_t kOrigin = 0x0040;
inline constexpr std::uint16_t kCwLimit = 0x0010;
inline constexpr std::uint16_t kCcwLimit = 0x0008;
}  // namespace status_bits

// A rule holds when every bit of `bits` is set (or, with `whenClear`, when
// not all of them are). The rules are tested in this order and the first
// that holds gives the reading; when none holds the axis is stopped.
struct StatusRule {
  std::uint16_t bits;
  bool whenClear;
  StatusReading reading;
};

inline constexpr StatusRule kStatusRules[] = {
    {status_bits::kSelectable, true, StatusReading::AxisNotSelectable},
    {status_bits::kMoving, false, StatusReading::InMotion},
    {status_bits::kOrigin, false, StatusReading::OriginDetected},
    // Both limits at once is how the controller reports a missing stage.
    {status_bits::kCwLimit | status_bits::kCcwLimit, false, StatusReading::StageNotConnected},
    {status_bits::kCwLimit, false, StatusReading::CwLimit},
    {status_bits::kCcwLimit, false, StatusReading::CcwLimit},
};
inline constexpr StatusReading kNoRuleHolds = StatusReading::Stopped;

// One origin mode: the origin list shows `entry` and carries `mode`, the
// digit the origin-mode command sends.
struct OriginModeModel {
  const char* entry;
  int mode;
};

inline constexpr OriginModeModel kOriginModes[] = {
    {"ORG 1", 0},
    {"ORG 2", 1},
    {"ORG 3", 2},
    {"ORG 4", 3},
};

// The values the controller takes for a setting, both ends included.
struct SettingRange {
  std::int32_t low;
  std::int32_t high;
};

inline constexpr SettingRange kInitialSpeedRange{0, 9999};  // pps
inline constexpr SettingRange kRateRange{0, 9999};
// A drive speed of 0 would never move the axis.
inline constexpr SettingRange kDriveSpeedRange{1, 240000};  // pps
inline constexpr SettingRange kStepRange{0, 9999999};       // pulses
// The counter's preset, as the preset dialog takes it.
inline constexpr SettingRange kPresetRange{-9999999, 9999999};

// Stops every axis at once; it names no axis.
inline constexpr const char* kStopCommand = "E";
// The amount of a continuous move: the largest step amount, which the
// controller runs until it is stopped.
inline constexpr const char* kContinuousAmount = "9999999";

}  // namespace kerrow::protocol
