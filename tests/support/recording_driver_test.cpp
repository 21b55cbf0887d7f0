// The double must end reads and answer polls as a real driver would, or the
// link's tests prove nothing.

#include "support/recording_driver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kerrow::test {
namespace {

using link::IbStatus;
namespace sta = link::sta;
namespace err = link::err;
using Lines = std::vector<std::string>;

constexpr std::int16_t kPanelEos = 0x140A;  // LF ends reads, 8-bit compare

// The status is not checked: on a fresh driver these arguments are valid, and the handle is 32. If
// the open were refused, the -1 it returns would make the later calls fail.
std::int16_t open(RecordingDriver& d, std::int16_t eos = kPanelEos) {
  std::int16_t h = 0;
  d.ibdev(0, 7, 0, 11, 1, eos, h);
  return h;
}

struct Message {
  std::string bytes;
  bool eoi;
};

// One scripted read and its outcome. The count must stay below the 300 bytes of the test's
// storage, since the test also looks at the byte after the last one stored.
struct ReadCase {
  const char* name;
  std::int16_t eos;
  std::vector<Message> queued;
  std::int32_t count;
  std::string stored;  // bytes the read stores
  IbStatus status;
  std::size_t left;  // bytes still queued afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadEnding : public ::testing::TestWithParam<ReadCase> {};

// Compares the status, the count, the stored bytes and what stays queued, because a read can get
// one right and another wrong: a read that drops the rest of a message would still store the
// correct bytes.
TEST_P(ReadEnding, StoresAndEndsAsTheDriverWould) {
  const ReadCase& c = GetParam();
  RecordingDriver d;
  const std::int16_t h = open(d, c.eos);
  for (const Message& m : c.queued) d.queueReply(m.bytes, m.eoi);

  // The '#' filling shows a write beyond the data. No case stores a '#', and 300 is more than the
  // largest count, 256, so there is a filler byte after the stored ones in each case.
  std::vector<std::uint8_t> storage(300, '#');
  const IbStatus st = d.ibrd(h, storage.data(), c.count);

  EXPECT_EQ(st, c.status);
  EXPECT_EQ(d.ibcnt(), static_cast<std::int32_t>(c.stored.size()));
  EXPECT_EQ(std::string(storage.begin(), storage.begin() + c.stored.size()), c.stored);
  EXPECT_EQ(storage[c.stored.size()], '#') << "wrote past what arrived";
  EXPECT_EQ(d.pendingReplyBytes(), c.left);
  // iberr is compared only for failed reads, as a successful one leaves it at its earlier value.
  if (st & sta::ERR) {
    EXPECT_EQ(d.iberr(), err::EABO);
  }
}

// The three ways a read can come out: ended by EOS or EOI, stopped by the count alone, or run dry.
const IbStatus kDone = sta::CMPL | sta::END;
const IbStatus kCapped = sta::CMPL;
const IbStatus kTimeout = sta::ERR | sta::TIMO;

// The cases sit in pairs around each rule: "abcdef" with count 4 gives plain CMPL and leaves 2
// bytes, while "abcd" with the same count adds END, as its last byte carries EOI. Literals with
// NUL bytes need an explicit length, or the string would stop at the first NUL. "a\x8A" and "b"
// are written apart because a hex escape takes in all hex digits that follow, b among them.
INSTANTIATE_TEST_SUITE_P(
    RecordingDriver, ReadEnding,
    ::testing::Values(
        ReadCase{"LfEndsAndIsStored", kPanelEos, {{"12\n34\n", true}}, 256, "12\n", kDone, 3},
        ReadCase{"EoiEnds", kPanelEos, {{"ab", true}}, 256, "ab", kDone, 0},
        ReadCase{"CountCapsRestStays", kPanelEos, {{"abcdef", true}}, 4, "abcd", kCapped, 2},
        ReadCase{"CountOnEoiByteSetsEnd", kPanelEos, {{"abcd", true}}, 4, "abcd", kDone, 0},
        ReadCase{"LfFirstByte",
                 kPanelEos,
                 {{std::string("\n\x80\x00\x00", 4), true}},
                 4,
                 "\n",
                 kDone,
                 3},
        ReadCase{"NothingQueuedTimesOut", kPanelEos, {}, 256, "", kTimeout, 0},
        ReadCase{"NoEoiThenSilenceTimesOut", kPanelEos, {{"ab", false}}, 256, "ab", kTimeout, 0},
        ReadCase{"NoEoiRunsIntoNextMessage",
                 kPanelEos,
                 {{"ab", false}, {"cd", true}},
                 256,
                 "abcd",
                 kDone,
                 0},
        ReadCase{"EoiMessageEndsBeforeNext",
                 kPanelEos,
                 {{"ab", true}, {"cd", true}},
                 256,
                 "ab",
                 kDone,
                 2},
        ReadCase{"EmptyEoiMessage", kPanelEos, {{"", true}}, 4, "", kDone, 0},
        ReadCase{"ZeroCount", kPanelEos, {{"ab", true}}, 0, "", kCapped, 2},
        ReadCase{"WithoutReosLfDoesNotEnd", 0x100A, {{"a\nb", true}}, 256, "a\nb", kDone, 0},
        ReadCase{"SevenBitCompareWithoutBin",
                 0x040A,
                 {{"a\x8A"
                   "b",
                   true}},
                 256,
                 "a\x8A",
                 kDone,
                 1},
        ReadCase{"EightBitCompareWithBin",
                 kPanelEos,
                 {{"a\x8A"
                   "b",
                   true}},
                 256,
                 "a\x8A"
                 "b",
                 kDone,
                 0},
        ReadCase{"NulBytesAreData",
                 kPanelEos,
                 {{std::string("a\0b", 3), true}},
                 256,
                 std::string("a\0b", 3),
                 kDone,
                 0}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// The expected lines are the format that other tests compare against, so changing it here means
// changing it there. The read times out with nothing queued and the poll has no scripted answer,
// yet both are recorded, since recording comes before the outcome.
TEST(RecordingDriver, RecordsCallsInTheirFixedFormat) {
  RecordingDriver d;
  d.addListener(0, 7);
  std::int16_t h = 0;
  std::int16_t listener = 0;
  std::uint8_t byte = 0;
  std::uint8_t buf[4];
  // One byte or more for each branch of escape(): printable, the named escapes, and both ends of
  // the hex range. 0xFF must come out as two digits, not sign-extended.
  const std::uint8_t line[] = {'X', '1', '"', '\\', '\t', 0x00, 0xFF, '\r', '\n'};
  d.ibconfig(0, 7, 0);
  d.ibdev(0, 7, 0, 11, 1, 0x140A, h);
  d.ibln(0, 7, 0, listener);
  d.ibwrt(h, line, sizeof line);
  d.ibrd(h, buf, 4);
  d.ibrsp(h, byte);
  d.ibwait(0, 0);
  d.ibonl(h, 0);
  EXPECT_EQ(d.calls(), (Lines{"ibconfig(0,7,0)", "ibdev(0,7,0,11,1,0x140A)", "ibln(0,7,0)",
                              "ibwrt(32,\"X1\\\"\\\\\\t\\x00\\xFF\\r\\n\")", "ibrd(32,4)",
                              "ibrsp(32)", "ibwait(0,0)", "ibonl(32,0)"}));
  EXPECT_EQ(listener, 1);
  EXPECT_EQ(d.callCount("ibrd"), 1);
}

TEST(RecordingDriver, HandlesStartAt32IncreaseAndAreReleased) {
  RecordingDriver d;
  std::int16_t a = 0;
  std::int16_t b = 0;
  d.ibdev(0, 7, 0, 11, 1, kPanelEos, a);
  d.ibdev(0, 8, 0, 11, 1, kPanelEos, b);
  EXPECT_EQ(a, 32);
  EXPECT_EQ(b, 33);
  EXPECT_EQ(d.ibonl(a, 0), sta::CMPL);
  EXPECT_FALSE(d.isOpen(a));
  // A value the poll would not give by itself, so that the check below proves the byte was left
  // alone.
  std::uint8_t byte = 7;
  EXPECT_EQ(d.ibrsp(a, byte), sta::ERR);
  EXPECT_EQ(d.iberr(), err::EHDL);
  EXPECT_EQ(byte, 7);
  // Address 7 is free again after the release, but the new handle is 34, not 32, so a stale handle
  // cannot reach the new device.
  std::int16_t c = 0;
  d.ibdev(0, 7, 0, 11, 1, kPanelEos, c);
  EXPECT_EQ(c, 34) << "handles are not reused";
}

// One open that must be refused, with the iberr that tells a bad address from a bad board.
struct OpenCase {
  const char* name;
  std::int16_t board;
  std::int16_t pad;
  std::int16_t sad;
  int iberr;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class RefusedOpen : public ::testing::TestWithParam<OpenCase> {};

// The handle starts at 99, neither a result nor the error value, so -1 can only come from the
// call. The count of open handles shows that the refusal left no device behind.
TEST_P(RefusedOpen, GivesMinusOneAndErr) {
  const OpenCase& c = GetParam();
  RecordingDriver d;
  std::int16_t h = 99;
  EXPECT_EQ(d.ibdev(c.board, c.pad, c.sad, 11, 1, kPanelEos, h), sta::ERR);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(d.iberr(), c.iberr);
  EXPECT_EQ(d.openHandleCount(), 0u);
}

// The pads lie just outside 0..30, and the secondary address 5 falls in the gap between 0 and
// 0x60. The two board cases have valid addresses, so EDVR can come only from the board check.
INSTANTIATE_TEST_SUITE_P(RecordingDriver, RefusedOpen,
                         ::testing::Values(OpenCase{"PadMinus1", 0, -1, 0, err::EARG},
                                           OpenCase{"Pad31", 0, 31, 0, err::EARG},
                                           OpenCase{"BadSad", 0, 7, 5, err::EARG},
                                           OpenCase{"MissingBoard", 1, 7, 0, err::EDVR},
                                           OpenCase{"NegativeBoard", -1, 7, 0, err::EDVR}),
                         [](const ::testing::TestParamInfo<OpenCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(RecordingDriver, BoardCallsOnAMissingBoardFail) {
  RecordingDriver d;
  // Starts at 5, which no probe reports, so a flag written by the failed call would be noticed.
  std::int16_t listener = 5;
  EXPECT_EQ(d.ibwait(3, 0), sta::ERR);
  EXPECT_EQ(d.iberr(), err::ENEB);
  EXPECT_EQ(d.ibln(3, 7, 0, listener), sta::ERR);
  EXPECT_EQ(listener, 5);
  d.addBoard(3);
  EXPECT_EQ(d.ibwait(3, 0), sta::CMPL | sta::CIC);
  EXPECT_EQ(d.ibconfig(3, 7, 0), sta::CMPL);
  // The value set was 0, which differs from the -1 of an option that was not set, so this proves
  // that the call stored something.
  EXPECT_EQ(d.boardConfig(3, 7), 0);
}

TEST(RecordingDriver, ListenerAnswersAfterItsSilentProbes) {
  RecordingDriver d;
  d.addListener(0, 7, 2);
  std::vector<int> flags;
  for (int i = 0; i < 4; ++i) {
    // Reset to 9 in each round: a 0 in the list was then written by the probe and is not left over
    // from the round before.
    std::int16_t listener = 9;
    EXPECT_EQ(d.ibln(0, 7, 0, listener), sta::CMPL);
    flags.push_back(listener);
  }
  EXPECT_EQ(flags, (std::vector<int>{0, 0, 1, 1}));
  // Nobody was added at pad 8. The probe still succeeds and has to overwrite the 9 with 0, as an
  // empty address is an answer and not an error.
  std::int16_t other = 9;
  d.ibln(0, 8, 0, other);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(d.ibln(0, 31, 0, other), sta::ERR);
  EXPECT_EQ(d.iberr(), err::EARG);
}

// The three queued results are used up in order, one per poll, the failure included. The request
// line must outlast the first two and fall at the third, as only 0x41 has bit 0x40.
TEST(RecordingDriver, SerialPollsAndTheRequestLine) {
  RecordingDriver d;
  const std::int16_t h = open(d);
  d.setSrqLine(true);
  d.setPollReleasesSrq(true);
  d.queuePoll(0x01);
  d.queuePollFailure();
  d.queuePoll(0x41);

  EXPECT_EQ(d.ibwait(0, 0) & sta::SRQI, sta::SRQI);
  std::uint8_t byte = 0xEE;
  EXPECT_EQ(d.ibrsp(h, byte), sta::CMPL);
  EXPECT_EQ(byte, 0x01);
  EXPECT_TRUE(d.srqLine()) << "bit 0x40 clear: the request stays";
  EXPECT_EQ(d.ibrsp(h, byte), sta::ERR | sta::TIMO);
  EXPECT_EQ(d.iberr(), err::EABO);
  EXPECT_EQ(byte, 0x01) << "a failed poll leaves the byte";
  EXPECT_EQ(d.ibrsp(h, byte), sta::CMPL);
  EXPECT_EQ(byte, 0x41);
  EXPECT_FALSE(d.srqLine());
  EXPECT_EQ(d.ibwait(0, 0) & sta::SRQI, 0);
  // The fourth poll finds the queue empty. It succeeds with 0 and so replaces the 0x41 from the
  // poll before.
  EXPECT_EQ(d.ibrsp(h, byte), sta::CMPL);
  EXPECT_EQ(byte, 0x00) << "nothing queued answers 0";
  EXPECT_EQ(d.ibrsp(0, byte), sta::ERR) << "a board is not polled";
}

// Covers the three kinds of rule side by side. Each counts only calls of its own name, so the
// waits and writes do not bring the read's turn any closer.
TEST(RecordingDriver, InjectedFailuresReplaceTheCall) {
  RecordingDriver d;
  const std::int16_t h = open(d);
  d.queueReply("ab\n");
  d.failNth("ibrd", 2, sta::ERR | sta::TIMO, err::EABO);
  d.failNext("ibwait", sta::ERR, err::ENEB);
  d.failEvery("ibwrt", sta::ERR, err::ENOL);

  std::uint8_t buf[8] = {};
  // Takes "a" and stops at its count, which brings the rule for the second read down to 1. The
  // next read fails with "b\n" still queued, and the third gets both bytes and ends at the LF.
  EXPECT_EQ(d.ibrd(h, buf, 1), sta::CMPL);
  EXPECT_EQ(d.ibrd(h, buf, 8), sta::ERR | sta::TIMO);
  EXPECT_EQ(d.ibcnt(), 0);
  EXPECT_EQ(d.pendingReplyBytes(), 2u) << "the failed read took nothing";
  EXPECT_EQ(d.ibrd(h, buf, 8), sta::CMPL | sta::END);
  EXPECT_EQ(d.ibwait(0, 0), sta::ERR);
  EXPECT_EQ(d.ibwait(0, 0), sta::CMPL | sta::CIC);
  const std::uint8_t line[] = {'E'};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.ibwrt(h, line, 1), sta::ERR);
    EXPECT_EQ(d.iberr(), err::ENOL);
  }
  d.clearFailures();
  EXPECT_EQ(d.ibwrt(h, line, 1), sta::CMPL);
  // Three failed writes and the one after clearFailures(): injected failures are counted as calls.
  EXPECT_EQ(d.callCount("ibwrt"), 4);
}

TEST(RecordingDriver, HookRunsAfterEachCallHasTakenEffect) {
  RecordingDriver d;
  const std::int16_t h = open(d);
  Lines seen;
  d.onCall = [&](const std::string& callLine) {
    // For the release the hook must see open=0, which holds only if the handle is erased before
    // the hook runs.
    seen.push_back(callLine + " open=" + std::to_string(d.isOpen(h)));
    if (callLine == "ibwait(0,0)") d.setSrqLine(true);
  };
  // The first wait works out its status before its hook asserts the line, so SRQI appears only in
  // the second.
  EXPECT_EQ(d.ibwait(0, 0) & sta::SRQI, 0) << "the hook acts after the call";
  EXPECT_EQ(d.ibwait(0, 0) & sta::SRQI, sta::SRQI);
  d.ibonl(h, 0);
  // A note goes into the record without running the hook, which is why seen has three lines and
  // not four.
  d.note("Sleep(20)");
  EXPECT_EQ(seen, (Lines{"ibwait(0,0) open=1", "ibwait(0,0) open=1", "ibonl(32,0) open=0"}));
  EXPECT_EQ(d.calls().back(), "Sleep(20)");
}

}  // namespace
}  // namespace kerrow::test
