// Clearing old service requests and awaiting the end of a motion: which
// polls and board tests go out, and on which way the wait ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "link/connection.h"
#include "support/fake_panel.h"
#include "support/recording_driver.h"

namespace kerrow::link {
namespace {

using test::FakeSleeper;
using test::FakeWaitEvents;
using test::RecordingDriver;
using Lines = std::vector<std::string>;

const char* const kEvents = "processPendingEvents()";
const char* const kBoardTest = "ibwait(0,0)";
const char* const kPoll = "ibrsp(32)";

// One result of a serial poll: a byte, or a failure (ERR|TIMO).
struct PollStep {
  bool answered;
  std::uint8_t byte;
};
PollStep answer(std::uint8_t byte) { return {true, byte}; }
PollStep timeout() { return {false, 0}; }

class ServiceRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.addListener(0, 7);
    link.OpenDevice(0, 7);
    ASSERT_EQ(link.hDevice(), 32);
    driver.clearCalls();
  }

  void script(const std::vector<PollStep>& steps) {
    for (const PollStep& s : steps) {
      if (s.answered) {
        driver.queuePoll(s.byte);
      } else {
        driver.queuePollFailure();
      }
    }
  }

  // Stop is clicked during the event processing of pass `pass` (1-based).
  void stopInPass(int pass) {
    host.onProcessEvents = [this, pass] {
      if (host.eventPasses == pass) host.stop = true;
    };
  }

  RecordingDriver driver;
  FakeSleeper sleeper{&driver};
  Connection link{driver, sleeper};
  FakeWaitEvents host{&driver};
};

struct ClearCase {
  const char* name;
  std::vector<PollStep> polls;
  int expectedPolls;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class ClearSrq : public ServiceRequests, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearSrq, PollsUntilNothingMoreIsReported) {
  script(GetParam().polls);
  link.ClearSrq();
  EXPECT_EQ(driver.calls(), Lines(GetParam().expectedPolls, kPoll));
}

INSTANTIATE_TEST_SUITE_P(
    Connection, ClearSrq,
    ::testing::Values(ClearCase{"NothingPending", {}, 1},
                      ClearCase{"RequestThenZero", {answer(0x41), answer(0x00)}, 2},
                      ClearCase{"FirstPollTimesOut", {timeout(), answer(0x41)}, 1},
                      ClearCase{"ErrorEndsItMidway", {answer(0x41), answer(0x41), timeout()}, 3},
                      ClearCase{
                          "AnyNonZeroByteGoesOn", {answer(0x01), answer(0x80), answer(0x00)}, 3},
                      ClearCase{"AlwaysNonZeroStopsAtTheBound",
                                std::vector<PollStep>(40, answer(0x41)), kMaxClearPolls}),
    [](const ::testing::TestParamInfo<ClearCase>& i) { return std::string(i.param.name); });

TEST_F(ServiceRequests, ClearSrqNeitherPausesNorProcessesEvents) {
  script({answer(0x41), answer(0x41), answer(0x00)});
  link.ClearSrq();
  EXPECT_EQ(sleeper.sleeps.size(), 0u);
  EXPECT_EQ(host.eventPasses, 0);
}

TEST_F(ServiceRequests, StopAlreadySetReturnsAfterOneEventPassWithoutADriverCall) {
  host.stop = true;
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents}));
}

TEST_F(ServiceRequests, StopClickedDuringTheWaitEndsItInThatPass) {
  stopInPass(3);
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents, kBoardTest, kEvents, kBoardTest, kEvents}));
}

TEST_F(ServiceRequests, StopSeenBeforeThePollEvenWithTheLineAsserted) {
  driver.setSrqLine(true);
  driver.queuePoll(0x40);
  driver.onCall = [this](const std::string& line) {
    if (line == kBoardTest) host.stop = true;
  };
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents, kBoardTest}));
}

// Only an answered request ends the wait: a board test that fails says
// nothing of the motion, which may run on, so the wait goes on until the
// controller's request or Stop. Ended early, it would unlock the window over
// a running axis with nothing watching it.
TEST_F(ServiceRequests, BoardWithoutABoardGoesOnUntilStop) {
  stopInPass(3);
  link.WaitMoveEnd(3, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents, "ibwait(3,0)", kEvents, "ibwait(3,0)", kEvents}));
}

TEST_F(ServiceRequests, FailedBoardTestsArePassedOver) {
  // The first two tests fail (an error, a time-out); the third sees the
  // line, and the poll's 0x40 ends the wait.
  driver.failNth("ibwait", 1, sta::ERR, err::EDVR);
  driver.failNth("ibwait", 2, sta::ERR | sta::TIMO, err::EABO);
  driver.setSrqLine(true);
  driver.queuePoll(0x40);
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(),
            (Lines{kEvents, kBoardTest, kEvents, kBoardTest, kEvents, kBoardTest, kPoll}));
}

TEST_F(ServiceRequests, TestsTheBoardItWasGiven) {
  driver.addBoard(2);
  host.onProcessEvents = [this] {
    if (host.eventPasses == 2) host.stop = true;
  };
  link.WaitMoveEnd(2, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents, "ibwait(2,0)", kEvents}));
}

struct EndCase {
  const char* name;
  std::vector<PollStep> polls;
  int expectedPolls;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class WaitMoveEnd : public ServiceRequests, public ::testing::WithParamInterface<EndCase> {};

TEST_P(WaitMoveEnd, EndsOnBit0x40OfTheStatusByte) {
  driver.setSrqLine(true);
  script(GetParam().polls);
  link.WaitMoveEnd(0, host);
  Lines expected;
  for (int i = 0; i < GetParam().expectedPolls; ++i) {
    expected.insert(expected.end(), {kEvents, kBoardTest, kPoll});
  }
  EXPECT_EQ(driver.calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Connection, WaitMoveEnd,
    ::testing::Values(
        EndCase{"Byte40", {answer(0x40)}, 1}, EndCase{"ByteC0", {answer(0xC0)}, 1},
        EndCase{"Byte41", {answer(0x41)}, 1},
        EndCase{"Byte01GoesOn", {answer(0x01), answer(0x40)}, 2},
        EndCase{"Byte80GoesOn", {answer(0x80), answer(0x40)}, 2},
        EndCase{"FailedFirstPollReadsZero", {timeout(), answer(0x40)}, 2},
        EndCase{"FailedPollsInBetweenGoOn", {answer(0x01), timeout(), timeout(), answer(0x40)}, 4}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST_F(ServiceRequests, NoPollWhileTheLineIsNotAsserted) {
  driver.queuePoll(0x40);
  host.onProcessEvents = [this] {
    if (host.eventPasses == 3) driver.setSrqLine(true);
  };
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(),
            (Lines{kEvents, kBoardTest, kEvents, kBoardTest, kEvents, kBoardTest, kPoll}));
}

TEST_F(ServiceRequests, AnotherInstrumentHoldingTheLineMeansAPollInEveryPass) {
  driver.setSrqLine(true);  // the controller answers 0 every time
  stopInPass(4);
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents, kBoardTest, kPoll, kEvents, kBoardTest, kPoll, kEvents,
                                   kBoardTest, kPoll, kEvents}));
}

// Only an answered poll of this wait can end it: a failed one says nothing,
// whatever an earlier motion, ClearSrq or the driver's variable left behind.
// A wait ended early would unlock the window while the axis still runs.
TEST_F(ServiceRequests, FailedPollAfterAnEndedMotionDoesNotEndTheNextWait) {
  driver.setSrqLine(true);
  driver.queuePoll(0x40);
  link.WaitMoveEnd(0, host);
  driver.clearCalls();
  driver.queuePollFailure();
  driver.queuePollFailure();
  driver.queuePoll(0x40);
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents, kBoardTest, kPoll, kEvents, kBoardTest, kPoll, kEvents,
                                   kBoardTest, kPoll}));
}

TEST_F(ServiceRequests, RequestSeenByClearSrqDoesNotEndTheWaitThroughAFailedPoll) {
  driver.queuePoll(0x41);
  driver.queuePollFailure();
  link.ClearSrq();
  driver.clearCalls();
  driver.setSrqLine(true);
  driver.queuePollFailure();
  stopInPass(2);
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents, kBoardTest, kPoll, kEvents}));
}

// A driver that, like some do, writes the byte of an earlier poll into the
// caller's variable when a poll fails.
class StaleByteOnFailureDriver : public RecordingDriver {
 public:
  IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override {
    const IbStatus status = RecordingDriver::ibrsp(ud, response);
    if (hasError(status)) response = 0x40;
    return status;
  }
};

TEST(ServiceRequestsOnAStaleDriver, FailedPollDoesNotEndTheWaitWhateverTheDriverWrote) {
  StaleByteOnFailureDriver driver;
  FakeSleeper sleeper{&driver};
  Connection link{driver, sleeper};
  FakeWaitEvents host{&driver};
  driver.addListener(0, 7);
  link.OpenDevice(0, 7);
  driver.clearCalls();
  driver.setSrqLine(true);
  driver.queuePollFailure();
  driver.queuePoll(0x00);
  driver.queuePoll(0x40);
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents, kBoardTest, kPoll, kEvents, kBoardTest, kPoll, kEvents,
                                   kBoardTest, kPoll}));
}

TEST_F(ServiceRequests, WithoutADeviceTheWaitStillPollsHandle0) {
  // The device is not tested in the wait: with none open the poll goes to
  // handle 0 and fails, and the wait goes on until Stop.
  link.CloseDevice();
  driver.clearCalls();
  driver.setSrqLine(true);
  stopInPass(2);
  link.WaitMoveEnd(0, host);
  EXPECT_EQ(driver.calls(), (Lines{kEvents, kBoardTest, "ibrsp(0)", kEvents}));
}

}  // namespace
}  // namespace kerrow::link
