// The simulated controller as the panel meets it: command lines in, replies
// and service requests out, on the driven clock.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bus_fixture.h"

namespace kerrow::sim::testing {
namespace {

// Replies to a status query, low byte first, so {0x00, 0x80} is the word 0x8000. In the first byte
// 0x80 means moving, 0x40 on the origin sensor, 0x10 at the CW limit and 0x08 at the CCW limit.
// The 0x80 in the second byte is bit 15, which is missing only for an axis that cannot be
// selected.
const auto kStopped = Bytes({0x00, 0x80, 0x00, 0x00});
const auto kMoving = Bytes({0x80, 0x80, 0x00, 0x00});
const auto kOnOrigin = Bytes({0x40, 0x80, 0x00, 0x00});
const auto kOnCwLimit = Bytes({0x10, 0x80, 0x00, 0x00});
const auto kOnCcwLimit = Bytes({0x08, 0x80, 0x00, 0x00});
// 0x10 and 0x08 together: both limits at once.
const auto kNoStage = Bytes({0x18, 0x80, 0x00, 0x00});

using Controller = Bus;

TEST_F(Controller, PowerOnRepliesAreByteExact) {
  ASSERT_FALSE(hasError(send("%X1")));
  // Four bytes are the whole reply, so the read is filled and ended by EOI at the same time.
  const auto status = read(4);
  EXPECT_EQ(status.bytes, kStopped);
  EXPECT_TRUE(status.status & sta::END) << "EOI comes with the last byte";

  ASSERT_FALSE(hasError(send("?X1")));
  const auto position = read(256);
  EXPECT_EQ(position.text(), "0\r\n");
  EXPECT_EQ(board.ibcnt(), 3);
  EXPECT_TRUE(position.status & sta::END);

  for (const char* axis : {"Y1", "Z1", "W1"}) {
    EXPECT_EQ(statusBytes(axis), kStopped) << axis;
    EXPECT_EQ(positionReply(axis), "0\r\n") << axis;
  }
  EXPECT_EQ(controller().refusedLineCount(), 0u);
}

// The first read is filled after 2 of the 4 bytes and must not report END. The second asks for 10,
// gets the 2 that remain and ends on EOI.
TEST_F(Controller, AStatusReplyReadInPiecesKeepsItsRest) {
  ASSERT_FALSE(hasError(send("%X1")));
  const auto first = read(2);
  EXPECT_EQ(first.bytes, Bytes({0x00, 0x80}));
  EXPECT_FALSE(first.status & sta::END);
  const auto rest = read(10);
  EXPECT_EQ(rest.bytes, Bytes({0x00, 0x00}));
  EXPECT_TRUE(rest.status & sta::END);
}

// ---------------------------------------------------------------- step moves

TEST_F(Controller, StepOf1000EndsAtPlus1000AfterTheProfileTimeAndRequestsServiceOnce) {
  // L 100, R 200 ms/kHz (5000 pps/s), F 1000: ramps of 0.18 s and 99 pulses,
  // 802 pulses at 1000 pps: 1.162 s in all.
  ASSERT_FALSE(hasError(send("X1L100R200F1000P1000UG")));
  // The clock moves only through advance, so the axis is seen here at the very start of its
  // motion.
  EXPECT_EQ(statusBytes(), kMoving);
  EXPECT_FALSE(srqi());

  // The ramp takes (1000 - 100) / 5000 = 0.18 s at a mean speed of 550 pps, which makes 99 pulses.
  advance(0.18);
  EXPECT_EQ(positionReply(), "99\r\n");
  // advance takes a step and not a point in time, so the time already gone is subtracted to arrive
  // at 0.5 s.
  advance(0.5 - 0.18);
  EXPECT_EQ(positionReply(), "419\r\n");  // 99 + 1000 * 0.32

  // Stops 1 ms before the computed end at 1.162 s, and the next step goes 1 ms past it. Together
  // they pin the end between the two.
  advance(1.161 - 0.5);
  EXPECT_TRUE(controller().moving(Axis::X));
  EXPECT_FALSE(srqi());
  EXPECT_LT(controller().position(Axis::X), 1000);

  advance(0.002);
  EXPECT_EQ(statusBytes(), kStopped);
  EXPECT_EQ(positionReply(), "1000\r\n");
  EXPECT_TRUE(srqi());
  // A serial poll reads the request and clears it: 0x40 first, 0x00 after. The later polls make
  // sure that one move gives one request only.
  EXPECT_EQ(poll(), 0x40);
  EXPECT_FALSE(srqi());
  EXPECT_EQ(poll(), 0x00);
  advance(10);
  EXPECT_FALSE(srqi());
  EXPECT_EQ(poll(), 0x00);
  EXPECT_EQ(positionReply(), "1000\r\n");
}

struct StepCase {
  const char* line;
  // Counted from the start of the move. StepTable allows 2 ms to either side.
  double seconds;  // worked out by hand from the profile
  const char* endReply;
};

// Controller is a fixture already, so only the parameter interface is added to it.
class StepTable : public Controller, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTable, EndsOnTimeOnTarget) {
  const auto& c = GetParam();
  ASSERT_FALSE(hasError(send(c.line)));
  // A move of 0 pulses ends at once and has no moment before its end. Without this test the first
  // advance would be negative.
  if (c.seconds > 0.002) {
    advance(c.seconds - 0.002);
    EXPECT_TRUE(controller().moving(Axis::X));
    EXPECT_FALSE(srqi());
    advance(0.004);
  }
  EXPECT_FALSE(controller().moving(Axis::X));
  EXPECT_EQ(positionReply(), c.endReply);
  EXPECT_EQ(poll(), 0x40);
  EXPECT_EQ(poll(), 0x00);
}

// 100 pulses are too few to reach F 1000: half of them bring the speed to sqrt(100² + 2 * 5000 *
// 50) = sqrt(510000), about 714 pps, and the other half bring it down, 0.246 s in all. With R 0,
// or L above F, the whole move runs at F. L 100, R 1000, F 2000 gives ramps of 1.9 s and 1995
// pulses each, which leaves 10 pulses, or 0.005 s. A move of 0 pulses still requests service.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepTable,
    ::testing::Values(
        StepCase{"X1L100R200F1000P1000DG", 1.162, "-1000\r\n"},
        StepCase{"X1L100R200F1000P100UG", 2 * (std::sqrt(510000.0) - 100) / 5000, "100\r\n"},
        StepCase{"X1L100R0F1000P1000UG", 1.0, "1000\r\n"},
        StepCase{"X1L5000R200F1000P1000UG", 1.0, "1000\r\n"},
        StepCase{"X1L0R200F1000P100UG", 2 * std::sqrt(500000.0) / 5000, "100\r\n"},
        StepCase{"X1L100R1000F2000P4000DG", 1.9 + 0.005 + 1.9, "-4000\r\n"},
        StepCase{"X1L0100R0200F01000P0100UG", 2 * (std::sqrt(510000.0) - 100) / 5000, "100\r\n"},
        StepCase{"X1L100R200F1000P0UG", 0.0, "0\r\n"}));

// Without ramps Z needs 0.2 s and Y 0.5 s. At 0.3 s only Z has ended, at 0.6 s both have. Each end
// raises its own request, so the poll between them must not swallow Y's.
TEST_F(Controller, AxesMoveIndependently) {
  ASSERT_FALSE(hasError(send("Y1L100R0F1000P500UG")));
  ASSERT_FALSE(hasError(send("Z1L100R0F1000P200DG")));
  EXPECT_EQ(statusBytes("X1"), kStopped);
  EXPECT_EQ(statusBytes("Y1"), kMoving);
  advance(0.3);
  EXPECT_EQ(positionReply("Z1"), "-200\r\n");
  EXPECT_EQ(statusBytes("Z1"), kStopped);
  EXPECT_EQ(statusBytes("Y1"), kMoving);
  EXPECT_EQ(poll(), 0x40);  // Z's end
  advance(0.3);
  EXPECT_EQ(positionReply("Y1"), "500\r\n");
  EXPECT_EQ(poll(), 0x40);  // Y's end
  EXPECT_EQ(positionReply("X1"), "0\r\n");
}

// The bus takes the refused lines without an error, and only refusedLineCount shows the refusal. A
// preset counts as well: it must not change the counter under a running move, which still ends at
// 1000.
TEST_F(Controller, AMoveForAMovingAxisIsRefused) {
  ASSERT_FALSE(hasError(send("X1L100R0F1000P1000UG")));
  advance(0.1);
  ASSERT_FALSE(hasError(send("X1L100R0F1000P10DG")));
  ASSERT_FALSE(hasError(send("X1S0")));
  EXPECT_EQ(controller().refusedLineCount(), 2u);
  advance(1.0);
  EXPECT_EQ(positionReply(), "1000\r\n");
}

// ----------------------------------------------------------- continuous moves

TEST_F(Controller, AContinuousMoveRunsUntilStop) {
  // 9999999 is not a distance here but the mark of a move without end.
  ASSERT_FALSE(hasError(send("X1L100R200F1000P9999999UG")));
  advance(2.0);
  EXPECT_EQ(statusBytes(), kMoving);
  EXPECT_EQ(positionReply(), "1919\r\n");  // 99 + 1000 * 1.82
  ASSERT_FALSE(hasError(send("E")));
  // E stops at once, where the axis stands, and asks for no service.
  EXPECT_EQ(statusBytes(), kStopped);
  // The same number as just before E: there is no ramp down, which would have added pulses.
  EXPECT_EQ(positionReply(), "1919\r\n");
  advance(5.0);
  EXPECT_EQ(positionReply(), "1919\r\n");
  EXPECT_FALSE(srqi());
  EXPECT_EQ(poll(), 0x00);
}

// 0.25 s at 1000 pps gives -250. The step had a service request due at its end, and after E that
// must not come, however long the test waits.
TEST_F(Controller, StopEndsAStepMoveWithoutServiceRequest) {
  ASSERT_FALSE(hasError(send("X1L100R0F1000P1000DG")));
  advance(0.25);
  ASSERT_FALSE(hasError(send("E")));
  EXPECT_EQ(positionReply(), "-250\r\n");
  advance(2.0);
  EXPECT_FALSE(srqi());
  EXPECT_EQ(poll(), 0x00);
}

// E names no axis, so X and W must both stop.
TEST_F(Controller, StopStopsEveryAxis) {
  ASSERT_FALSE(hasError(send("X1L100R0F1000P9999999UG")));
  ASSERT_FALSE(hasError(send("W1L100R0F1000P9999999DG")));
  advance(0.5);
  ASSERT_FALSE(hasError(send("E")));
  EXPECT_FALSE(controller().moving(Axis::X));
  EXPECT_FALSE(controller().moving(Axis::W));
  EXPECT_EQ(positionReply("W1"), "-500\r\n");
}

// -------------------------------------------------------------------- limits

TEST_F(Controller, AContinuousMoveStopsAtTheCwLimitWithItsBit) {
  ASSERT_FALSE(hasError(send("X1L100R200F1000P9999999UG")));
  // 0.18 s of ramp over 99 pulses and the other 4901 at 1000 pps, 5.081 s in all. The stop at a
  // limit has no ramp down, so only one ramp is counted.
  const double toLimit = 0.18 + (5000 - 99) / 1000.0;
  advance(toLimit - 0.002);
  EXPECT_EQ(statusBytes(), kMoving);
  advance(0.004);
  EXPECT_EQ(statusBytes(), kOnCwLimit);
  EXPECT_EQ(positionReply(), "5000\r\n");
  // A continuous move asks for no service, also when a limit ends it.
  EXPECT_FALSE(srqi());

  // Further into the limit: nothing moves; the way back is free.
  ASSERT_FALSE(hasError(send("X1L100R0F1000P9999999UG")));
  EXPECT_EQ(statusBytes(), kOnCwLimit);
  // Down, away from the limit: 100 pulses take 0.1 s and end at 4900, and the limit bit goes out.
  ASSERT_FALSE(hasError(send("X1L100R0F1000P100DG")));
  advance(0.2);
  EXPECT_EQ(statusBytes(), kStopped);
  EXPECT_EQ(positionReply(), "4900\r\n");
}

struct LimitCase {
  const char* line;
  std::vector<std::uint8_t> status;
  const char* position;
};

class LimitTable : public Controller, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTable, AStepIntoALimitStopsThereAndRequestsService) {
  ASSERT_FALSE(hasError(send(GetParam().line)));
  // Far longer than the roughly 5 s to a limit, so the move is over for certain.
  advance(30);
  EXPECT_EQ(statusBytes(), GetParam().status);
  EXPECT_EQ(positionReply(), GetParam().position);
  EXPECT_EQ(poll(), 0x40);
  EXPECT_EQ(poll(), 0x00);
}

// The last case aims exactly at the limit: reaching 5000 sets the bit as running into it does, and
// the request still comes once.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitTable,
    ::testing::Values(LimitCase{"X1L100R200F1000P6000UG", kOnCwLimit, "5000\r\n"},
                      LimitCase{"X1L100R200F1000P6000DG", kOnCcwLimit, "-5000\r\n"},
                      LimitCase{"X1L100R200F1000P5000UG", kOnCwLimit, "5000\r\n"}));

TEST_F(Controller, TheLimitStopIsAbruptNotAtTheEndOfTheProfile) {
  AxisConfig near;
  near.cwLimit = 500;
  controller().configureAxis(Axis::X, near);
  // Without the limit this 1000-pulse step would take 1.162 s; the limit at
  // 500 comes after 0.18 s of ramp and 401 pulses at 1000 pps.
  ASSERT_FALSE(hasError(send("X1L100R200F1000P1000UG")));
  // 99 pulses of ramp and 401 at full speed make the 500. Were the limit to wait for the end of
  // the profile, the axis would still be moving at 0.583 s.
  advance(0.18 + 0.401 - 0.002);
  EXPECT_TRUE(controller().moving(Axis::X));
  advance(0.004);
  EXPECT_FALSE(controller().moving(Axis::X));
  EXPECT_EQ(positionReply(), "500\r\n");
  EXPECT_EQ(statusBytes(), kOnCwLimit);
  EXPECT_EQ(poll(), 0x40);
}

// A step and an origin return end at once and each requests service, while a continuous move ends
// without a request. The polls in between clear one request before the next command, so that each
// answer belongs to its own line.
TEST_F(Controller, AnAxisWithoutStageShowsBothLimitsAndNeverMoves) {
  AxisConfig none;
  none.stageConnected = false;
  controller().configureAxis(Axis::Y, none);
  EXPECT_EQ(statusBytes("Y1"), kNoStage);
  ASSERT_FALSE(hasError(send("Y1L100R200F1000P100UG")));
  // The step ends at once, on the "limit", and says so.
  EXPECT_EQ(statusBytes("Y1"), kNoStage);
  EXPECT_EQ(poll(), 0x40);
  ASSERT_FALSE(hasError(send("Y1L100R200F1000P9999999DG")));
  advance(1);
  EXPECT_EQ(positionReply("Y1"), "0\r\n");
  EXPECT_EQ(poll(), 0x00);
  ASSERT_FALSE(hasError(send("Y1L100R200F1000O")));
  EXPECT_EQ(statusBytes("Y1"), kNoStage);
  EXPECT_EQ(poll(), 0x40);
}

// Queries are still answered, the status with all bits zero and the position with 0, and they are
// not counted as refused. The five other lines are counted, one each, so the list and the number 5
// belong together.
TEST_F(Controller, AnAxisThatCannotBeSelectedAnswersWithoutBit15AndRefusesTheRest) {
  AxisConfig absent;
  absent.selectable = false;
  controller().configureAxis(Axis::W, absent);
  EXPECT_EQ(statusBytes("W1"), Bytes({0, 0, 0, 0}));
  EXPECT_EQ(positionReply("W1"), "0\r\n");
  for (const char* line : {"W1", "W1L100R200F1000P100UG", "MW1/11", "W1L100R200F1000O", "W1S5"}) {
    ASSERT_FALSE(hasError(send(line)));
  }
  EXPECT_EQ(controller().refusedLineCount(), 5u);
  EXPECT_FALSE(controller().moving(Axis::W));
}

// ------------------------------------------------------------- origin return

struct OriginCase {
  int mode;
  // The test allows 3 ms to either side of this.
  double seconds;  // worked out by hand; limits at +-5000, sensor at -300
};

class OriginTable : public Controller, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(OriginTable, EndsOnTheSensorWithCounterZeroAndBit6) {
  const auto& c = GetParam();
  // Makes the counter differ from the stage's place, so a 0 at the end can only come from the
  // origin return.
  ASSERT_FALSE(hasError(send("X1S1234")));  // the counter before says nothing
  // The first digit is fixed at 1 and the mode follows it: mode 2 is sent as "MX1/12".
  ASSERT_FALSE(hasError(send("MX1/1" + std::to_string(c.mode))));
  ASSERT_FALSE(hasError(send("X1L100R200F1000O")));
  EXPECT_EQ(statusBytes(), kMoving);
  advance(c.seconds - 0.003);
  EXPECT_TRUE(controller().moving(Axis::X));
  EXPECT_FALSE(srqi());
  advance(0.006);
  EXPECT_EQ(statusBytes(), kOnOrigin);
  EXPECT_EQ(positionReply(), "0\r\n");
  // Only the counter is set to zero. The stage itself stands on the sensor, at -300 from where it
  // started.
  EXPECT_EQ(controller().physicalPosition(Axis::X), -300);
  EXPECT_TRUE(srqi());
  EXPECT_EQ(poll(), 0x40);
  EXPECT_EQ(poll(), 0x00);
}

// A run to a limit: 0.18 s of ramp, then 1000 pps; a search of d pulses:
// 0.36 s of ramps over 198 pulses, then (d - 198) / 1000.
constexpr double kToLimitFrom0 = 0.18 + (5000 - 99) / 1000.0;
// A search ramps up and down at 99 pulses each, hence the 198. It holds for distances of at least
// 198: Search(300) is 0.36 + 0.102 = 0.462 s.
constexpr double Search(double d) { return 0.36 + (d - 198) / 1000.0; }

// The run to a limit takes 5.081 s and is followed by a search back from there. From +5000 to the
// sensor at -300 it is 5300 pulses, from -5000 it is 4700. Mode 1 therefore takes 5.081 + 5.462 =
// 10.543 s, mode 2 takes 9.943 s, and mode 3 has the same path as mode 1.
INSTANTIATE_TEST_SUITE_P(Modes, OriginTable,
                         ::testing::Values(
                             // ORG 1: CCW, the sensor lies that way
                             OriginCase{0, Search(300)},
                             // ORG 2: CW to the CW limit, turn, CCW to the sensor
                             OriginCase{1, kToLimitFrom0 + Search(5300)},
                             // ORG 3: CCW limit first, then CW to the sensor
                             OriginCase{2, kToLimitFrom0 + Search(4700)},
                             // ORG 4: CW limit first, then CCW to the sensor
                             OriginCase{3, kToLimitFrom0 + Search(5300)}));

TEST_F(Controller, OriginReturnTurnsAtTheLimitWhenTheSensorLiesBehind) {
  // ORG 1 searches CCW; from +1000 (sensor at +2000) it meets the CCW limit,
  // turns and finds the sensor on the way CW.
  AxisConfig c;
  c.originSensor = 2000;
  controller().configureAxis(Axis::X, c);
  ASSERT_FALSE(hasError(send("X1L100R0F1000P1000UG")));
  // 1000 pulses without a ramp take exactly 1 s.
  advance(1.0);
  // Clears the request of the step, so that the poll at the end of the test can only see that of
  // the origin return.
  ASSERT_EQ(poll(), 0x40);
  ASSERT_FALSE(hasError(send("X1L100R0F1000O")));
  // 5999 pulses down from +1000 leave the stage one short of the limit at -5000.
  advance(6.0 - 0.001);  // 6000 pulses to the CCW limit
  EXPECT_EQ(controller().physicalPosition(Axis::X), -4999);
  // Now 1 ms past the turn. The limit is a turning point here and not an end, so the axis must
  // still report moving.
  advance(0.002);
  EXPECT_EQ(statusBytes(), kMoving);
  // The whole return takes 13 s, and the clock now stands at 13.001 s.
  advance(7.0);  // 7000 pulses back to the sensor
  EXPECT_EQ(statusBytes(), kOnOrigin);
  EXPECT_EQ(positionReply(), "0\r\n");
  EXPECT_EQ(controller().physicalPosition(Axis::X), 2000);
  EXPECT_EQ(poll(), 0x40);
}

TEST_F(Controller, AnOriginReturnThatFindsNoSensorEndsAtALimitWithTheCounterKept) {
  AxisConfig outside;
  outside.originSensor = 6000;  // beyond the CW limit: never reached
  controller().configureAxis(Axis::X, outside);
  // An offset of -7 between counter and stage. At the end the stage is at 5000 and the counter at
  // 4993, which shows that the offset has been kept.
  ASSERT_FALSE(hasError(send("X1SL-7")));
  ASSERT_FALSE(hasError(send("X1L100R0F1000O")));  // ORG 1: CCW, turn, CW
  // 5000 pulses down and 10000 back up take 15 s at 1000 pps, well within this.
  advance(60);
  EXPECT_EQ(statusBytes(), kOnCwLimit);
  EXPECT_EQ(controller().physicalPosition(Axis::X), 5000);
  EXPECT_EQ(positionReply(), "4993\r\n");
  EXPECT_EQ(poll(), 0x40);
}

// Mode 2 goes CCW first, so after 1 s the stage is at -1000 and far from either end. An origin
// return broken off must not set the counter to zero, and the chosen mode stays for the next one.
TEST_F(Controller, StopDuringAnOriginReturnKeepsTheCounterAndRequestsNothing) {
  ASSERT_FALSE(hasError(send("MX1/12")));
  ASSERT_FALSE(hasError(send("X1L100R0F1000O")));
  advance(1.0);
  ASSERT_FALSE(hasError(send("E")));
  EXPECT_EQ(positionReply(), "-1000\r\n");
  EXPECT_EQ(statusBytes(), kStopped);
  advance(20);
  EXPECT_EQ(poll(), 0x00);
  EXPECT_EQ(controller().originMode(Axis::X), 2);
}

TEST_F(Controller, OriginBitFollowsTheSensor) {
  // No mode has been set, so this is mode 0, which searches CCW and meets the sensor after 300
  // pulses.
  ASSERT_FALSE(hasError(send("X1L100R0F1000O")));
  advance(1);
  EXPECT_EQ(statusBytes(), kOnOrigin);
  ASSERT_FALSE(hasError(send("X1S50")));  // the stage stays on the sensor
  EXPECT_EQ(statusBytes(), kOnOrigin);
  // One pulse off the sensor is enough to clear the bit. The counter goes from the preset 50 to
  // 51.
  ASSERT_FALSE(hasError(send("X1L100R0F1000P1UG")));
  advance(1);
  EXPECT_EQ(statusBytes(), kStopped);
  EXPECT_EQ(positionReply(), "51\r\n");
}

// ------------------------------------------------------------------- presets

struct PresetCase {
  const char* line;
  const char* reply;
};

class PresetTable : public Controller, public ::testing::WithParamInterface<PresetCase> {};

// The counter and the place of the stage are separate: after the preset the reply changes, but the
// physical position, the status and the service request do not.
TEST_P(PresetTable, SetsTheCounter) {
  ASSERT_FALSE(hasError(send(GetParam().line)));
  EXPECT_EQ(positionReply(), GetParam().reply);
  EXPECT_EQ(controller().physicalPosition(Axis::X), 0) << "a preset moves nothing";
  EXPECT_EQ(statusBytes(), kStopped);
  EXPECT_EQ(poll(), 0x00);
}

// The counter takes the whole 32-bit range, well beyond the largest amount of a move, 9999999.
INSTANTIATE_TEST_SUITE_P(Cases, PresetTable,
                         ::testing::Values(PresetCase{"X1S1000", "1000\r\n"},
                                           PresetCase{"X1SL-1000", "-1000\r\n"},
                                           PresetCase{"X1S0", "0\r\n"},
                                           PresetCase{"X1SL-1", "-1\r\n"},
                                           PresetCase{"X1S9999999", "9999999\r\n"},
                                           PresetCase{"X1SL-9999999", "-9999999\r\n"},
                                           PresetCase{"X1S2147483647", "2147483647\r\n"},
                                           PresetCase{"X1SL-2147483648", "-2147483648\r\n"}));

// 2147483647 + 2 is 2147483649, which less 2^32 is -2147483647.
TEST_F(Controller, TheCounterWrapsLikeA32BitRegister) {
  ASSERT_FALSE(hasError(send("X1S2147483647")));
  ASSERT_FALSE(hasError(send("X1L100R0F1000P2UG")));
  advance(1);
  EXPECT_EQ(positionReply(), "-2147483647\r\n");
}

// The move is relative and starts from the preset: -500 + 200 = -300.
TEST_F(Controller, APresetCountsForTheFollowingMoves) {
  ASSERT_FALSE(hasError(send("X1SL-500")));
  ASSERT_FALSE(hasError(send("X1L100R0F1000P200UG")));
  advance(1);
  EXPECT_EQ(positionReply(), "-300\r\n");
}

// ----------------------------------------------------------------- bad lines

// Whatever the controller refuses changes nothing: no motion, no counter, no
// mode, no selection, no reply, no service request.
class BadLines : public Controller, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadLines, ChangeNothing) {
  // Gives every item checked below a value other than its power-on one, so a line that reset it
  // would show. The preset and the mode line after it name X but leave Y selected.
  ASSERT_FALSE(hasError(send("Y1")));
  ASSERT_FALSE(hasError(send("X1S123")));
  ASSERT_FALSE(hasError(send("MX1/12")));
  const auto before = controller().refusedLineCount();

  // Uses write and not send, because each case brings its own line ending, or none.
  ASSERT_FALSE(hasError(write(GetParam())));
  EXPECT_EQ(controller().refusedLineCount(), before + 1) << "one line, refused";
  // A refused query gives nothing to read.
  const double t0 = elapsed();
  // With no reply waiting, the read fails after the full time-out of 1 s on the driven clock. A
  // fast return would mean that the refused line had produced something.
  const auto r = read(256);
  EXPECT_TRUE(hasError(r.status));
  EXPECT_NEAR(elapsed() - t0, 1.0, 1e-9);

  for (Axis a : {Axis::X, Axis::Y, Axis::Z, Axis::W}) EXPECT_FALSE(controller().moving(a));
  EXPECT_EQ(controller().position(Axis::X), 123);
  EXPECT_EQ(controller().originMode(Axis::X), 2);
  EXPECT_EQ(controller().selectedAxis(), Axis::Y);
  EXPECT_FALSE(srqi());
  EXPECT_EQ(statusBytes(), kStopped);
}

// Each entry counts as exactly one refused line, the empty ones included. Entries with a zero byte
// give their length, as the text would otherwise end at that byte and lose its line ending.
// "X1S5\r" is ended by EOI, so its carriage return has no line feed after it and spoils the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLines,
    ::testing::Values("\r\n", "x1\r\n", "X5\r\n", "X1L 100R200F1000P100UG\r\n",
                      "X1L+100R200F1000P100UG\r\n", "X1L1e3R200F1000P100UG\r\n",
                      "X1L&H10R200F1000P100UG\r\n", "X1L10000R200F1000P100UG\r\n",
                      "X1L100R200F0P100UG\r\n", "X1L100R200F240001P100UG\r\n",
                      "X1L100R200F1000P10000000UG\r\n", "X1L100R200F1000P100\r\n",
                      "X1L100R200F1000O1\r\n", "MX1/14\r\n", "MX1/1\r\n", "X1S-5\r\n",
                      "X1S2147483648\r\n", "X1SL-2147483649\r\n", "%X1 \r\n", "?X9\r\n", "%x1\r\n",
                      " E\r\n", "E \r\n",
                      // the terminator: one carriage return at most, and only
                      // before a line feed
                      "%X1\r\r\n", "X1S5\r", "\n", "\r",
                      // bytes that are not text
                      std::string("X1S5\0\r\n", 7), std::string("\0\r\n", 3),
                      std::string("?X1\xFF\r\n", 6), "\xEF\xBC\xB8\x31\r\n",
                      // too long: 300 bytes before the line feed, a valid line at its end
                      std::string(292, '0') + "X1S5\r\n", "X1S" + std::string(300, '0') + "5\r\n",
                      "X1L100R200F1000P" + std::string(40, '9') + "UG\r\n"));

// R0000 is a rate of 0 and so means no ramp. The 100 pulses are over after 0.1 s.
TEST_F(Controller, LeadingZerosAreOnlyZeros) {
  ASSERT_FALSE(hasError(send("X1L0100R0000F01000P0000100UG")));
  advance(1);
  EXPECT_EQ(positionReply(), "100\r\n");
  EXPECT_EQ(controller().refusedLineCount(), 0u);
}

TEST_F(Controller, TheLongestLineIsStillRead) {
  // 255 bytes before CR LF: zeros in front of a preset value.
  const std::string line = "X1S" + std::string(255 - 4, '0') + "5";
  // 3 characters, 251 zeros and the 5 make 255. This ties the test to kMaxLine: if the limit
  // changes, it fails here and not further down.
  ASSERT_EQ(line.size(), SimulatedController::kMaxLine);
  ASSERT_FALSE(hasError(send(line)));
  EXPECT_EQ(positionReply(), "5\r\n");
}

// An overlong line is dropped up to its line feed and counted once. Its tail must not be read as a
// further line, and so the count is 2.
TEST_F(Controller, AfterARefusedLineTheNextLineIsReadAfresh) {
  ASSERT_FALSE(hasError(write(std::string(1000, 'Z') + "\r\n")));
  ASSERT_FALSE(hasError(write("X1S\x01\r\n")));
  ASSERT_FALSE(hasError(send("X1S77")));
  EXPECT_EQ(positionReply(), "77\r\n");
  EXPECT_EQ(controller().refusedLineCount(), 2u);
}

// Any new line discards the waiting reply, also a command that gives none itself: the first read
// then times out. Of two queries in a row only the second is answered.
TEST_F(Controller, ANewLineDropsAnUnreadReply) {
  ASSERT_FALSE(hasError(send("?X1")));
  ASSERT_FALSE(hasError(send("X1S5")));
  EXPECT_TRUE(hasError(read(256).status));
  ASSERT_FALSE(hasError(send("%X1")));
  ASSERT_FALSE(hasError(send("?X1")));
  EXPECT_EQ(read(256).text(), "5\r\n");
}

TEST_F(Controller, ALineMaySpanWritesWithoutEoi) {
  // With EOI off, a write no longer ends the line, and the three pieces are joined into
  // "X1S42\r\n". With EOI on, "X1S" would be taken as a line of its own and refused.
  ASSERT_FALSE(hasError(board.ibconfig(handle, 4 /* IbcEOT */, 0)));
  ASSERT_FALSE(hasError(write("X1S")));
  ASSERT_FALSE(hasError(write("42\r")));
  ASSERT_FALSE(hasError(write("\n")));
  EXPECT_EQ(positionReply(), "42\r\n");
  EXPECT_EQ(controller().refusedLineCount(), 0u);
}

// EOI on the last byte ends the first line, which is carried out. The CR LF that comes later then
// belongs to no line and counts as an empty, refused one.
TEST_F(Controller, EoiEndsALineThatLacksItsTerminator) {
  ASSERT_FALSE(hasError(write("X1S42")));  // EOI on the "2"
  ASSERT_FALSE(hasError(write("\r\n")));   // an empty line of its own
  EXPECT_EQ(controller().refusedLineCount(), 1u);
  EXPECT_EQ(positionReply(), "42\r\n");
}

// The three endings an IEEE 488.2 instrument takes, for a command and for a
// query: the line feed alone, carriage return and line feed (each with EOI
// on the line feed, or without EOI), and EOI on the last byte alone.
struct Ending {
  const char* terminator;
  // Whether EOI is sent with the last byte of the write.
  bool eoi;
};

class LineEndings : public Bus, public ::testing::WithParamInterface<Ending> {
 protected:
  // Sets EOI for this one write and then turns it on again for whatever the test sends next. The
  // status is kept before the second ibconfig, so that the caller sees the result of the write.
  IbStatus sendEnded(const std::string& line) {
    board.ibconfig(handle, 4 /* IbcEOT */, GetParam().eoi ? 1 : 0);
    const IbStatus s = write(line + GetParam().terminator);
    board.ibconfig(handle, 4 /* IbcEOT */, 1);
    return s;
  }
};

// The first line is a command and the other two are queries, all with the same ending. A line left
// open by its ending would run into the next one and show up as a refused line or a wrong reply.
TEST_P(LineEndings, EndACommandAndAQuery) {
  ASSERT_FALSE(hasError(sendEnded("X1SL-12")));
  ASSERT_FALSE(hasError(sendEnded("?X1")));
  const Read r = read(256);
  ASSERT_FALSE(hasError(r.status));
  EXPECT_EQ(r.text(), "-12\r\n") << "the reply ends with CR LF, however the query ended";
  ASSERT_FALSE(hasError(sendEnded("%X1")));
  EXPECT_EQ(read(4).bytes, (std::vector<std::uint8_t>{0x00, 0x80, 0x00, 0x00}));
  EXPECT_EQ(controller().refusedLineCount(), 0u);
}

// An empty terminator without EOI is not in the list, since nothing would then mark the end of the
// line.
INSTANTIATE_TEST_SUITE_P(Endings, LineEndings,
                         ::testing::Values(Ending{"\n", true}, Ending{"\n", false},
                                           Ending{"\r\n", true}, Ending{"\r\n", false},
                                           Ending{"", true}));

// The limit counts the bytes before the line feed: 255 are taken, 256 are refused. Both lines
// would set 5, so the refused count of 1 is what tells them apart.
TEST_F(Controller, TheLongestLineEndedByALineFeedAloneIsStillRead) {
  const std::string line = "X1S" + std::string(255 - 4, '0') + "5";
  ASSERT_FALSE(hasError(write(line + "\n")));
  ASSERT_FALSE(hasError(write("X1S" + std::string(255 - 3, '0') + "5\n")));  // 256 bytes
  EXPECT_EQ(controller().refusedLineCount(), 1u);
  EXPECT_EQ(positionReply(), "5\r\n");
}

// Leaves a counter, a mode, a running axis and an unread reply behind, so that reset has each of
// them to clear. The read must come first, as the next query would drop the old reply by itself.
TEST_F(Controller, ResetGoesBackToPowerOn) {
  ASSERT_FALSE(hasError(send("X1S5")));
  ASSERT_FALSE(hasError(send("MX1/13")));
  ASSERT_FALSE(hasError(send("Y1L100R0F1000P9999999UG")));
  ASSERT_FALSE(hasError(send("?X1")));
  controller().reset();
  EXPECT_TRUE(hasError(read(256).status));
  EXPECT_EQ(positionReply(), "0\r\n");
  EXPECT_EQ(controller().originMode(Axis::X), 0);
  EXPECT_FALSE(controller().moving(Axis::Y));
  EXPECT_EQ(controller().physicalPosition(Axis::Y), 0);
}

}  // namespace
}  // namespace kerrow::sim::testing
