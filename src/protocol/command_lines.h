#pragma once
// Every command line the panel sends to the controller, without the line end
// (the connection appends carriage return and line feed). Operator text goes
// in as typed; numbers the program holds go in as plain decimal text.

#include <cstdint>
#include <string>

namespace kerrow::protocol {

// The axis designator ("X1", "Y1", "Z1", "W1") for the integer of the
// selected axis entry, 1 to 4.
std::string AxisName(int axisInteger);

enum class Direction { Plus, Minus };
// Button index 0 moves in the plus direction, any other in the minus one.
Direction DirectionOfButton(int buttonIndex);

// The amount of a continuous move.
inline constexpr const char* kContinuousAmount = "9999999";

std::string AxisSelectCommand(const std::string& axis);
std::string StatusQuery(const std::string& axis);
std::string PositionQuery(const std::string& axis);
std::string MoveCommand(const std::string& axis, const std::string& lSpeed,
                        const std::string& rate, const std::string& speed,
                        const std::string& amount, Direction direction);
std::string OriginModeCommand(const std::string& axis, int mode);
std::string OriginReturnCommand(const std::string& axis, const std::string& lSpeed,
                                const std::string& rate, const std::string& speed);
std::string StopCommand();
std::string PresetCommand(const std::string& axis, std::int32_t lPosition);

}  // namespace kerrow::protocol
