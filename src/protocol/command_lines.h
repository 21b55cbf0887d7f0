#pragma once
// Every command line the panel sends to the controller, without the line end
// (the connection appends carriage return and line feed). Operator text goes
// in as typed; numbers the program holds go in as plain decimal text.

#include <cstdint>
#include <string>

#include "protocol/controller_model.h"

namespace kerrow::protocol {

// The axis designator ("X1", "Y1", "Z1", "W1") for the integer of the
// selected axis entry, the controller's number of the axis (kAxes). The
// axis list always has one of these selected; any other integer names the
// first axis ("X1"), so that a line is never built with a letter that is no
// axis.
std::string AxisName(int axisInteger);

enum class Direction { Plus, Minus };
// Button index 0 moves in the plus direction, any other in the minus one.
Direction DirectionOfButton(int buttonIndex);

std::string AxisSelectCommand(const std::string& axis);
std::string StatusQuery(const std::string& axis);
std::string PositionQuery(const std::string& axis);
// axis L lSpeed R rate F speed P amount, then UG (plus) or DG (minus). For a
// continuous move the amount is kContinuousAmount.
std::string MoveCommand(const std::string& axis, const std::string& lSpeed, const std::string& rate,
                        const std::string& speed, const std::string& amount, Direction direction);
// "M" axis "/1" mode; mode is the integer of the origin entry, 0 to 3.
std::string OriginModeCommand(const std::string& axis, int mode);
std::string OriginReturnCommand(const std::string& axis, const std::string& lSpeed,
                                const std::string& rate, const std::string& speed);
std::string StopCommand();
// axis "S" value, or axis "SL" value for a value below 0 (the value keeps
// its "-": -1000 gives "X1SL-1000").
std::string PresetCommand(const std::string& axis, std::int32_t lPosition);

}  // namespace kerrow::protocol
