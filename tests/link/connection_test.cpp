// The connection's calls and bytes on the bus: opening with its listener
// probe, closing, writing a line and reading text and word replies.

#include "link/connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/fake_panel.h"
#include "support/recording_driver.h"

namespace kerrow::link {
namespace {

using test::FakeSleeper;
using test::RecordingDriver;
using Lines = std::vector<std::string>;

// The numbers follow ibdev's parameters: board, pad, sad, tmo, eot, eos. The tests compare the
// whole text, so a change to any of these settings in the connection shows up in them.
const char* const kOpen07 = "ibdev(0,7,0,11,1,0x140A)";

// Keeps the order of the lines within each copy. repeat(kProbeMiss, 10) gives 20 lines, probe and
// pause in turn; zero times gives an empty list.
Lines repeat(const Lines& lines, int times) {
  Lines out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), lines.begin(), lines.end());
  return out;
}

// Joins the parts in the order given, so an expected record reads as the open, then the misses,
// then the ending. For a search with no listener that is 2 + 20 + 1 = 23 lines.
Lines concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Answers a listener probe with the flag set and ERR: a last try in error
// must count as no listener, whatever the flag says.
class ErrWithListenerDriver : public RecordingDriver {
 public:
  IbStatus ibln(std::int16_t ud, std::int16_t pad, std::int16_t sad,
                std::int16_t& listener) override {
    // The base is called first so that the probe still lands in the record; the flag and the
    // status it gave are then replaced.
    RecordingDriver::ibln(ud, pad, sad, listener);
    listener = 1;
    return sta::ERR;
  }
};

// Refuses an address with -1 but no ERR, as some linux-gpib versions do.
class QuietRefusalDriver : public RecordingDriver {
 public:
  IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                 std::int16_t eot, std::int16_t eos, std::int16_t& handle) override {
    // Recorded by the base as usual; the handle and status it gave are then overwritten, so the
    // connection has nothing but the -1 to tell it of the refusal.
    RecordingDriver::ibdev(board, pad, sad, tmo, eot, eos, handle);
    handle = -1;
    return sta::CMPL;
  }
};

// One call of OpenDevice on a fresh driver: what is set up beforehand, the arguments, and the
// complete record, outcome and handle state expected afterwards.
struct OpenCase {
  const char* name;
  // May be null, which leaves the driver as it was built; the test checks this before calling it.
  std::function<void(RecordingDriver&)> arrange;
  std::int16_t board;
  std::int16_t address;
  // The full record in order, not a subset: a missing, extra or swapped call fails the case, and
  // so does a pause in the wrong place.
  Lines calls;
  OpenOutcome outcome;
  bool open;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenDevice : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenDevice, MakesTheseCallsAndEndsSo) {
  const OpenCase& c = GetParam();
  RecordingDriver driver;
  // Given the driver, the sleeper writes its pauses into the same record as the driver calls, so
  // the order of probes and pauses can be compared.
  FakeSleeper sleeper(&driver);
  if (c.arrange) c.arrange(driver);
  Connection link(driver, sleeper);

  EXPECT_EQ(link.OpenDevice(c.board, c.address), c.outcome);

  EXPECT_EQ(driver.calls(), c.calls);
  // A handle of 0 stands for no device, so the connection must never keep a refused or closed
  // handle here.
  EXPECT_EQ(link.hDevice() != 0, c.open);
  if (c.open) {
    EXPECT_TRUE(driver.isOpen(link.hDevice()));
  } else {
    EXPECT_EQ(link.hDevice(), 0);
    // Matters most when ibdev succeeded and the probe then found nobody: by then the driver has
    // given out a handle, and the connection must take it offline before it reports NoListener.
    EXPECT_EQ(driver.openHandleCount(), 0u) << "a handle of a failed open was left open";
  }
}

// One unsuccessful try: the probe, then the pause. The pause follows the tenth miss too, so a
// search that finds nothing records ten of both.
const Lines kProbeMiss = {"ibln(0,7,0)", "Sleep(20)"};

// The 7 in the ibconfig lines is not the device address: it stays 7 in the cases for addresses -1
// and 31. The third argument of addListener is the number of probes that miss first: with 2 the
// third try finds the listener, with 9 the tenth, and with 10 the search has already ended and
// ibonl follows.
INSTANTIATE_TEST_SUITE_P(
    Connection, OpenDevice,
    ::testing::Values(
        OpenCase{"ListenerAtFirstTry",
                 [](RecordingDriver& d) { d.addListener(0, 7); },
                 0,
                 7,
                 {"ibconfig(0,7,0)", kOpen07, "ibln(0,7,0)"},
                 OpenOutcome::Opened,
                 true},
        OpenCase{"AddressMinus1Refused",
                 [](RecordingDriver& d) { d.addListener(0, 7); },
                 0,
                 -1,
                 {"ibconfig(0,7,0)", "ibdev(0,-1,0,11,1,0x140A)"},
                 OpenOutcome::Refused,
                 false},
        // No device address: refused before the driver's open, on which
        // linux-gpib's library crashes.
        OpenCase{"Address31RefusedBeforeTheDriver",
                 [](RecordingDriver& d) { d.addListener(0, 31); },
                 0,
                 31,
                 {"ibconfig(0,7,0)"},
                 OpenOutcome::Refused,
                 false},
        OpenCase{"MissingBoard",
                 [](RecordingDriver& d) { d.addListener(1, 7); },
                 1,
                 7,
                 {"ibconfig(1,7,0)", "ibdev(1,7,0,11,1,0x140A)"},
                 OpenOutcome::Refused,
                 false},
        OpenCase{"NoListenerTenTriesTenPauses", nullptr, 0, 7,
                 concat({{"ibconfig(0,7,0)", kOpen07}, repeat(kProbeMiss, 10), {"ibonl(32,0)"}}),
                 OpenOutcome::NoListener, false},
        OpenCase{"ListenerAtThirdTry", [](RecordingDriver& d) { d.addListener(0, 7, 2); }, 0, 7,
                 concat({{"ibconfig(0,7,0)", kOpen07}, repeat(kProbeMiss, 2), {"ibln(0,7,0)"}}),
                 OpenOutcome::Opened, true},
        OpenCase{"ListenerAtTenthTry", [](RecordingDriver& d) { d.addListener(0, 7, 9); }, 0, 7,
                 concat({{"ibconfig(0,7,0)", kOpen07}, repeat(kProbeMiss, 9), {"ibln(0,7,0)"}}),
                 OpenOutcome::Opened, true},
        OpenCase{"ListenerAtEleventhTryIsTooLate",
                 [](RecordingDriver& d) { d.addListener(0, 7, 10); }, 0, 7,
                 concat({{"ibconfig(0,7,0)", kOpen07}, repeat(kProbeMiss, 10), {"ibonl(32,0)"}}),
                 OpenOutcome::NoListener, false},
        OpenCase{"ProbeErrorsDoNotEndTheLoop",
                 [](RecordingDriver& d) {
                   // The listener is there from the start, so the two misses come from the
                   // failures set below and from nothing else.
                   d.addListener(0, 7);
                   // Calls are counted from 1. Tries 1 and 2 end in ERR and are treated like a
                   // miss, pause included; try 3 is answered normally and opens the device.
                   d.failNth("ibln", 1, sta::ERR, err::ENOL);
                   d.failNth("ibln", 2, sta::ERR, err::ENOL);
                 },
                 0, 7,
                 concat({{"ibconfig(0,7,0)", kOpen07}, repeat(kProbeMiss, 2), {"ibln(0,7,0)"}}),
                 OpenOutcome::Opened, true},
        OpenCase{"ProbeErrorOnEveryTry",
                 [](RecordingDriver& d) {
                   d.addListener(0, 7);
                   // Just the probe fails; ibdev still hands out handle 32. That is why the
                   // expected record ends with ibonl(32,0), the same as when no listener exists.
                   d.failEvery("ibln", sta::ERR, err::ENOL);
                 },
                 0, 7,
                 concat({{"ibconfig(0,7,0)", kOpen07}, repeat(kProbeMiss, 10), {"ibonl(32,0)"}}),
                 OpenOutcome::NoListener, false},
        OpenCase{"ConfigFailureIsNotLookedAt",
                 [](RecordingDriver& d) {
                   d.addListener(0, 7);
                   // The open goes on to ibdev and the probe as if ibconfig had succeeded, and the
                   // outcome is still Opened.
                   d.failNext("ibconfig", sta::ERR, err::ECIC);
                 },
                 0,
                 7,
                 {"ibconfig(0,7,0)", kOpen07, "ibln(0,7,0)"},
                 OpenOutcome::Opened,
                 true}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

// The set flag ends the search at the first try, so the record holds one probe and no pause. The
// status of that last probe then decides: ERR means NoListener, and the handle is taken offline.
// In ProbeErrorsDoNotEndTheLoop the probes in error are followed by further tries instead.
TEST(Connection, ProbeInErrorWithTheFlagSetFindsNoDevice) {
  ErrWithListenerDriver driver;
  FakeSleeper sleeper(&driver);
  Connection link(driver, sleeper);
  EXPECT_EQ(link.OpenDevice(0, 7), OpenOutcome::NoListener);
  EXPECT_EQ(driver.calls(), (Lines{"ibconfig(0,7,0)", kOpen07, "ibln(0,7,0)", "ibonl(32,0)"}));
  EXPECT_EQ(link.hDevice(), 0);
}

// Neither a probe nor ibonl may follow, since -1 is no handle to use or close. The connection must
// report 0 and not keep the -1, because 0 is its mark for no device.
TEST(Connection, HandleMinus1WithoutErrIsARefusal) {
  QuietRefusalDriver driver;
  FakeSleeper sleeper(&driver);
  Connection link(driver, sleeper);
  EXPECT_EQ(link.OpenDevice(0, 7), OpenOutcome::Refused);
  EXPECT_EQ(driver.calls(), (Lines{"ibconfig(0,7,0)", kOpen07}));
  EXPECT_EQ(link.hDevice(), 0);
}

// A connection to a controller at board 0, address 7, with the record
// cleared after the open.
class OpenLink : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.addListener(0, 7);
    link.OpenDevice(0, 7);
    // The expected records of the tests below name handle 32 in their text. A fatal failure here
    // keeps the test body from running on a link that is not open.
    ASSERT_EQ(link.hDevice(), 32);
    driver.clearCalls();
  }

  // The order of these members matters: sleeper and link are built from driver, and since members
  // are destroyed in reverse, driver outlives both.
  RecordingDriver driver;
  FakeSleeper sleeper{&driver};
  Connection link{driver, sleeper};
};

// The old handle goes offline before anything is done for the new address. When the new open is
// refused, the link ends with no device; it does not fall back to handle 32.
TEST_F(OpenLink, ReopenClosesTheOpenDeviceFirstEvenWhenTheNewOpenFails) {
  link.OpenDevice(0, -1);
  EXPECT_EQ(driver.calls(), (Lines{"ibonl(32,0)", "ibconfig(0,7,0)", "ibdev(0,-1,0,11,1,0x140A)"}));
  EXPECT_EQ(link.hDevice(), 0);
  EXPECT_FALSE(driver.isOpen(32));
}

TEST_F(OpenLink, ReopenElsewhereGetsANewHandle) {
  // Board 1 has to be added first: without it the open is refused, as the MissingBoard case shows.
  driver.addBoard(1);
  driver.addListener(1, 3);
  link.OpenDevice(1, 3);
  EXPECT_EQ(driver.calls(),
            (Lines{"ibonl(32,0)", "ibconfig(1,7,0)", "ibdev(1,3,0,11,1,0x140A)", "ibln(1,3,0)"}));
  // The driver gives a fresh number rather than 32 again, so a link that kept its old handle would
  // be noticed.
  EXPECT_EQ(link.hDevice(), 33);
}

// The first close sets the handle to 0, and the second finds no device and makes no call. A second
// ibonl would act on a handle already given up.
TEST_F(OpenLink, CloseTakesTheDeviceOfflineOnce) {
  link.CloseDevice();
  link.CloseDevice();
  EXPECT_EQ(driver.calls(), Lines{"ibonl(32,0)"});
  EXPECT_EQ(link.hDevice(), 0);
}

// The handle is dropped whatever ibonl answers, so a failed close cannot leave later calls using
// the old device.
TEST_F(OpenLink, CloseSetsNoHandleEvenWhenOfflineFails) {
  driver.failNext("ibonl", sta::ERR, err::EDVR);
  link.CloseDevice();
  EXPECT_EQ(link.hDevice(), 0);
}

struct SendCase {
  const char* name;
  std::string command;
  // The record shows control characters as escapes, so the carriage return and line feed appear as
  // backslash sequences and need doubled backslashes in this source.
  const char* call;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

// Takes its set-up from OpenLink, so handle 32 is open and the record is clear before each case.
class SendCommand : public OpenLink, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendCommand, WritesTheLineWithCrLf) {
  EXPECT_TRUE(link.SendCommand(GetParam().command));
  EXPECT_EQ(driver.calls(), Lines{GetParam().call});
}

// The commands go out byte for byte with just the line ending added: the blank in "X1L 100" is
// neither removed nor refused.
INSTANTIATE_TEST_SUITE_P(
    Connection, SendCommand,
    ::testing::Values(SendCase{"AxisSelect", "X1", "ibwrt(32,\"X1\\r\\n\")"},
                      SendCase{"EmptyIsCrLfAlone", "", "ibwrt(32,\"\\r\\n\")"},
                      SendCase{"Move", "X1L100R200F1000P9999999UG",
                               "ibwrt(32,\"X1L100R200F1000P9999999UG\\r\\n\")"},
                      SendCase{"OperatorBlankKept", "X1L 100", "ibwrt(32,\"X1L 100\\r\\n\")"}),
    [](const ::testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

TEST_F(OpenLink, SendCommandReportsAFailedWriteAndKeepsTheDevice) {
  // The failure applies to the next write alone, so the second SendCommand below shows that the
  // same handle is still usable without a new open.
  driver.failNext("ibwrt", sta::ERR | sta::TIMO, err::EABO);
  EXPECT_FALSE(link.SendCommand("E"));
  EXPECT_EQ(link.hDevice(), 32);
  EXPECT_TRUE(link.SendCommand("E"));
}

TEST(Connection, WithoutADeviceNothingReachesTheDriver) {
  RecordingDriver driver;
  FakeSleeper sleeper(&driver);
  Connection link(driver, sleeper);
  // A reply is waiting, so ReceiveString below fails for want of a device and not for want of
  // data.
  driver.queueReply("1000\r\n");
  std::string reply = "as set";
  std::int16_t words[3] = {1, 2, 3};

  EXPECT_FALSE(link.SendCommand("E"));
  EXPECT_FALSE(link.ReceiveString(reply));
  EXPECT_FALSE(link.ReceiveWords(words, 4));
  link.ClearSrq();
  link.CloseDevice();

  EXPECT_TRUE(driver.calls().empty());
  // A failed receive leaves the caller's variables as they were, both the string here and the
  // words below.
  EXPECT_EQ(reply, "as set");
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[1], 2);
  EXPECT_EQ(words[2], 3);
}

TEST_F(OpenLink, ReceiveStringIsTheReplyThenSpacesTo256) {
  driver.queueReply("12345678\r\n");
  std::string reply;
  ASSERT_TRUE(link.ReceiveString(reply));
  EXPECT_EQ(driver.calls(), Lines{"ibrd(32,256)"});
  // The reply has 8 digits, CR and LF, 10 bytes in all, and 246 spaces bring it to 256. The line
  // ending is kept in the result.
  EXPECT_EQ(reply, "12345678\r\n" + std::string(246, ' '));
}

// The first reply is 13 bytes and the second 3. Were the buffer not filled with spaces before the
// second read, bytes 4 to 13 of the first would still show behind "5\r\n".
TEST_F(OpenLink, ReceiveStringShowsNothingOfAnEarlierLongerReply) {
  driver.queueReply("-1234567890\r\n");
  driver.queueReply("5\r\n");
  std::string reply;
  ASSERT_TRUE(link.ReceiveString(reply));
  ASSERT_TRUE(link.ReceiveString(reply));
  EXPECT_EQ(reply, "5\r\n" + std::string(253, ' '));
}

// A reply longer than the buffer: its first 256 bytes are the reply, the
// rest is read to its end (line feed or END) and dropped, so that it cannot
// be taken for the next reply; but never more than kMostDroppedBytes of it.
struct LongReplyCase {
  const char* name;
  std::string bytes;
  // Whether END comes with the last byte. When it does not, a line feed is what finishes the
  // reply.
  bool eoi;
  Lines calls;
  std::size_t left;  // bytes still queued afterwards
};

void PrintTo(const LongReplyCase& c, std::ostream* os) { *os << c.name; }

class LongReply : public OpenLink, public ::testing::WithParamInterface<LongReplyCase> {};

TEST_P(LongReply, IsReadToItsEndAndDropped) {
  const LongReplyCase& c = GetParam();
  driver.queueReply(c.bytes, c.eoi);
  // A second reply waits behind the long one. It must still be there in full afterwards, which is
  // the 3 added to the pending count below; a drop that read too far would eat into it.
  driver.queueReply("5\r\n");
  std::string reply;
  ASSERT_TRUE(link.ReceiveString(reply));
  // Replies shorter than 256 bytes would be filled up with spaces; at 256 or more the filling is
  // empty, and the min keeps the unsigned subtraction from wrapping round.
  EXPECT_EQ(reply, c.bytes.substr(0, 256) +
                       std::string(256 - std::min<std::size_t>(256, c.bytes.size()), ' '));
  EXPECT_EQ(driver.calls(), c.calls);
  EXPECT_EQ(driver.pendingReplyBytes(), c.left + 3);
}

const std::string kRead = "ibrd(32,256)";
const std::string kDrop = "ibrd(32,4096)";

// ReadThenDrops(3) is the 256-byte read followed by three drop reads; ReadThenDrops(0) is the read
// alone.
Lines ReadThenDrops(std::size_t drops) {
  Lines lines{kRead};
  lines.insert(lines.end(), drops, kDrop);
  return lines;
}

// The 10242 bytes of the second case leave 9986 after the first read; two drops take 8192 and a
// third the last 1794. The endless case expects a number of drops found by whole division and a
// rest found by subtracting the full bound, and the two agree as long as kMostDroppedBytes is a
// multiple of kDropReadSize.
INSTANTIATE_TEST_SUITE_P(
    Connection, LongReply,
    ::testing::Values(LongReplyCase{"ThreeHundredBytes", std::string(300, '7') + "\r\n", false,
                                    ReadThenDrops(1), 0},
                      LongReplyCase{"TenKilobytesWithEoi", std::string(10240, '7') + "\r\n", true,
                                    ReadThenDrops(3), 0},
                      // The line feed ends the reply as the 256th byte: nothing to drop.
                      LongReplyCase{
                          "LineFeedLast", std::string(254, '7') + "\r\n", false, {kRead}, 0},
                      // END with the 256th byte ends it too.
                      LongReplyCase{"EoiLast", std::string(256, '7'), true, {kRead}, 0},
                      // A talker that never ends its line: dropped up to the bound, the
                      // rest left.
                      LongReplyCase{"EndlessTalker", std::string(100000, '7'), true,
                                    ReadThenDrops(kMostDroppedBytes / kDropReadSize),
                                    100000 - 256 - kMostDroppedBytes}),
    [](const ::testing::TestParamInfo<LongReplyCase>& i) { return std::string(i.param.name); });

TEST_F(OpenLink, LongReplyWhoseTailNeverComesIsStillTheReply) {
  // The talker falls silent in the middle: the drop's read times out, and
  // the reply read so far stands.
  driver.queueReply(std::string(300, '7'), false);
  std::string reply;
  // The first read fills all 256 bytes, which settles the result. The drop then takes the other 44
  // and times out, and that failure is not passed on to the caller.
  ASSERT_TRUE(link.ReceiveString(reply));
  EXPECT_EQ(reply, std::string(256, '7'));
  EXPECT_EQ(driver.calls(), (Lines{kRead, kDrop}));
  EXPECT_EQ(driver.pendingReplyBytes(), 0u);
}

TEST_F(OpenLink, ReceiveStringKeepsNulAndNonAsciiBytes) {
  // The length is given because the NUL in the literal would otherwise end the string after "1".
  // With 5 bytes kept, 251 spaces follow.
  const std::string bytes("1\0\xFF\r\n", 5);
  driver.queueReply(bytes);
  std::string reply;
  ASSERT_TRUE(link.ReceiveString(reply));
  EXPECT_EQ(reply, bytes + std::string(251, ' '));
}

// Two kinds of silence: nothing queued at all, and two bytes with neither line feed nor END. The
// partial "12" is not handed out, unlike a reply that had already filled the buffer before the
// talker fell silent.
TEST_F(OpenLink, ReceiveStringAfterATimeOutLeavesTheReplyAlone) {
  std::string reply = "as set";
  EXPECT_FALSE(link.ReceiveString(reply));
  EXPECT_EQ(reply, "as set");
  driver.queueReply("12", false);  // part of a line, then silence
  EXPECT_FALSE(link.ReceiveString(reply));
  EXPECT_EQ(reply, "as set");
  EXPECT_EQ(link.hDevice(), 32) << "an I/O error does not close the connection";
}

}  // namespace
}  // namespace kerrow::link
