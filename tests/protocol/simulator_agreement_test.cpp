// The simulator plays the controller with a description of its own; this
// holds it to the panel's: the same axes under the same designators, status
// words that decode to the readings the panel expects, the same ranges, the
// same continuous amount, stop and origin modes.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "protocol/command_lines.h"
#include "protocol/controller_model.h"
#include "protocol/numbers.h"
#include "protocol/replies.h"
#include "sim/clock.h"
#include "sim/command_parser.h"
#include "sim/simulated_controller.h"

namespace kerrow::sim {
namespace {

namespace model = kerrow::protocol;

// Empty when the simulator refuses the line, so has_value() is the test of acceptance. The model's
// commands come without a line end, and this parser takes them so.
std::optional<Command> Parse(const std::string& line) { return ParseCommandLine(line); }

TEST(SimulatorAgreesWithModel, AxesAreTheSameUnderTheSameDesignators) {
  // A fatal check, because the loop below casts each index of the panel's table to the simulator's
  // Axis.
  ASSERT_EQ(kAxisCount, model::kAxisCount);
  for (int i = 0; i < model::kAxisCount; ++i) {
    const std::string designator = model::AxisName(model::kAxes[i].number);
    SCOPED_TRACE(designator);
    const auto select = Parse(model::AxisSelectCommand(designator));
    ASSERT_TRUE(select.has_value());
    EXPECT_EQ(select->kind, CommandKind::SelectAxis);
    // The index is the link between the two sides: the n-th entry of kAxes must be the simulator's
    // axis of value n, so reordering either one alone fails here.
    EXPECT_EQ(select->axis, static_cast<Axis>(i));
    const auto query = Parse(model::StatusQuery(designator));
    ASSERT_TRUE(query.has_value());
    EXPECT_EQ(query->axis, static_cast<Axis>(i));
  }
  // No axis the panel does not know.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    bool known = false;
    for (const model::AxisModel& axis : model::kAxes) known = known || axis.letter == letter;
    if (!known) {
      // Known letters are left out because the loop above has shown that they parse. The failing
      // letter is printed, as there is no trace in this loop.
      EXPECT_FALSE(Parse(std::string(1, letter) + "1").has_value()) << letter;
    }
  }
}

// Asks for one axis's status as a complete line, takes every reply byte so that nothing is left
// over for the next query, and decodes the first two with the panel's own decoder. The simulator
// and the model thus meet only in the bytes.
model::StatusReading ReadingOf(SimulatedController& controller, const std::string& designator) {
  const std::string line = model::StatusQuery(designator) + "\r\n";
  controller.receive(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), true);
  std::string reply;
  while (controller.replyPending()) reply += static_cast<char>(controller.takeReplyByte().value);
  // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
  // value. The length test after it keeps a short reply from being indexed past its end.
  EXPECT_EQ(reply.size(), static_cast<std::size_t>(model::kStatusReplyBytes));
  if (reply.size() < 2) return model::StatusReading::NotReceived;
  // The low byte comes first: 0x00, 0x80 makes 0x8000. The casts to an unsigned byte keep a char
  // of 0x80 or more from being sign-extended, which would set all the higher bits of the word.
  const auto word = static_cast<std::uint16_t>(static_cast<std::uint8_t>(reply[0]) |
                                               static_cast<std::uint8_t>(reply[1]) << 8);
  return model::DecodeStatus(word);
}

TEST(SimulatorAgreesWithModel, StatusWordsDecodeToTheReadingsOfTheAxisState) {
  // The bits are compared one by one as well, because the readings below never bring an axis to
  // its origin or to a limit.
  EXPECT_EQ(status::kSelectable, model::status_bits::kSelectable);
  EXPECT_EQ(status::kMoving, model::status_bits::kMoving);
  EXPECT_EQ(status::kOrigin, model::status_bits::kOrigin);
  EXPECT_EQ(status::kCwLimit, model::status_bits::kCwLimit);
  EXPECT_EQ(status::kCcwLimit, model::status_bits::kCcwLimit);

  using R = model::StatusReading;
  ManualClock clock;
  SimulatedController controller(clock);
  EXPECT_EQ(ReadingOf(controller, "X1"), R::Stopped);
  EXPECT_EQ(ReadingOf(controller, "W1"), R::Stopped);

  // Each configuration changes one field of the default, so the reading can only come from that
  // field. Y and Z are used up here, and X stays as it was for the jog.
  AxisConfig unselectable;
  unselectable.selectable = false;
  controller.configureAxis(Axis::Y, unselectable);
  EXPECT_EQ(ReadingOf(controller, "Y1"), R::AxisNotSelectable);

  AxisConfig noStage;
  noStage.stageConnected = false;
  controller.configureAxis(Axis::Z, noStage);
  EXPECT_EQ(ReadingOf(controller, "Z1"), R::StageNotConnected);

  // The continuous amount gives the jog no target to reach, and the test never advances the manual
  // clock. InMotion therefore comes from the start alone, and Stopped afterwards from the stop
  // command, not from time going by.
  const std::string jog = model::MoveCommand("X1", "100", "200", "1000", model::kContinuousAmount,
                                             model::Direction::Plus) +
                          "\r\n";
  controller.receive(reinterpret_cast<const std::uint8_t*>(jog.data()), jog.size(), true);
  EXPECT_EQ(ReadingOf(controller, "X1"), R::InMotion);
  const std::string stop = model::StopCommand() + "\r\n";
  controller.receive(reinterpret_cast<const std::uint8_t*>(stop.data()), stop.size(), true);
  EXPECT_EQ(ReadingOf(controller, "X1"), R::Stopped);
}

// A move whose one field is `value`, the others at their lowest.
std::string MoveWith(std::size_t field, std::int64_t value) {
  // The order must be that of `ranges` in RangesAreTheSame, which passes its index as `field`.
  // With the other three fields at their lowest valid values, a refusal can only be due to the
  // field under test.
  std::string fields[] = {model::PlainDecimal(model::kInitialSpeedRange.low),
                          model::PlainDecimal(model::kRateRange.low),
                          model::PlainDecimal(model::kDriveSpeedRange.low),
                          model::PlainDecimal(model::kStepRange.low)};
  // The value is 64 bits wide so that it can lie one step outside any of the ranges.
  fields[field] = model::PlainDecimal(value);
  return model::MoveCommand("X1", fields[0], fields[1], fields[2], fields[3],
                            model::Direction::Minus);
}

TEST(SimulatorAgreesWithModel, RangesAreTheSame) {
  // Both ends of each range must be taken and their outer neighbours refused, which pins the
  // simulator's limits exactly.
  const model::SettingRange ranges[] = {model::kInitialSpeedRange, model::kRateRange,
                                        model::kDriveSpeedRange, model::kStepRange};
  for (std::size_t field = 0; field < std::size(ranges); ++field) {
    const model::SettingRange& range = ranges[field];
    SCOPED_TRACE(field);
    EXPECT_TRUE(Parse(MoveWith(field, range.low)).has_value());
    EXPECT_TRUE(Parse(MoveWith(field, range.high)).has_value());
    // Widened before the arithmetic, so that one below or one above a bound cannot overflow the
    // bound's own type.
    EXPECT_FALSE(Parse(MoveWith(field, std::int64_t{range.low} - 1)).has_value());
    EXPECT_FALSE(Parse(MoveWith(field, std::int64_t{range.high} + 1)).has_value());
  }
}

TEST(SimulatorAgreesWithModel, ContinuousAmountStopAndOriginModesAreTheSame) {
  // The panel keeps this amount as the text it sends and the simulator as a number, so they are
  // compared as decimal text.
  EXPECT_EQ(model::PlainDecimal(kContinuousAmount), model::kContinuousAmount);
  const auto stop = Parse(model::StopCommand());
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->kind, CommandKind::Stop);
  // Ends up as the mode of the table's last entry.
  int last = -1;
  for (const model::OriginModeModel& origin : model::kOriginModes) {
    const auto mode = Parse(model::OriginModeCommand("X1", origin.mode));
    ASSERT_TRUE(mode.has_value()) << origin.entry;
    EXPECT_EQ(mode->kind, CommandKind::OriginMode);
    EXPECT_EQ(mode->originMode, origin.mode);
    last = origin.mode;
  }
  // One past the last mode must be refused. This holds only while kOriginModes has its highest
  // mode at the end; with another order, last + 1 could be a valid mode.
  EXPECT_FALSE(Parse(model::OriginModeCommand("X1", last + 1)).has_value());
}

}  // namespace
}  // namespace kerrow::sim
