#pragma once
// The controller's reading of one command line.
//
// A line is the bytes before its terminator (line feed, carriage return and
// line feed, or EOI on the last byte; see simulated_controller.h). The
// controller knows these lines (upper case only; "X1" stands for any of the
// axis designators X1, Y1, Z1, W1):
//
//   X1                    select the axis
//   %X1                   status query: 4 bytes, low byte first
//   ?X1                   position query: the counter in decimal, CR LF
//   X1L<l>R<r>F<f>P<p>UG  move by p pulses in the plus (CW) direction
//   X1L<l>R<r>F<f>P<p>DG  the same in the minus (CCW) direction
//   MX1/1<m>              origin mode m, one digit 0..3 (ORG 1..ORG 4)
//   X1L<l>R<r>F<f>O       origin return in the axis's origin mode
//   E                     stop every axis at once
//   X1S<v>                preset the counter to v (v >= 0)
//   X1SL<v>               preset the counter to v, which may carry a "-"
//
// Numbers are plain decimal digits; leading zeros are allowed ("0500" is
// 500), nothing else is: a blank, a "+", an exponent ("1e3") or a hex form
// ("&H10") makes the whole line unknown. Ranges: l 0..9999, r 0..9999,
// f 1..240000, p 0..9999999 (9999999 is the continuous amount: run until
// stopped), v the counter's range (-2147483648..2147483647; only SL takes a
// "-"). A number outside its range refuses the whole line.
//
// The parser takes any bytes (NUL, bytes above 127, any length) and never
// reads outside the line; anything that is not exactly one of the forms above
// gives no command.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/motion_profile.h"

namespace kerrow::sim {

enum class Axis : std::uint8_t { X = 0, Y = 1, Z = 2, W = 3 };
inline constexpr int kAxisCount = 4;

// The continuous amount: a move that runs until it is stopped or meets a limit.
inline constexpr std::int64_t kContinuousAmount = 9999999;

enum class CommandKind : std::uint8_t {
  SelectAxis,
  StatusQuery,
  PositionQuery,
  Move,
  OriginMode,
  OriginReturn,
  Stop,
  Preset,
};

struct Command {
  CommandKind kind = CommandKind::Stop;
  Axis axis = Axis::X;
  SpeedSettings speeds;          // Move, OriginReturn
  std::int64_t amount = 0;       // Move: pulses
  int direction = +1;            // Move: +1 for UG, -1 for DG
  int originMode = 0;            // OriginMode: 0..3
  std::int64_t presetValue = 0;  // Preset
};

std::optional<Command> ParseCommandLine(std::string_view line);

}  // namespace kerrow::sim
