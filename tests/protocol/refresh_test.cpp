// The refresh over the connection: the queries on the bus, the replies as
// the driver delivers them, and what each reading says (the window's texts
// for them are its own; tests/ui/controls/status_texts_test.cpp).

#include "protocol/refresh.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "link/connection.h"
#include "protocol/command_lines.h"
#include "support/fake_panel.h"
#include "support/recording_driver.h"
#include "support/status_replies.h"

namespace kerrow::protocol {
namespace {

using test::FakeSleeper;
using test::FakeWaitEvents;
using test::RecordingDriver;
using Lines = std::vector<std::string>;
using R = StatusReading;

// The 32 is the handle the recording driver gives the opened device, which open() checks. The
// connection ends each command with CR LF, and the log shows the pair in escaped form, hence the
// doubled backslashes.
const char* const kStatusQueryX = "ibwrt(32,\"%X1\\r\\n\")";
// A status read asks for 4 bytes, a position read for 256, so the count alone tells the two apart
// in the log.
const char* const kStatusRead = "ibrd(32,4)";
const char* const kPositionQueryX = "ibwrt(32,\"?X1\\r\\n\")";
const char* const kPositionRead = "ibrd(32,256)";

// What the position box shows for a reading.
std::string Shown(const PositionReading& reading) { return PositionBoxText(reading); }

// Runs a real connection and AxisLink over a recording driver, so a test can check both the calls
// made and what was read from the replies. The parameterised suites below derive from it and share
// open(). A test that leaves open() out runs with no device.
class Refresh : public ::testing::Test {
 protected:
  // The listener must be there before OpenDevice looks for address 7. The handle is asserted
  // because the expected call texts spell it out. The log is cleared last, so that a test compares
  // only its own calls and not those of the opening.
  void open() {
    driver.addListener(0, 7);
    connection.OpenDevice(0, 7);
    ASSERT_EQ(connection.hDevice(), 32);
    driver.clearCalls();
  }

  // The order of these members matters: each is built from ones above it, and destruction runs the
  // other way, so the driver outlives the connection and the axis.
  RecordingDriver driver;
  FakeSleeper sleeper{&driver};
  link::Connection connection{driver, sleeper};
  AxisLink axis{connection};
};

TEST_F(Refresh, StatusQueryAndReplyThenPositionQueryAndReply) {
  open();
  // Replies are delivered in the order they are queued, so the status reply must go in before the
  // position reply.
  driver.queueReply(test::kStoppedReply);
  driver.queueReply("1000\r\n");
  const RefreshReading reading = axis.Refresh("X1");
  EXPECT_EQ(driver.calls(), (Lines{kStatusQueryX, kStatusRead, kPositionQueryX, kPositionRead}));
  EXPECT_EQ(reading.status, R::Stopped);
  EXPECT_EQ(Shown(reading.position), "1000");
}

// Without open() there is no device handle. The refresh makes no driver call at all, and the
// status says NotSent rather than NotReceived.
TEST_F(Refresh, WithoutADeviceReadsNotSentAndNoPosition) {
  const RefreshReading reading = axis.Refresh("X1");
  EXPECT_TRUE(driver.calls().empty());
  EXPECT_EQ(reading.status, R::NotSent);
  EXPECT_FALSE(reading.position.hasNumber);
  EXPECT_EQ(Shown(reading.position), "");
}

TEST_F(Refresh, StatusQueryNotSentReadsNoStatusReply) {
  open();
  // Only the first write fails. A status read made all the same would take the "-5" meant for the
  // position, so the refresh must skip that read and still go on to the position query.
  driver.failNext("ibwrt", link::sta::ERR | link::sta::TIMO, link::err::EABO);
  driver.queueReply("-5\r\n");
  const RefreshReading reading = axis.Refresh("X1");
  EXPECT_EQ(driver.calls(), (Lines{kStatusQueryX, kPositionQueryX, kPositionRead}));
  EXPECT_EQ(reading.status, R::NotSent);
  EXPECT_EQ(Shown(reading.position), "-5");
}

TEST_F(Refresh, PositionQueryNotSentIsDecidedByTheRead) {
  open();
  driver.queueReply(test::kStoppedReply);
  driver.queueReply("77\r\n");
  // The second write is the position query. Unlike a failed status query, it does not cancel its
  // read: a reply is waiting, so 77 is shown.
  driver.failNth("ibwrt", 2, link::sta::ERR, link::err::ENOL);
  const RefreshReading reading = axis.Refresh("X1");
  EXPECT_EQ(driver.calls(), (Lines{kStatusQueryX, kStatusRead, kPositionQueryX, kPositionRead}));
  EXPECT_EQ(Shown(reading.position), "77");
}

TEST_F(Refresh, NothingAnsweringReadsNotReceivedAndNoPosition) {
  open();
  // With no reply queued both reads fail. The failed status read does not keep the position query
  // from being sent.
  const RefreshReading reading = axis.Refresh("X1");
  EXPECT_EQ(driver.calls(), (Lines{kStatusQueryX, kStatusRead, kPositionQueryX, kPositionRead}));
  EXPECT_EQ(reading.status, R::NotReceived);
  EXPECT_FALSE(reading.position.hasNumber);
  EXPECT_EQ(Shown(reading.position), "");
}

TEST_F(Refresh, QueriesNameTheGivenAxis) {
  open();
  driver.queueReply(test::kStopped);
  driver.queueReply("0\r\n");
  axis.Refresh(AxisName(3));
  EXPECT_EQ(driver.calls(), (Lines{"ibwrt(32,\"%Z1\\r\\n\")", kStatusRead,
                                   "ibwrt(32,\"?Z1\\r\\n\")", kPositionRead}));
}

// The two lines show both forms of the preset: a negative number has an L before it, zero has
// none. No read may follow, since it would wait for a reply that this test never queues.
TEST_F(Refresh, SetPositionSendsThePresetAndReadsNothing) {
  open();
  axis.SetPosition("X1", -1000);
  axis.SetPosition("X1", 0);
  EXPECT_EQ(driver.calls(), (Lines{"ibwrt(32,\"X1SL-1000\\r\\n\")", "ibwrt(32,\"X1S0\\r\\n\")"}));
}

TEST_F(Refresh, GetPositionIsZeroBeyond32Bits) {
  open();
  driver.queueReply("-1000\r\n");
  // This is 2 to the 32nd, too wide for the 32-bit position. The 0 returned for it is told from a
  // real position 0 only by inRange.
  driver.queueReply("4294967296\r\n");
  EXPECT_EQ(axis.GetPosition("X1").position, -1000);
  const PositionReading wide = axis.GetPosition("X1");
  EXPECT_FALSE(wide.inRange);
  EXPECT_EQ(wide.position, 0);
}

TEST_F(Refresh, ATooLongStatusReplyUnsettlesTwoRefreshesThenTheyAgree) {
  open();
  // The length is given because the text holds zero bytes, at the first of which a plain literal
  // would end. The status read takes the first 4 bytes and leaves "123456" in the driver.
  driver.queueReply(std::string("\x00\x80\x00\x00\x31\x32\x33\x34\x35\x36", 10));
  driver.queueReply("1000\r\n");
  const RefreshReading first = axis.Refresh("X1");   // the position read takes the
                                                     // status reply's tail,
  const RefreshReading second = axis.Refresh("X1");  // the next status read the
                                                     // position reply's start
  driver.queueReply(test::kStoppedReply);
  driver.queueReply("1000\r\n");
  const RefreshReading third = axis.Refresh("X1");
  // First refresh: the word is 0x8000, Stopped, and the position read gets "123456", which has no
  // CR LF and so gives no number. Second: the status read gets "1000", whose first two bytes make
  // 0x3031 with bit 15 clear, so AxisNotSelectable, and the position read gets the bare CR LF.
  // That empties the driver, and the third refresh is in step again.
  EXPECT_EQ((std::vector<R>{first.status, second.status, third.status}),
            (std::vector<R>{R::Stopped, R::AxisNotSelectable, R::Stopped}));
  EXPECT_EQ((Lines{Shown(first.position), Shown(second.position), Shown(third.position)}),
            (Lines{"", "", "1000"}));
}

TEST_F(Refresh, RunsNestedInTheEndOfMotionWaitWithNothingBetweenQueryAndReply) {
  open();
  FakeWaitEvents events(&driver);
  // The service request is already up and the poll byte has its request bit 0x40 set, so the wait
  // ends in its first pass and the log holds a single round.
  driver.setSrqLine(true);
  driver.queuePoll(0x40);
  driver.queueReply(test::kInMotionReply);
  driver.queueReply("250\r\n");
  RefreshReading reading;
  // The wait handles pending events before it looks at the service request line, so the whole
  // refresh has to appear in the log before ibwait.
  events.onProcessEvents = [this, &reading] { reading = axis.Refresh("X1"); };
  connection.WaitMoveEnd(0, events);
  EXPECT_EQ(driver.calls(), (Lines{"processPendingEvents()", kStatusQueryX, kStatusRead,
                                   kPositionQueryX, kPositionRead, "ibwait(0,0)", "ibrsp(32)"}));
  EXPECT_EQ(reading.status, R::InMotion);
  EXPECT_EQ(Shown(reading.position), "250");
}

TEST_F(Refresh, AsksBetweenEveryTwoCallsAndEndsWhereItIsTold) {
  open();
  // Told to end at the nth question: n calls made, nothing more, and the
  // reading is not whole.
  const Lines all{kStatusQueryX, kStatusRead, kPositionQueryX, kPositionRead};
  // Four calls have three gaps, so the question can end the refresh at 1, 2 or 3. With endAt 2 the
  // log is the status query, a question, the status read, a question, and then nothing.
  for (int endAt = 1; endAt <= 3; ++endAt) {
    driver.clearCalls();
    driver.queueReply(test::kInMotionReply);
    driver.queueReply("250\r\n");
    int asked = 0;
    const RefreshReading reading = axis.Refresh("X1", [&] {
      // The question goes into the same log as the driver calls, which is how its place between
      // them can be checked.
      driver.note("asked");
      return ++asked < endAt;
    });
    Lines expected;
    for (int call = 0; call < endAt; ++call) {
      expected.push_back(all[static_cast<std::size_t>(call)]);
      expected.push_back("asked");
    }
    EXPECT_EQ(driver.calls(), expected) << endAt;
    EXPECT_FALSE(reading.whole) << endAt;
    // What was left unread goes with the next line (the controller drops it).
    driver.clearCalls();
    // An early end leaves one or both queued replies in the driver, and the next round's status
    // read would take them for its own. Each ReceiveString removes more until no byte is pending.
    // The reads made here are cleared from the log before the next comparison.
    while (driver.pendingReplyBytes() > 0) {
      std::string rest;
      connection.ReceiveString(rest);
    }
  }

  // Never told to end: the four calls with a question between each two.
  driver.clearCalls();
  driver.queueReply(test::kInMotionReply);
  driver.queueReply("250\r\n");
  const RefreshReading reading = axis.Refresh("X1", [&] {
    driver.note("asked");
    return true;
  });
  // No question follows the last read, as there is nothing left to hold back.
  EXPECT_EQ(driver.calls(), (Lines{kStatusQueryX, "asked", kStatusRead, "asked", kPositionQueryX,
                                   "asked", kPositionRead}));
  EXPECT_TRUE(reading.whole);
  EXPECT_EQ(reading.status, R::InMotion);
  EXPECT_EQ(Shown(reading.position), "250");
}

TEST_F(Refresh, AStatusQueryNotSentIsFollowedByTheQuestionAndThePositionQuery) {
  open();
  driver.failNext("ibwrt", link::sta::ERR, link::err::ENOL);
  driver.queueReply("250\r\n");
  const RefreshReading reading = axis.Refresh("X1", [&] {
    driver.note("asked");
    return true;
  });
  // The skipped status read takes its question with it: one question stands between the two
  // queries, not two.
  EXPECT_EQ(driver.calls(),
            (Lines{kStatusQueryX, "asked", kPositionQueryX, "asked", kPositionRead}));
  EXPECT_EQ(reading.status, R::NotSent);
  // The reading counts as whole although the status was not obtained. It is not whole only when
  // the question ended the refresh early.
  EXPECT_TRUE(reading.whole);
}

struct StatusBytesCase {
  const char* name;
  std::string bytes;
  // Whether the last byte carries the end-of-message signal. Without it the driver falls silent
  // after the bytes, and a read that still wants more fails.
  bool eoi;
  R reading;
  std::size_t left;   // bytes the status read leaves in the driver
  // A read that stops at a line feed is followed by one for the rest of the 4 bytes. With 0A 80 00
  // 00 the first read gets one byte and the next asks for 3; the word is then 0x800A, whose bit
  // 0x0008 gives CcwLimit. Once a line feed has ended a read, silence after it no longer means
  // NotReceived: the bytes so far are decoded.
  Lines readOn = {};  // the reads after the first, when it ended at a line feed
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in
// failures, where it would otherwise dump the struct's raw bytes.
void PrintTo(const StatusBytesCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second ::testing::Test base beside the one Refresh has.
class StatusReply : public Refresh, public ::testing::WithParamInterface<StatusBytesCase> {};

TEST_P(StatusReply, InTheOrderReceived) {
  open();
  const StatusBytesCase& c = GetParam();
  // An empty message that carries the end signal is still a reply and is queued. With neither
  // bytes nor signal nothing is queued, which is how a silent device is played.
  if (!c.bytes.empty() || c.eoi) driver.queueReply(c.bytes, c.eoi);
  EXPECT_EQ(axis.QueryStatus("X1"), c.reading);
  Lines calls{kStatusQueryX, kStatusRead};
  calls.insert(calls.end(), c.readOn.begin(), c.readOn.end());
  EXPECT_EQ(driver.calls(), calls);
  EXPECT_EQ(driver.pendingReplyBytes(), c.left);
}

// Keeps zero bytes, which would end a C string, and takes values above 0x7F, which a braced list
// of signed char would reject as narrowing.
std::string bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

// The first byte is the low one: 00 80 makes 0x8000, with bit 15 set and no other rule holding, so
// Stopped. Where several bits are set the earlier rule decides: C0 80 has the motion bit 0x80 and
// the origin bit 0x40 and reads InMotion; 80 00 has the motion bit too, but bit 15 is clear and
// that comes first. A lone byte is taken with a high byte of zero. Two bytes and then silence are
// dropped as NotReceived.
INSTANTIATE_TEST_SUITE_P(
    Protocol, StatusReply,
    ::testing::Values(
        StatusBytesCase{"Stopped", bytes({0x00, 0x80}), true, R::Stopped, 0},
        StatusBytesCase{"UnreadBits", bytes({0x07, 0xFF}), true, R::Stopped, 0},
        StatusBytesCase{"StageNotConnected", bytes({0x18, 0x80}), true, R::StageNotConnected, 0},
        StatusBytesCase{"CwLimit", bytes({0x10, 0x80}), true, R::CwLimit, 0},
        StatusBytesCase{"CcwLimit", bytes({0x08, 0x80}), true, R::CcwLimit, 0},
        StatusBytesCase{"MovingAndOrigin", bytes({0xC0, 0x80}), true, R::InMotion, 0},
        StatusBytesCase{"OriginAndLimits", bytes({0x58, 0x80}), true, R::OriginDetected, 0},
        StatusBytesCase{"Bit15Clear", bytes({0x80, 0x00}), true, R::AxisNotSelectable, 0},
        StatusBytesCase{"Bytes3And4ChangeNothing", bytes({0x00, 0x80, 0xFF, 0xFF}), true,
                        R::Stopped, 0},
        StatusBytesCase{"OneByteWithEoi", bytes({0x80}), true, R::AxisNotSelectable, 0},
        // A byte 0x0A ends the device's read; the reply is read on.
        StatusBytesCase{"LineFeedFirstIsReadOn", bytes({0x0A, 0x80, 0x00, 0x00}), true, R::CcwLimit,
                        0, Lines{"ibrd(32,3)"}},
        StatusBytesCase{"LineFeedSecondIsReadOn", bytes({0x00, 0x0A, 0x80, 0x80}), true,
                        R::AxisNotSelectable, 0, Lines{"ibrd(32,2)"}},
        StatusBytesCase{"LineFeedThenSilence", bytes({0x0A}), false, R::AxisNotSelectable, 0,
                        Lines{"ibrd(32,3)"}},
        StatusBytesCase{"TenBytesLeaveSix", bytes({0x00, 0x80, 0, 0, 1, 2, 3, 4, 5, 6}), true,
                        R::Stopped, 6},
        StatusBytesCase{"EmptyMessageWithEoi", "", true, R::AxisNotSelectable, 0},
        StatusBytesCase{"NoReply", "", false, R::NotReceived, 0},
        StatusBytesCase{"TwoBytesThenSilence", bytes({0x00, 0x80}), false, R::NotReceived, 0}),
    [](const ::testing::TestParamInfo<StatusBytesCase>& i) { return std::string(i.param.name); });

struct PositionBytesCase {
  const char* name;
  std::string reply;
  bool eoi;
  const char* shown;
};

void PrintTo(const PositionBytesCase& c, std::ostream* os) { *os << c.name; }

class PositionBox : public Refresh, public ::testing::WithParamInterface<PositionBytesCase> {};

TEST_P(PositionBox, ShowsTheDecodedPosition) {
  open();
  // A valid status reply goes first, for the refresh's status read to take. Otherwise that read
  // would eat the start of the position reply under test.
  driver.queueReply(bytes({0x00, 0x80}));
  const PositionBytesCase& c = GetParam();
  if (!c.reply.empty() || c.eoi) driver.queueReply(c.reply, c.eoi);
  EXPECT_EQ(Shown(axis.Refresh("X1").position), c.shown);
}

// Halves go to the even number: 12.5 shows 12 and 13.5 shows 14. A number too wide for 32 bits is
// still shown in full, one too wide for 64 bits is not. Replies of more than 256 bytes show
// nothing, even when they end in CR LF. The "\0" and "\x81" literals are split before the 5, which
// would otherwise be read as another digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Protocol, PositionBox,
    ::testing::Values(
        PositionBytesCase{"Positive", "1000\r\n", true, "1000"},
        PositionBytesCase{"Negative", "-1000\r\n", true, "-1000"},
        PositionBytesCase{"HalfDown", "12.5\r\n", true, "12"},
        PositionBytesCase{"HalfUp", "13.5\r\n", true, "14"},
        PositionBytesCase{"NoPair", "1000", true, ""},
        PositionBytesCase{"PairAlone", "\r\n", true, ""},
        PositionBytesCase{"Nul",
                          std::string("\0"
                                      "5\r\n",
                                      4),
                          true, ""},
        PositionBytesCase{"NonAscii",
                          "\x81"
                          "5\r\n",
                          true, ""},
        PositionBytesCase{"ThreeHundredBytes", std::string(298, '1') + "\r\n", true, ""},
        PositionBytesCase{"Beyond32Bits", "4294967296\r\n", true, "4294967296"},
        PositionBytesCase{"Beyond64Bits", "99999999999999999999\r\n", true, ""},
        PositionBytesCase{"NoReply", "", false, ""},
        PositionBytesCase{"PartThenSilence", "12", false, ""},
        PositionBytesCase{"Garbage", "zz\r\n", true, ""},
        PositionBytesCase{"BareLineFeed", "\n", true, ""},
        PositionBytesCase{"TenKilobytes", std::string(10240, '7') + "\r\n", true, ""}),
    [](const ::testing::TestParamInfo<PositionBytesCase>& i) { return std::string(i.param.name); });

// The stop command is written again when its write fails, at most
// kStopTries writes in all; with no device open nothing is written.
struct StopCase {
  const char* name;
  bool device;
  int failures;  // writes that fail, from the first on
  bool sent;
  // Writes expected in the log, the failed ones included.
  int writes;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class SendStop : public Refresh, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SendStop, TriesAgainWhenTheWriteFails) {
  const StopCase& c = GetParam();
  if (c.device) open();
  // failNth counts writes from 1, so this fails the first c.failures writes and lets any later one
  // through.
  for (int i = 1; i <= c.failures; ++i) {
    driver.failNth("ibwrt", i, link::sta::ERR | link::sta::TIMO, link::err::EABO);
  }
  EXPECT_EQ(axis.SendStop(), c.sent);
  // Makes c.writes copies of the stop line. For the case without a device that is an empty list,
  // so any write at all would fail the test.
  EXPECT_EQ(driver.calls(), Lines(c.writes, "ibwrt(32,\"E\\r\\n\")"));
}

// NoneGoesOut fails exactly three writes, which uses up every try only while kStopTries is not
// above 3. If the limit is raised, its failure count must rise too, or a later write gets through
// and the stop counts as sent.
INSTANTIATE_TEST_SUITE_P(Protocol, SendStop,
                         ::testing::Values(StopCase{"FirstWriteGoesOut", true, 0, true, 1},
                                           StopCase{"SecondWrite", true, 1, true, 2},
                                           StopCase{"ThirdWrite", true, 2, true, 3},
                                           StopCase{"NoneGoesOut", true, 3, false, kStopTries},
                                           StopCase{"NoDevice", false, 0, false, 0}),
                         [](const ::testing::TestParamInfo<StopCase>& i) {
                           // The name becomes part of the test's name, so it must be unique in its
                           // suite and hold only letters, digits and underscores.
                           return std::string(i.param.name);
                         });

// A position reply longer than the receive buffer is read to its end and
// dropped: its tail is not read as the next status reply (which would show
// 軸選択不可能 in the middle of a jog) nor as the next position.
TEST_F(Refresh, AReplyLongerThanTheBufferLeavesNothingForTheNextRefresh) {
  open();
  // The word is 0x8080: bit 15 set and the motion bit set, so InMotion. The same status is queued
  // for both refreshes, so any other reading in the second comes from leftover bytes.
  driver.queueReply(bytes({0x80, 0x80}));
  driver.queueReply(std::string(10240, '7') + "\r\n");
  driver.queueReply(bytes({0x80, 0x80}));
  driver.queueReply("1500\r\n");
  const RefreshReading first = axis.Refresh("X1");
  EXPECT_EQ(first.status, StatusReading::InMotion);
  EXPECT_FALSE(first.position.hasNumber);
  // Had the tail been left, this status read would get "7777", the word 0x3737 with bit 15 clear,
  // and report AxisNotSelectable.
  const RefreshReading second = axis.Refresh("X1");
  EXPECT_EQ(second.status, StatusReading::InMotion);
  EXPECT_EQ(Shown(second.position), "1500");
  EXPECT_EQ(driver.pendingReplyBytes(), 0u);
}

}  // namespace
}  // namespace kerrow::protocol
