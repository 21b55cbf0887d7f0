// Every command line the panel builds, character for character.

#include "protocol/command_lines.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace kerrow::protocol {
namespace {

// Pins down the exact text that each command builder returns. Every row calls a builder while the
// table is being put together, so the test body only compares two finished strings. Two plain
// tests then cover the lookups behind the rows: axis number to axis name, and button number to
// direction.
struct LineCase {
  const char* name;
  std::string built;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase. A failing row then prints its name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, IsExactly) { EXPECT_EQ(GetParam().built, GetParam().expected); }

// The window's initial settings: axis X, "100", "200", "1000", amount "100".
const std::string X = AxisName(1);

// The move text joins the fields as given: "X1", L100, R200, F1000, P100, then U or D, then G.
// Typed text is not normalised, so " 100" keeps its blank and "1e3" is not expanded. A negative
// preset gains an L and keeps its minus: -1000 gives "X1SL-1000". The names become test names, so
// they must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Protocol, CommandLine,
    ::testing::Values(
        LineCase{"AxisSelect", AxisSelectCommand(X), "X1"},
        LineCase{"StatusQuery", StatusQuery(X), "%X1"},
        LineCase{"PositionQuery", PositionQuery(X), "?X1"},
        LineCase{"ContinuousPlus",
                 MoveCommand(X, "100", "200", "1000", kContinuousAmount, Direction::Plus),
                 "X1L100R200F1000P9999999UG"},
        LineCase{"ContinuousMinus",
                 MoveCommand(X, "100", "200", "1000", kContinuousAmount, Direction::Minus),
                 "X1L100R200F1000P9999999DG"},
        LineCase{"StepMinus", MoveCommand(X, "100", "200", "1000", "100", Direction::Minus),
                 "X1L100R200F1000P100DG"},
        LineCase{"StepPlus", MoveCommand(X, "100", "200", "1000", "100", Direction::Plus),
                 "X1L100R200F1000P100UG"},
        LineCase{"OperatorTextAsTyped",
                 MoveCommand(X, " 100", "+200", "0500", "1e3", Direction::Plus),
                 "X1L 100R+200F0500P1e3UG"},
        LineCase{"OriginModeOrg1", OriginModeCommand(X, 0), "MX1/10"},
        LineCase{"OriginReturn", OriginReturnCommand(X, "100", "200", "1000"), "X1L100R200F1000O"},
        LineCase{"Stop", StopCommand(), "E"},
        LineCase{"Preset1000", PresetCommand(X, 1000), "X1S1000"},
        LineCase{"PresetMinus1000", PresetCommand(X, -1000), "X1SL-1000"},
        LineCase{"Preset0", PresetCommand(X, 0), "X1S0"},
        LineCase{"PresetMinus1", PresetCommand(X, -1), "X1SL-1"},
        LineCase{"Preset9999999", PresetCommand(X, 9999999), "X1S9999999"},
        LineCase{"PresetInt32Min", PresetCommand(X, std::numeric_limits<std::int32_t>::min()),
                 "X1SL-2147483648"},
        LineCase{"AxisSelectZ", AxisSelectCommand(AxisName(3)), "Z1"},
        LineCase{"StatusQueryZ", StatusQuery(AxisName(3)), "%Z1"},
        LineCase{"PositionQueryZ", PositionQuery(AxisName(3)), "?Z1"},
        LineCase{"OriginModeOrg4OnW", OriginModeCommand(AxisName(4), 3), "MW1/13"},
        LineCase{"OriginReturnOnW", OriginReturnCommand(AxisName(4), "100", "200", "1000"),
                 "W1L100R200F1000O"},
        LineCase{"PresetOnY", PresetCommand(AxisName(2), -5), "Y1SL-5"}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST(Protocol, AxisNameForEachEntryAndOutsideThem) {
  EXPECT_EQ(AxisName(1), "X1");
  EXPECT_EQ(AxisName(2), "Y1");
  EXPECT_EQ(AxisName(3), "Z1");
  EXPECT_EQ(AxisName(4), "W1");
  // Any number outside 1 to 4 falls back to the first axis. The two extremes catch index
  // arithmetic that would overflow.
  for (int outside : {0, 5, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    // The streamed value tells which pass of the loop failed.
    EXPECT_EQ(AxisName(outside), "X1") << outside;
  }
}

TEST(Protocol, ButtonZeroIsPlusTheOtherMinus) {
  EXPECT_EQ(DirectionOfButton(0), Direction::Plus);
  EXPECT_EQ(DirectionOfButton(1), Direction::Minus);
}

}  // namespace
}  // namespace kerrow::protocol
