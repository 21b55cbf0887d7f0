/*
 * Turns raw replies into readings, and a position reading into display text. Nothing here reports
 * an error: a reply without a usable number shows in the reading's flags, which must be looked at
 * before its values.
 */
#include "protocol/replies.h"

#include "protocol/numbers.h"

namespace kerrow::protocol {

namespace {
constexpr std::uint16_t kSelectable = 0x8000;
constexpr std::uint16_t kMoving = 0x0080;
constexpr std::uint16_t kOrigin = 0x0040;
constexpr std::uint16_t kCwLimitBit = 0x0010;
constexpr std::uint16_t kCcwLimitBit = 0x0008;
}  // namespace

StatusReading DecodeStatus(std::uint16_t statusWord) {
  // True only when all the given bits are set, so a two-bit mask needs both.
  const auto has = [statusWord](std::uint16_t bits) { return (statusWord & bits) == bits; };
  if (!has(kSelectable)) return StatusReading::AxisNotSelectable;
  // The tests run by priority: 0x8090 has a limit bit too, yet reads as InMotion.
  if (has(kMoving)) return StatusReading::InMotion;
  if (has(kOrigin)) return StatusReading::OriginDetected;
  // Both limits at once is how the controller reports a missing stage.
  if (has(kCwLimitBit | kCcwLimitBit)) return StatusReading::StageNotConnected;
  if (has(kCwLimitBit)) return StatusReading::CwLimit;
  if (has(kCcwLimitBit)) return StatusReading::CcwLimit;
  return StatusReading::Stopped;
}

PositionReading DecodePosition(const std::string& reply) {
  PositionReading reading;
  // Without a CR LF pair the line is empty, so even "123" alone yields no number.
  const std::size_t pair = reply.find("\r\n");
  // The carriage return stays in the text; it ends the number at the latest.
  const std::string line = pair == std::string::npos ? std::string() : reply.substr(0, pair + 1);
  reading.hasNumber = HasLeadingNumber(line);
  reading.value = LeadingNumber(line);
  const auto rounded = RoundToInt32(reading.value);
  reading.inRange = rounded.has_value();
  // The 0 put here for an out-of-range value looks like a real position; inRange tells them apart.
  reading.position = rounded.value_or(0);
  return reading;
}

std::string PositionBoxText(const PositionReading& reading) {
  if (!reading.hasNumber) return std::string();
  if (reading.inRange) return PlainDecimal(reading.position);
  // A value too wide for 32 bits, such as 3000000000, is still shown; past 64 bits the text is
  // empty.
  const auto wide = RoundToInt64(reading.value);
  return wide ? PlainDecimal(*wide) : std::string();
}

}  // namespace kerrow::protocol
