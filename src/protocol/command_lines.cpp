/*
 * Builds command lines by plain concatenation and sends nothing itself. Operator texts are neither
 * checked nor trimmed here, so that has to happen before the call. The builders expect the full
 * designator from AxisName, such as "X1", not the bare letter.
 */
#include "protocol/command_lines.h"

#include "protocol/numbers.h"

namespace kerrow::protocol {

std::string AxisName(int axisInteger) {
  // Stands unless a row matches: 3 gives "Z1", 0 or 9 gives "X1".
  char letter = kAxes[0].letter;
  for (const AxisModel& axis : kAxes) {
    if (axis.number == axisInteger) letter = axis.letter;
  }
  return std::string(1, letter) + "1";
}

Direction DirectionOfButton(int buttonIndex) {
  return buttonIndex == 0 ? Direction::Plus : Direction::Minus;
}

std::string AxisSelectCommand(const std::string& axis) { return axis; }

std::string StatusQuery(const std::string& axis) { return "%" + axis; }

std::string PositionQuery(const std::string& axis) { return "?" + axis; }

std::string MoveCommand(const std::string& axis, const std::string& lSpeed, const std::string& rate,
                        const std::string& speed, const std::string& amount, Direction direction) {
  // "X1", "100", "50", "1000", "200" and Plus give "X1L100R50F1000P200UG".
  return axis + "L" + lSpeed + "R" + rate + "F" + speed + "P" + amount +
         (direction == Direction::Plus ? "UG" : "DG");
}

std::string OriginModeCommand(const std::string& axis, int mode) {
  // The "1" after the slash is fixed: mode 2 on "X1" gives "MX1/12".
  return "M" + axis + "/1" + PlainDecimal(mode);
}

std::string OriginReturnCommand(const std::string& axis, const std::string& lSpeed,
                                const std::string& rate, const std::string& speed) {
  return axis + "L" + lSpeed + "R" + rate + "F" + speed + "O";
}

std::string StopCommand() { return kStopCommand; }

std::string PresetCommand(const std::string& axis, std::int32_t lPosition) {
  // PlainDecimal supplies the "-" itself; 0 takes the plain form, "X1S0".
  return axis + (lPosition < 0 ? "SL" : "S") + PlainDecimal(lPosition);
}

}  // namespace kerrow::protocol
