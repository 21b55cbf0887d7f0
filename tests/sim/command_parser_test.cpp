/*
 * Checks ParseCommandLine on single lines given without their line ending: each accepted line must
 * yield a command with the right kind and fields, and each refused line must yield nothing. The
 * first test walks through the command forms, and the parameterised suites then take number
 * formats, range ends and malformed text from tables. A new case is one more table entry. The
 * tests share no state, so they can run in any order.
 */
#include "sim/command_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace kerrow::sim {
namespace {

// One variable takes each result in turn. ASSERT_TRUE stands before the fields are read, because a
// refused line gives an empty result that must not be dereferenced.
TEST(CommandParser, PanelLines) {
  auto c = ParseCommandLine("X1");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, CommandKind::SelectAxis);
  EXPECT_EQ(c->axis, Axis::X);

  c = ParseCommandLine("%Z1");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, CommandKind::StatusQuery);
  EXPECT_EQ(c->axis, Axis::Z);

  c = ParseCommandLine("?W1");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, CommandKind::PositionQuery);
  EXPECT_EQ(c->axis, Axis::W);

  // L, R, F and P carry initial speed, rate, drive speed and amount, in that order. The letter
  // before G gives the direction: D is -1, U is +1.
  c = ParseCommandLine("Y1L100R200F1000P100DG");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, CommandKind::Move);
  EXPECT_EQ(c->axis, Axis::Y);
  EXPECT_EQ(c->speeds.initial, 100);
  EXPECT_EQ(c->speeds.rate, 200);
  EXPECT_EQ(c->speeds.drive, 1000);
  EXPECT_EQ(c->amount, 100);
  EXPECT_EQ(c->direction, -1);

  // 9999999 is the largest amount accepted and at the same time the mark of a move without end, so
  // it must equal kContinuousAmount.
  c = ParseCommandLine("X1L100R200F1000P9999999UG");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->amount, kContinuousAmount);
  EXPECT_EQ(c->direction, +1);

  // Of "13" the first digit is fixed and the second is the mode, so the result is 3. The refused
  // lines show the bounds: "/01" and "/14" are not taken.
  c = ParseCommandLine("MW1/13");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, CommandKind::OriginMode);
  EXPECT_EQ(c->axis, Axis::W);
  EXPECT_EQ(c->originMode, 3);

  c = ParseCommandLine("W1L100R200F1000O");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, CommandKind::OriginReturn);
  EXPECT_EQ(c->speeds.drive, 1000);

  c = ParseCommandLine("E");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, CommandKind::Stop);
}

struct PresetCase {
  const char* line;
  // 64 bits wide, so that an out-of-range result would show as such and not be cut to a value that
  // matches.
  std::int64_t value;
};

class PresetLines : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetLines, Value) {
  const auto c = ParseCommandLine(GetParam().line);
  ASSERT_TRUE(c) << GetParam().line;
  EXPECT_EQ(c->kind, CommandKind::Preset);
  EXPECT_EQ(c->presetValue, GetParam().value);
}

// After S come plain digits, or L with an optional minus sign. The minus makes the value negative,
// not the L: "SL5" is 5. Both ends of the 32-bit range are accepted, and the lowest is written
// with LL as its digits do not fit an int.
INSTANTIATE_TEST_SUITE_P(Cases, PresetLines,
                         ::testing::Values(PresetCase{"X1S0", 0}, PresetCase{"X1S1000", 1000},
                                           PresetCase{"X1S9999999", 9999999},
                                           PresetCase{"X1S2147483647", 2147483647},
                                           PresetCase{"X1SL-1", -1}, PresetCase{"X1SL-1000", -1000},
                                           PresetCase{"X1SL-2147483648", -2147483648LL},
                                           PresetCase{"X1SL5", 5}, PresetCase{"X1SL-0", 0},
                                           PresetCase{"X1S0001000", 1000}));

struct NumberCase {
  const char* line;
  std::int32_t initial, rate, drive;
  std::int64_t amount;
};

class AcceptedNumbers : public ::testing::TestWithParam<NumberCase> {};

// Looks at the four numbers only; kind and direction are checked in PanelLines.
TEST_P(AcceptedNumbers, Fields) {
  const auto c = ParseCommandLine(GetParam().line);
  ASSERT_TRUE(c) << GetParam().line;
  EXPECT_EQ(c->speeds.initial, GetParam().initial);
  EXPECT_EQ(c->speeds.rate, GetParam().rate);
  EXPECT_EQ(c->speeds.drive, GetParam().drive);
  EXPECT_EQ(c->amount, GetParam().amount);
}

// The first two lines hold the lowest and highest values taken: L and R from 0 to 9999, F from 1
// to 240000, P from 0 to 9999999. The refused lines go one past these ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedNumbers,
    ::testing::Values(NumberCase{"X1L0R0F1P0UG", 0, 0, 1, 0},
                      NumberCase{"X1L9999R9999F240000P9999999UG", 9999, 9999, 240000, 9999999},
                      // leading zeros are only zeros
                      NumberCase{"X1L0100R0200F0500P00100UG", 100, 200, 500, 100},
                      NumberCase{"X1L00000000000000000000100R200F1000P1UG", 100, 200, 1000, 1}));

// Lines the controller refuses as a whole.
class RefusedLines : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedLines, GiveNoCommand) { EXPECT_FALSE(ParseCommandLine(GetParam())); }

// Strings with a zero byte are built with their length. From the bare literal, "X1\0" would become
// the valid line "X1". A trailing CR or LF is refused too, so the caller has to strip the line
// ending first.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLines,
    ::testing::Values("", "x1", "X2", "X", "V1", "X11", "1X", " X1", "X1 ", "E1", " E", "e", "EE",
                      "%", "?", "%X", "%X1 ", "?X1?", "%x1", "%%X1",
                      // notations other than plain digits
                      "X1L 100R200F1000P100UG", "X1L+100R200F1000P100UG", "X1L1e3R200F1000P100UG",
                      "X1L&H10R200F1000P100UG", "X1L-0R200F1000P100UG", "X1L1.0R200F1000P100UG",
                      "X1L100R200F1,000P100UG", "X1L100R200F1000P100 UG",
                      // ranges
                      "X1L10000R200F1000P100UG", "X1L100R10000F1000P100UG", "X1L100R200F0P100UG",
                      "X1L100R200F240001P100UG", "X1L100R200F1000P10000000UG",
                      "X1L100R200F1000P99999999999999999999999999999999999999UG",
                      // missing or extra pieces
                      "X1L100R200F1000P100", "X1L100R200F1000P100G", "X1L100R200F1000P100XG",
                      "X1L100R200F1000P100UGX", "X1L100R200F1000PUG", "X1LR200F1000P100UG",
                      "X1L100F1000P100UG", "X1R200L100F1000P100UG", "X1L100R200F1000", "X1O",
                      "X1L100R200F1000OX", "X1L100R200F1000P100O", "X1L100R200F1000P100ug",
                      "MX1/14", "MX1/1", "MX1/", "MX1/100", "MX1/01", "MX1/11 ", "MX1/1-1", "M/10",
                      "MX1", "X1S", "X1S-5", "X1SL", "X1SL-", "X1S2147483648", "X1SL2147483648",
                      "X1SL-2147483649", "X1S+5", "X1S5X", "X1S 5", "X1SL--5",
                      std::string("X1\0", 3), std::string("X1S5\0", 5), std::string("\0X1", 3),
                      std::string("X1S\xFF", 4), std::string("\xD8\xB1", 2), "X1\r", "X1\n"));

// The length of a number does not decide, its value does: 100000 nines are refused without
// overflow, while a thousand zeros before a 7 give 7. The controller's own limit on line length is
// separate from this.
TEST(CommandParser, OverlongLinesAndNumbersAreHandled) {
  EXPECT_FALSE(ParseCommandLine(std::string(100000, '9')));
  EXPECT_FALSE(ParseCommandLine("X1S" + std::string(100000, '9')));
  const auto zeros = ParseCommandLine("X1S" + std::string(1000, '0') + "7");
  ASSERT_TRUE(zeros);
  EXPECT_EQ(zeros->presetValue, 7);
}

}  // namespace
}  // namespace kerrow::sim
