// The connection's reads of word replies (the controller's binary status
// reply): bytes low byte first into the words, never more than asked for
// nor than the words hold, and a reply read whole even where one of its
// bytes is the line feed the device's reads end at.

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
using test::RecordingDriver;
using Lines = std::vector<std::string>;

// The controller open at board 0, address 7 (handle 32), no call recorded.
class OpenWordsLink : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.addListener(0, 7);
    link.OpenDevice(0, 7);
    ASSERT_EQ(link.hDevice(), 32);
    driver.clearCalls();
  }

  RecordingDriver driver;
  FakeSleeper sleeper{&driver};
  Connection link{driver, sleeper};
};

struct WordsCase {
  const char* name;
  std::string bytes;
  bool eoi;
  std::int32_t count;
  std::size_t capacity;  // of the 3 words passed; the others must stay
  std::vector<std::uint16_t> expected;
  bool ok;
  Lines calls;
};

void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class ReceiveWords : public OpenWordsLink, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(ReceiveWords, LowByteFirstAndNothingBeyondWhatArrives) {
  const WordsCase& c = GetParam();
  if (!c.bytes.empty() || c.eoi) driver.queueReply(c.bytes, c.eoi);
  std::int16_t words[3] = {0x1111, 0x2222, 0x3333};

  EXPECT_EQ(link.ReceiveWords(words, c.capacity, c.count), c.ok);

  EXPECT_EQ(driver.calls(), c.calls);
  const std::vector<std::uint16_t> got = {static_cast<std::uint16_t>(words[0]),
                                          static_cast<std::uint16_t>(words[1]),
                                          static_cast<std::uint16_t>(words[2])};
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Connection, ReceiveWords,
    ::testing::Values(
        WordsCase{"FourBytes",
                  std::string("\x05\x80\x00\x00", 4),
                  true,
                  4,
                  3,
                  {0x8005, 0x0000, 0x3333},
                  true,
                  Lines{"ibrd(32,4)"}},
        // The device's reads end at a line feed: a byte 0x0A of the word
        // (bits 1 and 3, the CCW limit) must not cut the reply short.
        WordsCase{"LineFeedFirstIsReadOn",
                  std::string("\x0A\x80\x00\x00", 4),
                  true,
                  4,
                  3,
                  {0x800A, 0x0000, 0x3333},
                  true,
                  Lines{"ibrd(32,4)", "ibrd(32,3)"}},
        WordsCase{"LineFeedSecondIsReadOn",
                  std::string("\x00\x0A\x00\x00", 4),
                  true,
                  4,
                  3,
                  {0x0A00, 0x0000, 0x3333},
                  true,
                  Lines{"ibrd(32,4)", "ibrd(32,2)"}},
        WordsCase{"LineFeedLastNeedsNoMore",
                  std::string("\x00\x80\x00\x0A", 4),
                  true,
                  4,
                  3,
                  {0x8000, 0x0A00, 0x3333},
                  true,
                  Lines{"ibrd(32,4)"}},
        WordsCase{"LineFeedsThroughout",
                  std::string("\x0A\x0A\x0A\x0A", 4),
                  true,
                  4,
                  3,
                  {0x0A0A, 0x0A0A, 0x3333},
                  true,
                  Lines{"ibrd(32,4)", "ibrd(32,3)", "ibrd(32,2)", "ibrd(32,1)"}},
        WordsCase{"LineFeedThenEndOfTheReply",
                  std::string("\x0A\x80", 2),
                  true,
                  4,
                  3,
                  {0x800A, 0x2222, 0x3333},
                  true,
                  Lines{"ibrd(32,4)", "ibrd(32,3)"}},
        // A controller that sends no more after the line feed: the read on
        // times out, and what came is the reply, as it was before.
        WordsCase{"LineFeedThenSilence",
                  "\x0A",
                  false,
                  4,
                  3,
                  {0x110A, 0x2222, 0x3333},
                  true,
                  Lines{"ibrd(32,4)", "ibrd(32,3)"}},
        WordsCase{"LineFeedThenPartThenSilence",
                  "\x0A\x80",
                  false,
                  4,
                  3,
                  {0x800A, 0x2222, 0x3333},
                  true,
                  Lines{"ibrd(32,4)", "ibrd(32,3)"}},
        WordsCase{"LineFeedWithinTheCapacity",
                  std::string("\x0A\x80\x00\x00", 4),
                  true,
                  4,
                  1,
                  {0x800A, 0x2222, 0x3333},
                  true,
                  Lines{"ibrd(32,2)", "ibrd(32,1)"}},
        WordsCase{"OneByteWithEoi",
                  "\x80",
                  true,
                  4,
                  3,
                  {0x1180, 0x2222, 0x3333},
                  true,
                  Lines{"ibrd(32,4)"}},
        WordsCase{"EmptyMessageWithEoi",
                  "",
                  true,
                  4,
                  3,
                  {0x1111, 0x2222, 0x3333},
                  true,
                  Lines{"ibrd(32,4)"}},
        WordsCase{"OddCountKeepsTheHighByte",
                  "\x01\x02\x03\x04",
                  true,
                  3,
                  3,
                  {0x0201, 0x2203, 0x3333},
                  true,
                  Lines{"ibrd(32,3)"}},
        WordsCase{"CountCappedByCapacity",
                  std::string("\x05\x80\x00\x00", 4),
                  true,
                  4,
                  1,
                  {0x8005, 0x2222, 0x3333},
                  true,
                  Lines{"ibrd(32,2)"}},
        WordsCase{"NoCapacityReadsNothing",
                  "\x05\x80",
                  true,
                  4,
                  0,
                  {0x1111, 0x2222, 0x3333},
                  true,
                  Lines{"ibrd(32,0)"}},
        WordsCase{"TimeOut", "", false, 4, 3, {0x1111, 0x2222, 0x3333}, false, Lines{"ibrd(32,4)"}},
        WordsCase{"PartThenTimeOut",
                  "\x07",
                  false,
                  4,
                  3,
                  {0x1107, 0x2222, 0x3333},
                  false,
                  Lines{"ibrd(32,4)"}},
        WordsCase{"NegativeCountMakesNoCall",
                  "\x05\x80",
                  true,
                  -1,
                  3,
                  {0x1111, 0x2222, 0x3333},
                  false,
                  Lines{}}),
    [](const ::testing::TestParamInfo<WordsCase>& i) { return std::string(i.param.name); });

TEST_F(OpenWordsLink, AStatusWordWithALineFeedIsTakenWholeAndLeavesNothingBehind) {
  // Low byte 0x0A: bits 1 and 3 (the CCW limit), high byte bit 15.
  driver.queueReply(std::string("\x0A\x80\x00\x00", 4));
  driver.queueReply("1000\r\n");
  std::int16_t words[3] = {0, 0, 0};
  ASSERT_TRUE(link.ReceiveWords(words, 4));
  EXPECT_EQ(static_cast<std::uint16_t>(words[0]), 0x800A);
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(driver.pendingReplyBytes(), 6u) << "only the next reply is left";
  std::string reply;
  ASSERT_TRUE(link.ReceiveString(reply));
  EXPECT_EQ(reply.substr(0, 6), "1000\r\n");
}

TEST_F(OpenWordsLink, ReceiveWordsLeavesTheRestOfALongReplyInTheDriver) {
  driver.queueReply(std::string("\x00\x80\x00\x00\x01\x02\x03\x04\x05\x06", 10));
  std::int16_t words[3] = {0, 0, 0};
  ASSERT_TRUE(link.ReceiveWords(words, 4));
  EXPECT_EQ(static_cast<std::uint16_t>(words[0]), 0x8000);
  EXPECT_EQ(words[2], 0);
  EXPECT_EQ(driver.pendingReplyBytes(), 6u);
}

}  // namespace
}  // namespace kerrow::link
