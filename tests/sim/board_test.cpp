// The simulated board as a driver: what it refuses, how reads end and time
// out, the request line and serial polls, and the fault knobs.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "bus_fixture.h"
#include "sim/real_time_board.h"

namespace kerrow::sim::testing {
namespace {

using Board = Bus;

constexpr std::int16_t IbcTMO = 3;
constexpr std::int16_t IbcEOT = 4;

// --------------------------------------------------------------------- opens

struct OpenCase {
  std::int16_t board;
  std::int16_t pad;
  std::int16_t sad;
  std::int16_t tmo;
  int iberr;
};

class RefusedOpens : public Board, public ::testing::WithParamInterface<OpenCase> {};

// A refused open overwrites the caller's handle with -1. That differs from a failed probe, read or
// poll, which leaves the caller's variable as it was.
TEST_P(RefusedOpens, GiveMinusOneAndErr) {
  const auto& c = GetParam();
  std::int16_t h = 1234;
  const IbStatus s = board.ibdev(c.board, c.pad, c.sad, c.tmo, 1, kPanelEos, h);
  EXPECT_TRUE(hasError(s));
  EXPECT_EQ(h, -1);
  EXPECT_EQ(board.iberr(), c.iberr);
  EXPECT_EQ(board.openDeviceCount(), 1u);  // the fixture's own
}

// Each row spoils one argument of an open that would work: board 0, address 7, no secondary,
// time-out 11. The bad values lie just outside what is valid: primary addresses run from 0 to 30,
// secondary ones from 0x60 to 0x7E, and time-out codes from 0 to 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOpens,
    ::testing::Values(OpenCase{1, 7, 0, 11, err::EDVR}, OpenCase{5, 7, 0, 11, err::EDVR},
                      OpenCase{-1, 7, 0, 11, err::EDVR}, OpenCase{0, -1, 0, 11, err::EARG},
                      OpenCase{0, 31, 0, 11, err::EARG}, OpenCase{0, 7, 0x5F, 11, err::EARG},
                      OpenCase{0, 7, 0x7F, 11, err::EARG}, OpenCase{0, 7, 0, 18, err::EARG},
                      OpenCase{0, 7, 0, -1, err::EARG}));

// Opening does not look for an instrument, so every address from 0 to 30 gives a handle. Only ibln
// tells whether somebody is there.
TEST_F(Board, OpensAnyValidAddressButOnlySevenListens) {
  for (std::int16_t pad = 0; pad <= 30; ++pad) {
    std::int16_t h = -1;
    ASSERT_FALSE(hasError(board.ibdev(0, pad, 0, 11, 1, kPanelEos, h))) << pad;
    // Device handles start at 16 because the descriptors from 0 to 15 stand for boards.
    EXPECT_GE(h, 16);
    std::int16_t listener = -1;
    EXPECT_FALSE(hasError(board.ibln(0, pad, 0, listener)));
    EXPECT_EQ(listener != 0, pad == 7) << pad;
    // Released in each round, so that the 31 opens do not pile up.
    EXPECT_FALSE(hasError(board.ibonl(h, 0)));
  }
}

TEST_F(Board, ListenerProbe) {
  std::int16_t listener = 0;
  EXPECT_FALSE(hasError(board.ibln(0, 7, -1, listener)));  // ALL_SAD
  EXPECT_NE(listener, 0);
  EXPECT_FALSE(hasError(board.ibln(0, 7, 0x60, listener)));  // it has no secondary address
  EXPECT_EQ(listener, 0);
  EXPECT_FALSE(hasError(board.ibln(handle, 7, 0, listener)));  // a device stands for its board
  EXPECT_NE(listener, 0);

  // A number no successful probe above has to give; it must survive the three failures that
  // follow.
  listener = 55;
  EXPECT_TRUE(hasError(board.ibln(0, 31, 0, listener)));
  EXPECT_EQ(board.iberr(), err::EARG);
  EXPECT_TRUE(hasError(board.ibln(0, -1, 0, listener)));
  EXPECT_TRUE(hasError(board.ibln(1, 7, 0, listener)));
  // A missing board is ENEB here, while ibdev reports it as EDVR.
  EXPECT_EQ(board.iberr(), err::ENEB);
  EXPECT_EQ(listener, 55) << "a failed probe writes no flag";
}

TEST_F(Board, HandlesStartAt16AndAreReused) {
  EXPECT_EQ(handle, 16);
  std::int16_t second = 0;
  ASSERT_FALSE(hasError(board.ibdev(0, 7, 0, 11, 1, kPanelEos, second)));
  EXPECT_EQ(second, 17);
  ASSERT_FALSE(hasError(board.ibonl(handle, 0)));
  std::int16_t third = 0;
  ASSERT_FALSE(hasError(board.ibdev(0, 7, 0, 11, 1, kPanelEos, third)));
  // The lowest free handle is given out again: 16 has just been released and 17 is still open. A
  // caller that keeps an old handle may therefore reach another device with it.
  EXPECT_EQ(third, 16);
}

// ----------------------------------------------------------- handle not open

class ClosedHandle : public Board, public ::testing::WithParamInterface<std::int16_t> {};

// Goes through the device calls with a descriptor that has nothing open behind it. Each must fail,
// and the read and the poll must leave the caller's bytes untouched.
TEST_P(ClosedHandle, EveryDeviceCallFails) {
  const std::int16_t ud = GetParam() == 0 ? handle : GetParam();
  if (ud == handle) {
    ASSERT_FALSE(hasError(board.ibonl(handle, 0)));
  }
  // Descriptors 1 to 15 name boards that do not exist, which gives ENEB. Everything else here,
  // negative numbers and the handle just released included, is simply not a handle and gives EHDL.
  const int expected = (ud >= 1 && ud <= 15) ? err::ENEB : err::EHDL;

  const std::uint8_t line[] = {'E', '\r', '\n'};
  EXPECT_TRUE(hasError(board.ibwrt(ud, line, 3)));
  EXPECT_EQ(board.iberr(), expected);
  std::uint8_t storage[4] = {1, 2, 3, 4};
  EXPECT_TRUE(hasError(board.ibrd(ud, storage, 4)));
  EXPECT_EQ(board.iberr(), expected);
  EXPECT_EQ(storage[0], 1);
  std::uint8_t byte = 0x99;
  EXPECT_TRUE(hasError(board.ibrsp(ud, byte)));
  EXPECT_EQ(board.iberr(), expected);
  EXPECT_EQ(byte, 0x99);
  EXPECT_TRUE(hasError(board.ibonl(ud, 0)));
  EXPECT_TRUE(hasError(board.ibconfig(ud, IbcTMO, 11)));
  // A wait with an empty mask has nothing to wait for, yet the descriptor is still checked.
  EXPECT_TRUE(hasError(board.ibwait(ud, 0)));
  EXPECT_EQ(board.iberr(), expected);
}

// 0 stands for "the fixture's handle, after ibonl released it".
INSTANTIATE_TEST_SUITE_P(Handles, ClosedHandle,
                         ::testing::Values(std::int16_t{0}, std::int16_t{17}, std::int16_t{4095},
                                           std::int16_t{-1}, std::int16_t{1}, std::int16_t{15},
                                           std::int16_t{32767}));

// Descriptor 0 is valid, so writing to it or polling it is a wrong argument, EARG, and not a bad
// handle. Taking it online is allowed.
TEST_F(Board, TheBoardDescriptorIsNoDevice) {
  const std::uint8_t line[] = {'E', '\r', '\n'};
  EXPECT_TRUE(hasError(board.ibwrt(0, line, 3)));
  EXPECT_EQ(board.iberr(), err::EARG);
  std::uint8_t byte = 0;
  EXPECT_TRUE(hasError(board.ibrsp(0, byte)));
  EXPECT_EQ(board.iberr(), err::EARG);
  EXPECT_FALSE(hasError(board.ibonl(0, 1)));
}

TEST_F(Board, OfflineReleasesTheHandle) {
  EXPECT_EQ(board.openDeviceCount(), 1u);
  EXPECT_FALSE(hasError(board.ibonl(handle, 0)));
  EXPECT_EQ(board.openDeviceCount(), 0u);
  // The handle is gone after the first call, so a second release is an error and not a silent
  // success.
  EXPECT_TRUE(hasError(board.ibonl(handle, 0)));
  EXPECT_EQ(board.iberr(), err::EHDL);
}

// ------------------------------------------------------------------ time-outs

struct TimeoutCase {
  std::int16_t tmo;
  double seconds;
};

class ReadTimeouts : public Board, public ::testing::WithParamInterface<TimeoutCase> {};

// The wait itself moves the fixture's clock on, so the time-out can be checked for equality and
// the 1000-second row does not take that long to run. The read ends with both ERR and TIMO, counts
// no bytes and leaves the buffer alone.
TEST_P(ReadTimeouts, ANothingToAnswerReadFailsAfterTheDevicesTimeout) {
  ASSERT_FALSE(hasError(board.ibconfig(handle, IbcTMO, GetParam().tmo)));
  std::uint8_t storage[4] = {1, 2, 3, 4};
  const auto t0 = clock.now();
  const IbStatus s = board.ibrd(handle, storage, 4);
  EXPECT_EQ(clock.now() - t0, Seconds(GetParam().seconds));
  EXPECT_TRUE(hasError(s));
  EXPECT_TRUE(s & sta::TIMO);
  EXPECT_EQ(board.iberr(), err::EABO);
  EXPECT_EQ(board.ibcnt(), 0);
  EXPECT_EQ(storage[0], 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, ReadTimeouts,
                         ::testing::Values(TimeoutCase{11, 1.0}, TimeoutCase{9, 0.1},
                                           TimeoutCase{12, 3.0}, TimeoutCase{1, 0.00001},
                                           TimeoutCase{17, 1000.0},
                                           // TNONE: nothing would ever come, so at once
                                           TimeoutCase{0, 0.0}));

TEST_F(Board, ThePanelsReadTimesOutAfterExactlyOneSecond) {
  std::uint8_t storage[256];
  const auto t0 = clock.now();
  EXPECT_TRUE(hasError(board.ibrd(handle, storage, 256)));
  EXPECT_EQ(clock.now() - t0, std::chrono::seconds(1));
}

// The read finds no answer and gives up after the device's one second. At 1000 pulses per second
// and with no ramp, the stage has gone 1000 pulses by then, which shows that motion goes on while
// a call waits.
TEST_F(Board, TimeSpentWaitingMovesTheStage) {
  ASSERT_FALSE(hasError(send("X1L100R0F1000P9999999UG")));
  std::uint8_t storage[8];
  EXPECT_TRUE(hasError(board.ibrd(handle, storage, 8)));
  EXPECT_EQ(positionReply(), "1000\r\n");
}

TEST_F(Board, OfflineOnePutsTheOpenSettingsBack) {
  // Code 9 is 0.1 s. The read below taking a full second shows that ibonl has put back code 11
  // from the open.
  ASSERT_FALSE(hasError(board.ibconfig(handle, IbcTMO, 9)));
  ASSERT_FALSE(hasError(board.ibonl(handle, 1)));
  std::uint8_t storage[4];
  const auto t0 = clock.now();
  EXPECT_TRUE(hasError(board.ibrd(handle, storage, 4)));
  EXPECT_EQ(clock.now() - t0, std::chrono::seconds(1));
}

TEST_F(Board, UnknownOptionsAndValues) {
  EXPECT_TRUE(hasError(board.ibconfig(0, 0x25, 0)));  // NI's IbcEOS: no option here
  EXPECT_EQ(board.iberr(), err::EARG);
  EXPECT_TRUE(hasError(board.ibconfig(handle, IbcTMO, 18)));
  EXPECT_EQ(board.iberr(), err::EARG);
  // The option and the value are good, as the last call shows on board 0, so the failure is due to
  // the missing board alone.
  EXPECT_TRUE(hasError(board.ibconfig(1, kerrow::link::IbcAUTOPOLL, 0)));
  EXPECT_EQ(board.iberr(), err::ENEB);
  EXPECT_FALSE(hasError(board.ibconfig(0, kerrow::link::IbcAUTOPOLL, 0)));
}

TEST_F(Board, BadCountsAndBuffers) {
  EXPECT_TRUE(hasError(board.ibwrt(handle, nullptr, 3)));
  EXPECT_EQ(board.iberr(), err::EARG);
  std::uint8_t storage[4];
  EXPECT_TRUE(hasError(board.ibrd(handle, storage, -1)));
  EXPECT_TRUE(hasError(board.ibrd(handle, nullptr, 4)));
  // A null buffer is refused only when there are bytes to move; with a count of 0 the call
  // succeeds and leaves ibcnt at 0.
  EXPECT_FALSE(hasError(board.ibwrt(handle, nullptr, 0)));
  EXPECT_FALSE(hasError(board.ibrd(handle, storage, 0)));
  EXPECT_EQ(board.ibcnt(), 0);
}

// -------------------------------------------------------------- end of reads

TEST_F(Board, EoiGoesWithTheLastByteOfAWrite) {
  ASSERT_FALSE(hasError(send("X1")));
  EXPECT_TRUE(board.lastWriteEndedWithEoi());
  // Two characters and the CR LF that send() puts after them.
  EXPECT_EQ(board.ibcnt(), 4);
  std::int16_t quiet = 0;
  // The fifth argument is 0 here, so this device opens without EOI on its last byte.
  ASSERT_FALSE(hasError(board.ibdev(0, 7, 0, 11, 0, kPanelEos, quiet)));
  const std::uint8_t line[] = {'X', '1', '\r', '\n'};
  ASSERT_FALSE(hasError(board.ibwrt(quiet, line, 4)));
  EXPECT_FALSE(board.lastWriteEndedWithEoi());
  ASSERT_FALSE(hasError(board.ibconfig(quiet, IbcEOT, 1)));
  ASSERT_FALSE(hasError(board.ibwrt(quiet, line, 4)));
  EXPECT_TRUE(board.lastWriteEndedWithEoi());
  // The setting belongs to the handle: the other device has just had EOI switched on, and this one
  // now goes without.
  ASSERT_FALSE(hasError(board.ibconfig(handle, IbcEOT, 0)));
  ASSERT_FALSE(hasError(send("X1")));
  EXPECT_FALSE(board.lastWriteEndedWithEoi());
}

TEST_F(Board, AReadEndsAtTheLineFeedWithEnd) {
  ASSERT_FALSE(hasError(send("X1SL-1000")));
  ASSERT_FALSE(hasError(send("?X1")));
  std::uint8_t storage[256];
  // Blanks make the end of the data visible: the eighth byte must still be one after a seven-byte
  // reply.
  std::fill(std::begin(storage), std::end(storage), ' ');
  const IbStatus s = board.ibrd(handle, storage, 256);
  EXPECT_FALSE(hasError(s));
  EXPECT_TRUE(s & sta::END);
  EXPECT_EQ(board.ibcnt(), 7);
  EXPECT_EQ(std::string(storage, storage + 8), "-1000\r\n ");
}

struct EosCase {
  std::int16_t eos;
  // Each string is one ibrd, in order. A read that stops early leaves the rest for the next, so
  // the strings together make up the whole reply.
  std::vector<std::string> reads;  // what each read of 256 gets
};

class EndOfString : public Board, public ::testing::WithParamInterface<EosCase> {};

// END is expected on every read, because it is set both when the end-of-string byte ends the read
// and when EOI does. In the row 0x140D the first read ends at CR and the second, with the line
// feed, at the end of the reply.
TEST_P(EndOfString, EndsReadsWhereTheModeSays) {
  std::int16_t h = 0;
  ASSERT_FALSE(hasError(board.ibdev(0, 7, 0, 11, 1, GetParam().eos, h)));
  const std::uint8_t query[] = {'?', 'X', '1', '\r', '\n'};
  ASSERT_FALSE(hasError(board.ibwrt(h, query, 5)));
  for (const auto& expected : GetParam().reads) {
    std::uint8_t storage[256];
    const IbStatus s = board.ibrd(h, storage, 256);
    ASSERT_FALSE(hasError(s));
    EXPECT_TRUE(s & sta::END);
    EXPECT_EQ(std::string(storage, storage + board.ibcnt()), expected);
  }
}

// The low byte is the character, 0x0400 makes reads stop at it, and 0x1000 compares all eight
// bits. In 0x048D the last is clear, so 0x8D is compared as 0x0D and the read stops after CR.
INSTANTIATE_TEST_SUITE_P(Modes, EndOfString,
                         ::testing::Values(EosCase{0x140A, {"0\r\n"}},
                                           // CR as the end-of-string byte: the read stops after it
                                           EosCase{0x140D, {"0\r", "\n"}},
                                           // 7-bit compare: 0x8D matches CR
                                           EosCase{0x048D, {"0\r", "\n"}},
                                           // 8-bit compare: 0x8D does not
                                           EosCase{0x148D, {"0\r\n"}},
                                           // without REOS only EOI ends the read
                                           EosCase{0x100D, {"0\r\n"}}));

// The count is used up before the CR LF of the reply, so the read succeeds but END stays clear.
// That is how a caller can tell a full buffer from a finished reply.
TEST_F(Board, AReadEndsAtTheCountWithoutEnd) {
  ASSERT_FALSE(hasError(send("?X1")));
  std::uint8_t storage[1];
  const IbStatus s = board.ibrd(handle, storage, 1);
  EXPECT_FALSE(hasError(s));
  EXPECT_FALSE(s & sta::END);
  EXPECT_EQ(storage[0], '0');
}

// ----------------------------------------------------- service request line

TEST_F(Board, SrqiOnlyWhileTheRequestLineIsAsserted) {
  EXPECT_FALSE(srqi());
  // 100 pulses at 1000 per second without a ramp take 0.1 s. The line is looked at after 0.05 s,
  // with the move still running, and after 0.11 s, when it has ended.
  ASSERT_FALSE(hasError(send("X1L100R0F1000P100UG")));
  advance(0.05);
  EXPECT_FALSE(srqi());
  advance(0.06);
  // An empty mask returns at once with the present status, so this is a look at the line and not a
  // wait.
  const IbStatus s = board.ibwait(0, 0);
  EXPECT_TRUE(s & sta::SRQI);
  EXPECT_TRUE(s & sta::CIC);
  EXPECT_FALSE(hasError(s));
  EXPECT_TRUE(srqi()) << "the line stays asserted until the poll";
  EXPECT_EQ(poll(), 0x40);
  EXPECT_FALSE(srqi());
}

TEST_F(Board, APollWithdrawsTheRequest) {
  // A move of 0 pulses ends as it starts, which raises the request without moving the clock.
  ASSERT_FALSE(hasError(send("X1L100R0F1000P0UG")));
  EXPECT_TRUE(board.srqAsserted());
  // Not zero to begin with, so that the 0x00 below must have been written by the poll.
  std::uint8_t first = 0, second = 0xEE;
  EXPECT_FALSE(hasError(board.ibrsp(handle, first)));
  EXPECT_FALSE(hasError(board.ibrsp(handle, second)));
  EXPECT_EQ(first, 0x40);
  EXPECT_EQ(second, 0x00);
  EXPECT_FALSE(board.srqAsserted());
}

// The request is a single bit and not a queue: the first poll clears it for both moves. A caller
// cannot count finished moves by counting polls, and has to ask each axis for its status.
TEST_F(Board, TwoEndsBeforeAPollMakeOneRequest) {
  ASSERT_FALSE(hasError(send("X1L100R0F1000P0UG")));
  ASSERT_FALSE(hasError(send("Y1L100R0F1000P0UG")));
  EXPECT_EQ(poll(), 0x40);
  EXPECT_EQ(poll(), 0x00);
}

TEST_F(Board, WaitOnAMissingBoardFails) {
  EXPECT_TRUE(hasError(board.ibwait(1, 0)));
  EXPECT_EQ(board.iberr(), err::ENEB);
}

TEST_F(Board, WaitWithTimeoutReturnsWhenTheMoveEnds) {
  ASSERT_FALSE(hasError(send("X1L100R200F1000P1000UG")));
  const IbStatus s = board.ibwait(0, static_cast<std::int16_t>(sta::SRQI | sta::TIMO));
  EXPECT_TRUE(s & sta::SRQI);
  EXPECT_FALSE(s & sta::TIMO);
  // The expected time follows if the rate is read as milliseconds per 1000 pulses/s of speed
  // change. From 100 to 1000 at 200 takes 0.18 s and covers 99 pulses, and the same again to slow
  // down. The other 802 pulses at full speed take 0.802 s, so the sum is 0.36 + 0.802 = 1.162 s.
  EXPECT_NEAR(elapsed(), 1.162, 1e-5);
}

TEST_F(Board, WaitWithTimeoutGivesUpAfterTheBoardsTimeout) {
  // A wait on descriptor 0 uses the board's own time-out, code 12 or 3 seconds, and not the
  // device's one second. Running out of time is no error here: TIMO is set without ERR, whereas a
  // read that times out sets both.
  const IbStatus s = board.ibwait(0, static_cast<std::int16_t>(sta::SRQI | sta::TIMO));
  EXPECT_TRUE(s & sta::TIMO);
  EXPECT_FALSE(s & sta::SRQI);
  EXPECT_FALSE(hasError(s));
  EXPECT_EQ(clock.now(), std::chrono::seconds(3));
}

// Time that moves on by a fixed step at every reading, as real time moves on
// between any two readings: the end of a motion may fall between them.
class TickingClock final : public Clock {
 public:
  explicit TickingClock(Duration step) : step_(step) {}
  // The step is added before the value is returned, so no two readings are alike and even the
  // first is not zero.
  Duration now() const override { return now_ += step_; }
  void sleepFor(Duration d) override {
    // A negative or zero wait leaves the time alone, so the clock never runs backwards.
    if (d > Duration::zero()) now_ += d;
  }

 private:
  Duration step_;
  // Mutable because now() is const in the interface and yet moves the time on here.
  mutable Duration now_{0};
};

// A one-pulse move ends within microseconds, possibly while the wait works
// out when the next motion event is due. Swept over the clock's step, the end
// falls between every two readings of the clock once.
TEST(BoardOnRealTime, WaitReturnsWhenTheMoveEndsBetweenTwoReadingsOfTheClock) {
  const std::string line = "X1L9999R0F240000P1UG\r\n";
  // With TIMO in the mask, an end that is missed would show as a three-second wait. Without it,
  // the wait could find no motion left and fail as one that can never end, so both masks are
  // tried.
  for (const int mask : {sta::SRQI | sta::TIMO, int{sta::SRQI}}) {
    for (int step = 1; step <= 150; ++step) {
      SCOPED_TRACE("mask " + std::to_string(mask) + ", clock step " + std::to_string(step) + " us");
      TickingClock clock{Clock::Duration(step)};
      SimulatedBoard board{clock};
      // Automatic polling would take the request off the line, and the wait would not see SRQI.
      board.ibconfig(0, kerrow::link::IbcAUTOPOLL, 0);
      std::int16_t handle = 0;
      ASSERT_FALSE(hasError(board.ibdev(0, 7, 0, 11, 1, kPanelEos, handle)));
      ASSERT_FALSE(hasError(board.ibwrt(handle, reinterpret_cast<const std::uint8_t*>(line.data()),
                                        static_cast<std::int32_t>(line.size()))));
      const Clock::Duration sent = clock.now();
      const IbStatus s = board.ibwait(0, static_cast<std::int16_t>(mask));
      EXPECT_FALSE(hasError(s)) << "iberr " << board.iberr();
      EXPECT_TRUE(s & sta::SRQI);
      EXPECT_FALSE(s & sta::TIMO);
      // Not the board's 3-second time-out.
      EXPECT_LT((clock.now() - sent).count(), 100000) << "microseconds waited";
      // Stops at the first step that fails, as the remaining ones of the 300 runs would most
      // likely repeat the same message.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST_F(Board, WaitThatCouldNeverEndFailsInsteadOfHanging) {
  // Nothing is moving and TIMO is not in the mask, so neither a request nor a time-out could end
  // this wait. It is given up with EABO.
  EXPECT_TRUE(hasError(board.ibwait(0, static_cast<std::int16_t>(sta::SRQI))));
  EXPECT_EQ(board.iberr(), err::EABO);
  // ERR is not something one can wait for, so the mask itself is wrong.
  EXPECT_TRUE(hasError(board.ibwait(0, static_cast<std::int16_t>(sta::ERR))));
  EXPECT_EQ(board.iberr(), err::EARG);
  // Each of the two request bits belongs to one kind of descriptor: RQS to a device and SRQI to
  // the board. Crossed over, as here and on the next line, the wait is refused.
  EXPECT_TRUE(hasError(board.ibwait(0, static_cast<std::int16_t>(sta::RQS))));
  EXPECT_TRUE(hasError(board.ibwait(handle, static_cast<std::int16_t>(sta::SRQI))));
}

// With automatic polling on, the board takes the status byte from the controller as soon as
// service is requested and keeps it for the device. The request then shows as RQS on the device's
// handle and no longer as SRQI on the board, until ibrsp hands over the kept byte.
TEST_F(Board, AutomaticPollingTakesTheRequestOffTheLine) {
  ASSERT_FALSE(hasError(board.ibconfig(0, kerrow::link::IbcAUTOPOLL, 1)));
  EXPECT_TRUE(board.autopollEnabled());
  ASSERT_FALSE(hasError(send("X1L100R0F1000P100UG")));
  advance(0.2);
  EXPECT_FALSE(srqi()) << "the driver polled the controller itself";
  EXPECT_TRUE(board.ibwait(handle, 0) & sta::RQS);
  EXPECT_EQ(poll(), 0x40);  // the queued byte
  EXPECT_FALSE(board.ibwait(handle, 0) & sta::RQS);
  EXPECT_EQ(poll(), 0x00);
  ASSERT_FALSE(hasError(board.ibconfig(0, kerrow::link::IbcAUTOPOLL, 0)));
  EXPECT_FALSE(board.autopollEnabled());
}

// ------------------------------------------------------------------- faults

TEST_F(Board, ASilentControllerTimesOutReadsAndPollsButStillActs) {
  // Only the answers are cut off. The controller still listens, so writes succeed, the probe finds
  // it, the jog starts, and E stops it again.
  board.setControllerAnswering(false);
  ASSERT_FALSE(hasError(send("X1L100R0F1000P9999999UG")));
  ASSERT_FALSE(hasError(send("%X1")));
  std::uint8_t storage[4];
  auto t0 = clock.now();
  EXPECT_TRUE(hasError(board.ibrd(handle, storage, 4)));
  EXPECT_EQ(clock.now() - t0, std::chrono::seconds(1));
  // The poll must time out like the read, after the device's one second, and must not write to
  // this byte.
  std::uint8_t byte = 0x77;
  t0 = clock.now();
  const IbStatus s = board.ibrsp(handle, byte);
  EXPECT_TRUE(hasError(s));
  EXPECT_TRUE(s & sta::TIMO);
  EXPECT_EQ(board.iberr(), err::EABO);
  EXPECT_EQ(byte, 0x77);
  EXPECT_EQ(clock.now() - t0, std::chrono::seconds(1));
  std::int16_t listener = 0;
  EXPECT_FALSE(hasError(board.ibln(0, 7, 0, listener)));
  EXPECT_NE(listener, 0);
  ASSERT_FALSE(hasError(send("E")));
  EXPECT_FALSE(controller().moving(Axis::X));

  board.setControllerAnswering(true);
  // Once it answers again, the status is that of a stopped axis, so the E sent during the silence
  // was carried out.
  EXPECT_EQ(statusBytes(), Bytes({0x00, 0x80, 0x00, 0x00}));
}

TEST_F(Board, AControllerOffTheBusIsNotFound) {
  board.setControllerOnBus(false);
  std::int16_t listener = 1;
  // An empty address is a valid finding: the probe succeeds and sets the flag to 0. A write there
  // fails with ENOL because nobody takes the bytes, while a poll waits for a byte that never comes
  // and ends with EABO.
  EXPECT_FALSE(hasError(board.ibln(0, 7, 0, listener)));
  EXPECT_EQ(listener, 0);
  EXPECT_TRUE(hasError(send("%X1")));
  EXPECT_EQ(board.iberr(), err::ENOL);
  std::uint8_t byte = 0;
  EXPECT_TRUE(hasError(board.ibrsp(handle, byte)));
  EXPECT_EQ(board.iberr(), err::EABO);
}

// The controller is on the bus, but at 7. Address 5 must behave as if the bus were empty, although
// opening it succeeds.
TEST_F(Board, NobodyListensAtAnotherAddress) {
  std::int16_t h = 0;
  ASSERT_FALSE(hasError(board.ibdev(0, 5, 0, 11, 1, kPanelEos, h)));
  const std::uint8_t line[] = {'E', '\r', '\n'};
  EXPECT_TRUE(hasError(board.ibwrt(h, line, 3)));
  EXPECT_EQ(board.iberr(), err::ENOL);
  std::uint8_t storage[4];
  EXPECT_TRUE(hasError(board.ibrd(h, storage, 4)));
  EXPECT_EQ(board.iberr(), err::EABO);
  std::uint8_t byte = 0;
  EXPECT_TRUE(hasError(board.ibrsp(h, byte)));
  EXPECT_EQ(board.iberr(), err::EABO);
}

TEST_F(Board, AnotherInstrumentHoldingTheLine) {
  board.setOtherRequesterHoldsSrq(true);
  EXPECT_TRUE(srqi());
  // A zero byte while the line is asserted means that the request is not this controller's, so
  // code that polls until SRQI goes away would not come to an end here.
  EXPECT_EQ(poll(), 0x00);
  EXPECT_TRUE(srqi()) << "polling the controller does not release someone else's request";
  ASSERT_FALSE(hasError(send("X1L100R0F1000P0UG")));
  EXPECT_EQ(poll(), 0x40);
  board.setOtherRequesterHoldsSrq(false);
  EXPECT_FALSE(srqi());
}

// The lowest bit is set in every answer, with or without a request. 0x41 is that bit together with
// 0x40, so only 0x40 tells of a request, and polling until the byte is zero would never finish.
TEST_F(Board, AControllerThatNeverAnswersZero) {
  board.setPollAlwaysNonZero(true);
  EXPECT_EQ(poll(), 0x01);
  EXPECT_EQ(poll(), 0x01);
  ASSERT_FALSE(hasError(send("X1L100R0F1000P0UG")));
  EXPECT_EQ(poll(), 0x41);
  EXPECT_EQ(poll(), 0x01);
}

// ---------------------------------------------------------------- real time

TEST(RealTimeBoard, OpensAndAnswersLikeTheDrivenOne) {
  // This board runs on real time, so the test avoids anything that depends on how long it takes:
  // no axis moves, and the read asks for exactly the four bytes of the status reply and need not
  // run into its time-out.
  auto driver = MakeRealTimeBoard();
  ASSERT_TRUE(driver);
  driver->ibconfig(0, kerrow::link::IbcAUTOPOLL, 0);
  std::int16_t h = 0;
  ASSERT_FALSE(hasError(driver->ibdev(0, 7, 0, 11, 1, kPanelEos, h)));
  std::int16_t listener = 0;
  ASSERT_FALSE(hasError(driver->ibln(0, 7, 0, listener)));
  EXPECT_NE(listener, 0);
  const std::uint8_t query[] = {'%', 'X', '1', '\r', '\n'};
  ASSERT_FALSE(hasError(driver->ibwrt(h, query, 5)));
  std::uint8_t storage[4] = {};
  ASSERT_FALSE(hasError(driver->ibrd(h, storage, 4)));
  EXPECT_EQ(std::vector<std::uint8_t>(storage, storage + 4), Bytes({0x00, 0x80, 0x00, 0x00}));
  EXPECT_FALSE(hasError(driver->ibonl(h, 0)));
}

}  // namespace
}  // namespace kerrow::sim::testing
