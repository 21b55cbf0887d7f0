// The controller's description against its command language: the axes the
// command lines name, the readings its status word selects and in which
// order, the ranges and fixed pieces of its lines.

#include "protocol/controller_model.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "protocol/command_lines.h"
#include "protocol/numbers.h"
#include "protocol/replies.h"

namespace kerrow::protocol {
namespace {

using R = StatusReading;

// ---- the axes

// What the controller's language says of its axes: the list entry, the
// number it carries, the designator the command lines use.
struct AxisCase {
  const char* entry;
  int number;
  const char* designator;
};
constexpr AxisCase kControllerAxes[] = {
    {"Axis1(X)", 1, "X1"},
    {"Axis2(Y)", 2, "Y1"},
    {"Axis3(Z)", 3, "Z1"},
    {"Axis4(W)", 4, "W1"},
};

TEST(ControllerModel, AxesAreTheControllersInTheListsOrder) {
  ASSERT_EQ(kAxisCount, static_cast<int>(std::size(kControllerAxes)));
  for (int i = 0; i < kAxisCount; ++i) {
    const AxisCase& expected = kControllerAxes[i];
    SCOPED_TRACE(expected.entry);
    EXPECT_STREQ(kAxes[i].entry, expected.entry);
    EXPECT_EQ(kAxes[i].number, expected.number);
    // Every line that names the axis names it by the same designator.
    const std::string designator = AxisName(kAxes[i].number);
    EXPECT_EQ(designator, expected.designator);
    EXPECT_EQ(AxisSelectCommand(designator), expected.designator);
    EXPECT_EQ(StatusQuery(designator), std::string("%") + expected.designator);
    EXPECT_EQ(PositionQuery(designator), std::string("?") + expected.designator);
  }
}

TEST(ControllerModel, EachAxisHasOneNumberFromOneAndAnEntryThatShowsIt) {
  for (int i = 0; i < kAxisCount; ++i) {
    const AxisModel& axis = kAxes[i];
    // The number the list carries is the axis's place in the list, from 1.
    EXPECT_EQ(axis.number, i + 1) << axis.entry;
    EXPECT_EQ(std::string(axis.entry),
              "Axis" + PlainDecimal(axis.number) + "(" + axis.letter + ")");
  }
}

TEST(ControllerModel, AxisLettersCannotBeReadAsAnotherCommand) {
  std::set<char> letters;
  for (const AxisModel& axis : kAxes) {
    EXPECT_TRUE(axis.letter >= 'A' && axis.letter <= 'Z') << axis.entry;
    // "E" stops, "M" begins the origin mode: a line starting so is no
    // axis's.
    EXPECT_NE(axis.letter, kStopCommand[0]) << axis.entry;
    EXPECT_NE(axis.letter, OriginModeCommand("X1", 0)[0]) << axis.entry;
    EXPECT_TRUE(letters.insert(axis.letter).second) << "two axes share " << axis.letter;
  }
}

TEST(ControllerModel, AnIntegerOfNoAxisNamesTheFirst) {
  for (const int integer : {0, -1, kAxisCount + 1, 1000}) {
    EXPECT_EQ(AxisName(integer), std::string(1, kAxes[0].letter) + "1") << integer;
  }
}

// ---- the status word

// The controller's status bits with the reading each selects, in the order
// they decide.
struct RuleCase {
  std::uint16_t bits;
  bool whenClear;
  R reading;
};
constexpr RuleCase kControllerRules[] = {
    {0x8000, true, R::AxisNotSelectable}, {0x0080, false, R::InMotion},
    {0x0040, false, R::OriginDetected},   {0x0018, false, R::StageNotConnected},
    {0x0010, false, R::CwLimit},          {0x0008, false, R::CcwLimit},
};

TEST(ControllerModel, StatusRulesAreTheControllersInTheirOrder) {
  ASSERT_EQ(std::size(kStatusRules), std::size(kControllerRules));
  for (std::size_t i = 0; i < std::size(kStatusRules); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kStatusRules[i].bits, kControllerRules[i].bits);
    EXPECT_EQ(kStatusRules[i].whenClear, kControllerRules[i].whenClear);
    EXPECT_EQ(kStatusRules[i].reading, kControllerRules[i].reading);
  }
  EXPECT_EQ(kNoRuleHolds, R::Stopped);
}

bool Holds(const StatusRule& rule, std::uint16_t word) {
  const bool set = (word & rule.bits) == rule.bits;
  return rule.whenClear ? !set : set;
}

TEST(ControllerModel, EveryStatusWordTellsTheReadingOfTheFirstRuleThatHolds) {
  for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
    const auto word = static_cast<std::uint16_t>(w);
    const R reading = DecodeStatus(word);
    bool earlierHeld = false;
    bool found = false;
    for (const StatusRule& rule : kStatusRules) {
      if (rule.reading == reading) {
        found = true;
        ASSERT_TRUE(Holds(rule, word)) << "word " << w;
        break;
      }
      earlierHeld = earlierHeld || Holds(rule, word);
    }
    ASSERT_FALSE(earlierHeld) << "an earlier rule holds for word " << w;
    if (!found) {
      ASSERT_EQ(reading, kNoRuleHolds) << "word " << w;
    }
  }
}

TEST(ControllerModel, EveryReadingOfTheStatusWordCanBeSeen) {
  // A rule that an earlier one always overrides (a limit before the missing
  // stage that both limits mean) would never show.
  std::set<R> seen;
  for (std::uint32_t w = 0; w <= 0xFFFF; ++w)
    seen.insert(DecodeStatus(static_cast<std::uint16_t>(w)));
  for (const StatusRule& rule : kStatusRules) {
    EXPECT_EQ(seen.count(rule.reading), 1u) << static_cast<int>(rule.reading);
  }
  EXPECT_EQ(seen.count(kNoRuleHolds), 1u);
  EXPECT_EQ(seen.size(), std::size(kStatusRules) + 1);
}

// ---- the origin modes, the ranges, the fixed pieces

TEST(ControllerModel, OriginModesAreTheDigitsTheOriginModeCommandSends) {
  const char* const kEntries[] = {"ORG 1", "ORG 2", "ORG 3", "ORG 4"};
  ASSERT_EQ(std::size(kOriginModes), std::size(kEntries));
  for (std::size_t i = 0; i < std::size(kOriginModes); ++i) {
    EXPECT_STREQ(kOriginModes[i].entry, kEntries[i]);
    EXPECT_EQ(OriginModeCommand("W1", kOriginModes[i].mode), "MW1/1" + std::to_string(i));
  }
}

TEST(ControllerModel, RangesAreThoseTheControllerTakes) {
  struct RangeCase {
    const char* name;
    SettingRange range;
    std::int32_t low, high;
  };
  const RangeCase cases[] = {
      {"initial speed", kInitialSpeedRange, 0, 9999}, {"rate", kRateRange, 0, 9999},
      {"drive speed", kDriveSpeedRange, 1, 240000},   {"step", kStepRange, 0, 9999999},
      {"preset", kPresetRange, -9999999, 9999999},
  };
  for (const RangeCase& c : cases) {
    EXPECT_EQ(c.range.low, c.low) << c.name;
    EXPECT_EQ(c.range.high, c.high) << c.name;
  }
}

TEST(ControllerModel, ContinuousAmountIsTheLargestStepAndStopNamesNoAxis) {
  EXPECT_EQ(std::string(kContinuousAmount), PlainDecimal(kStepRange.high));
  EXPECT_EQ(MoveCommand("X1", "100", "200", "1000", kContinuousAmount, Direction::Plus),
            "X1L100R200F1000P9999999UG");
  EXPECT_EQ(StopCommand(), "E");
  EXPECT_STREQ(kStopCommand, "E");
}

}  // namespace
}  // namespace kerrow::protocol
