/*
 * Turns a status word into a state by trying the rules in table order, and a position reply's text
 * into a number, its rounded value and, last, the text to show.
 */
#include "protocol/replies.h"

#include "protocol/controller_model.h"
#include "protocol/numbers.h"

namespace kerrow::protocol {

StatusReading DecodeStatus(std::uint16_t statusWord) {
  for (const StatusRule& rule : kStatusRules) {
    // All of the rule's bits must be set to count; a whenClear rule holds as soon as one of them
    // is clear.
    const bool set = (statusWord & rule.bits) == rule.bits;
    if (set != rule.whenClear) return rule.reading;
  }
  return kNoRuleHolds;
}

PositionReading DecodePosition(const std::string& reply) {
  PositionReading reading;
  const std::size_t pair = reply.find("\r\n");
  // The carriage return stays in the text; it ends the number at the latest.
  const std::string line = pair == std::string::npos ? std::string() : reply.substr(0, pair + 1);
  reading.hasNumber = HasLeadingNumber(line);
  reading.value = LeadingNumber(line);
  const auto rounded = RoundToInt32(reading.value);
  reading.inRange = rounded.has_value();
  // Out of range, the 0 is only a filler: look at inRange first.
  reading.position = rounded.value_or(0);
  return reading;
}

std::string PositionBoxText(const PositionReading& reading) {
  if (!reading.hasNumber) return std::string();
  if (reading.inRange) return PlainDecimal(reading.position);
  const auto wide = RoundToInt64(reading.value);
  return wide ? PlainDecimal(*wide) : std::string();
}

}  // namespace kerrow::protocol
