#pragma once
// Decoding of the controller's two replies.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kerrow::protocol {

// What a status query found: one of the states of the axis that the status
// word tells (which bits select which: kStatusRules, controller_model.h),
// or the failure that kept the query from telling any.
enum class StatusReading {
  AxisNotSelectable,
  InMotion,
  OriginDetected,
  StageNotConnected,
  CwLimit,
  CcwLimit,
  Stopped,      // none of the rules holds
  NotSent,      // the query could not be sent (no device, a write error)
  NotReceived,  // the reply did not arrive (a read error, the time-out)
};

// Bytes asked for in a status reply, and the words they are read into.
inline constexpr std::int32_t kStatusReplyBytes = 4;
inline constexpr std::size_t kStatusReplyWords = 3;

// The state a status word tells: the reading of the first of kStatusRules
// that holds, in their order; stopped when none does.
StatusReading DecodeStatus(std::uint16_t statusWord);

// What a position reply says: the leading number of the text up to and
// including the first carriage return that a line feed follows. A reply
// that was not received, one without such a pair and one with no number in
// front of it hold no position at all (hasNumber false): they are no
// reading of 0.
struct PositionReading {
  bool hasNumber = false;     // the reply held a number where the position stands
  double value = 0;           // the leading number (0 when there is none)
  bool inRange = true;        // false when it does not round into 32 bits
  std::int32_t position = 0;  // the rounded value, when inRange
};
PositionReading DecodePosition(const std::string& reply);

// The position box's text for a reading: the rounded value as plain decimal
// text. A value beyond 32 bits is shown as it came when its rounding fits in
// 64 bits. A reading with no number, and a value that cannot be written as
// an integer (not finite, or larger still), leave the box empty: the box
// never shows a number that nothing read.
std::string PositionBoxText(const PositionReading& reading);

}  // namespace kerrow::protocol
