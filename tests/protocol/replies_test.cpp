// Decoding of the status word and of the position reply's text.

#include "protocol/replies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace kerrow::protocol {
namespace {

using R = StatusReading;

// Checks the two decoders on their own, without a driver: one turns a 16-bit word into a state,
// the other turns reply text into a position. The word table is about precedence, as several bits
// may be set at once while only one state is reported. The position table checks the decoded
// number, its range flag, the text for the box and whether a number was present at all, since a
// position of 0 can mean any of several things.
struct WordCase {
  const char* name;
  std::uint16_t word;
  R reading;
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class StatusWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(StatusWord, TellsTheStateOfTheFirstRuleThatHolds) {
  EXPECT_EQ(DecodeStatus(GetParam().word), GetParam().reading);
}

// Bit 15 must be set before anything else counts. Then 0x80 wins over 0x40, and 0x40 over the
// limits 0x10 and 0x08. 0x8058 holds 0x40 and both limits, and reads as OriginDetected. Both
// limits together are a state of their own, so they must be tested before either one alone. 0xFF27
// sets only bits that no rule reads, besides bit 15.
INSTANTIATE_TEST_SUITE_P(Protocol, StatusWord,
                         ::testing::Values(WordCase{"Zero", 0x0000, R::AxisNotSelectable},
                                           WordCase{"AllButBit15", 0x7FFF, R::AxisNotSelectable},
                                           WordCase{"Bit15Alone", 0x8000, R::Stopped},
                                           WordCase{"UnreadBitsOnly", 0xFF27, R::Stopped},
                                           WordCase{"Moving", 0x8080, R::InMotion},
                                           WordCase{"MovingBeatsEverything", 0xFFFF, R::InMotion},
                                           WordCase{"OriginBeatsLimits", 0x8058, R::OriginDetected},
                                           WordCase{"BothLimits", 0x8018, R::StageNotConnected},
                                           WordCase{"CwLimit", 0x8010, R::CwLimit},
                                           WordCase{"CcwLimit", 0x8008, R::CcwLimit}),
                         [](const ::testing::TestParamInfo<WordCase>& i) {
                           return std::string(i.param.name);
                         });

struct PositionCase {
  const char* name;
  std::string reply;
  // Stays 0 when the number does not fit into 32 bits or when there is none.
  std::int32_t position;
  // False only when a number was found and is too large; a reply without a number leaves it true.
  bool inRange;
  // May hold a value even when inRange is false, because the box can show numbers of up to 64
  // bits.
  const char* boxText;
  // The reply held a number where the position stands.
  bool hasNumber = true;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class PositionReply : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionReply, Decodes) {
  const PositionCase& c = GetParam();
  // As ReceiveString hands it over: the reply, then spaces to 256.
  std::string buffer = c.reply;
  // Only short replies are padded. The 256-digit row fills the buffer exactly and so has no room
  // for a closing pair.
  if (buffer.size() < 256) buffer.append(256 - buffer.size(), ' ');
  const PositionReading r = DecodePosition(buffer);
  EXPECT_EQ(r.position, c.position);
  EXPECT_EQ(r.inRange, c.inRange);
  EXPECT_EQ(PositionBoxText(r), c.boxText);
  EXPECT_EQ(r.hasNumber, c.hasNumber);
}

// Only the text before the first CR LF counts, so "12\r\n34\r\n" is 12. The range is judged after
// rounding: 2147483647.5 becomes 2147483648, which leaves position 0 but shows in the box. At 2^63
// even 64 bits are too few and the box is empty, yet hasNumber stays true. ".5" rounds to an even
// 0 and counts as a number, while "." does not. The split literals keep "\0" and "\xB1" from
// absorbing the digits after them, and the explicit lengths keep the NUL bytes.
INSTANTIATE_TEST_SUITE_P(
    Protocol, PositionReply,
    ::testing::Values(
        PositionCase{"Positive", "1000\r\n", 1000, true, "1000"},
        PositionCase{"Negative", "-1000\r\n", -1000, true, "-1000"},
        PositionCase{"HalfToEvenDown", "12.5\r\n", 12, true, "12"},
        PositionCase{"HalfToEvenUp", "13.5\r\n", 14, true, "14"},
        PositionCase{"NoPair", "1000", 0, true, "", false},
        PositionCase{"PairAlone", "\r\n", 0, true, "", false},
        PositionCase{"CrWithoutLf", "1000\r", 0, true, "", false},
        PositionCase{"LfWithoutCr", "1000\n", 0, true, "", false},
        PositionCase{"BlanksAround", "  10 00 \r\n", 1000, true, "1000"},
        PositionCase{"PlusSign", "+7\r\n", 7, true, "7"},
        PositionCase{"NoNumber", "abc\r\n", 0, true, "", false},
        PositionCase{"FirstPairCounts", "12\r\n34\r\n", 12, true, "12"},
        PositionCase{"NulFirst",
                     std::string("\0"
                                 "1000\r\n",
                                 7),
                     0, true, "", false},
        PositionCase{"NulInside",
                     std::string("10\0"
                                 "00\r\n",
                                 7),
                     10, true, "10"},
        PositionCase{"NonAsciiFirst",
                     "\xB1"
                     "1000\r\n",
                     0, true, "", false},
        PositionCase{"FullWidthDigits", "\xEF\xBC\x91\xEF\xBC\x90\r\n", 0, true, "", false},
        PositionCase{"NonAsciiAfter", "1000\xFF\r\n", 1000, true, "1000"},
        PositionCase{"LongerThanTheBuffer", std::string(256, '1'), 0, true, "", false},
        PositionCase{"Int32Max", "2147483647\r\n", 2147483647, true, "2147483647"},
        PositionCase{"Int32Min", "-2147483648\r\n", -2147483647 - 1, true, "-2147483648"},
        PositionCase{"TwoTo32", "4294967296\r\n", 0, false, "4294967296"},
        PositionCase{"BelowInt32", "-2147483649\r\n", 0, false, "-2147483649"},
        PositionCase{"RoundsOutOf32Bits", "2147483647.5\r\n", 0, false, "2147483648"},
        PositionCase{"HexBeyond32Bits", "&H100000000\r\n", 0, false, "4294967296"},
        PositionCase{"Int64Min", "-9223372036854775808\r\n", 0, false, "-9223372036854775808"},
        PositionCase{"Beyond64Bits", "9223372036854775808\r\n", 0, false, ""},
        PositionCase{"Infinite", "1e400\r\n", 0, false, ""},
        // Zero is a number like any other; what holds none reads as nothing.
        PositionCase{"Zero", "0\r\n", 0, true, "0"},
        PositionCase{"PointFive", ".5\r\n", 0, true, "0"},
        PositionCase{"BareLineFeed", "\n", 0, true, "", false},
        PositionCase{"SignAlone", "-\r\n", 0, true, "", false},
        PositionCase{"PointAlone", ".\r\n", 0, true, "", false},
        PositionCase{"HexPrefixAlone", "&H\r\n", 0, true, "", false},
        PositionCase{"Garbage", "\x01\x02zz9\r\n", 0, true, "", false}),
    [](const ::testing::TestParamInfo<PositionCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kerrow::protocol
