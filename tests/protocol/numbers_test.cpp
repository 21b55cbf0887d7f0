// The leading number of a text, rounding to an integer and plain decimal
// text: the values that go into preset commands and come out of position
// replies.

#include "protocol/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace kerrow::protocol {
namespace {

// Checks the conversions between text and numbers in both directions: text to double, double to a
// 32-bit or 64-bit integer, and integer to text. Two tables drive the parsing and the 32-bit
// rounding, while plain tests cover what a table comparison cannot see, such as the sign of zero.
// The steps report excess differently: parsing yields an infinity, rounding yields an empty
// optional.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct LeadingCase {
  const char* name;
  std::string text;
  // Zero stands both for a parsed zero and for text without a number; LeadingNumber's result alone
  // does not tell them apart.
  double value;
};

void PrintTo(const LeadingCase& c, std::ostream* os) { *os << c.name; }

class LeadingNumberOf : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingNumberOf, Text) {
  const LeadingCase& c = GetParam();
  const double got = LeadingNumber(c.text);
  // EXPECT_DOUBLE_EQ accepts values up to four representable steps apart, and infinity lies one
  // step above the largest double. Infinite results therefore need an exact comparison.
  if (std::isinf(c.value)) {
    EXPECT_EQ(got, c.value);
  } else {
    EXPECT_DOUBLE_EQ(got, c.value);
    // Without this, the LargestDouble row would also pass if the parser overflowed to infinity.
    EXPECT_TRUE(std::isfinite(got));
  }
}

// Builds the long digit runs, so that a row states their length instead of spelling them out.
std::string many(char c, std::size_t n) { return std::string(n, c); }

// Blanks, tabs and line feeds are skipped even between digits, so "1 2" is 12, but a carriage
// return ends the number. An exponent counts only with a digit: "1e+" is 1. &H1 with 199 zeros is
// 16^199, or 2^796, and still fits; 300 hex digits do not. &H1FFFFFFFFFFFFF1 is 2^57 - 15, where
// doubles lie 16 apart, so it rounds to 2^57 - 16. The NUL row splits its literal because "\03"
// would be a single octal escape.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LeadingNumberOf,
    ::testing::Values(
        LeadingCase{"Empty", "", 0}, LeadingCase{"Integer", "1000", 1000},
        LeadingCase{"Negative", "-1000", -1000}, LeadingCase{"Plus", "+5", 5},
        LeadingCase{"LeadingBlank", " 5", 5}, LeadingCase{"TrailingBlank", "5 ", 5},
        LeadingCase{"BlankInside", "1 2", 12},
        LeadingCase{"TabsLineFeedsEverywhere", "\t-\n3 .\t5", -3.5},
        LeadingCase{"BlankInsideExponent", "1e 3", 1000}, LeadingCase{"Fraction", "12.5", 12.5},
        LeadingCase{"PointFirst", ".5", 0.5}, LeadingCase{"PointLast", "5.", 5},
        LeadingCase{"NegativePointFirst", "-.5", -0.5},
        LeadingCase{"SecondPointEnds", "1.2.3", 1.2}, LeadingCase{"Exponent", "1e3", 1000},
        LeadingCase{"ExponentUpper", "1E3", 1000}, LeadingCase{"NegativeExponent", "5e-1", 0.5},
        LeadingCase{"FifteenTenths", "15e-1", 1.5}, LeadingCase{"ExponentPlus", "2e+2", 200},
        LeadingCase{"ExponentLetterAlone", "1e", 1}, LeadingCase{"ExponentSignAlone", "1e+", 1},
        LeadingCase{"ExponentMinusAlone", "1e-", 1}, LeadingCase{"ExponentThenLetter", "1ex", 1},
        LeadingCase{"PointAfterExponentEnds", "1e3.5", 1000},
        LeadingCase{"DIsNoExponent", "1d3", 1}, LeadingCase{"PlusAlone", "+", 0},
        LeadingCase{"MinusAlone", "-", 0}, LeadingCase{"PointAlone", ".", 0},
        LeadingCase{"SignPoint", "-.", 0}, LeadingCase{"DoubleSign", "--5", 0},
        LeadingCase{"Letters", "abc", 0}, LeadingCase{"NumberThenLetters", "12abc", 12},
        LeadingCase{"CommaEnds", "1,000", 1}, LeadingCase{"CarriageReturnEnds", "1000\r\n", 1000},
        LeadingCase{"CarriageReturnIsNotSkipped", "\r1000", 0},
        LeadingCase{"NulEnds",
                    std::string("12\0"
                                "3",
                                4),
                    12},
        LeadingCase{"FullWidthDigitIsNoDigit", "\xEF\xBC\x91", 0},
        LeadingCase{"CLikeHexIsNot", "0x10", 0}, LeadingCase{"Hex", "&H10", 16},
        LeadingCase{"HexLower", "&h10", 16}, LeadingCase{"HexMixedDigits", "&HfF", 255},
        LeadingCase{"HexWithBlanks", "& H 1 F", 31},
        LeadingCase{"Hex32BitsIsUnsigned", "&HFFFFFFFF", 4294967295.0},
        LeadingCase{"HexBeyond53Bits", "&H1FFFFFFFFFFFFF1", 144115188075855856.0},
        LeadingCase{"Hex200Digits", "&H1" + many('0', 199), std::ldexp(1.0, 796)},
        LeadingCase{"Hex300DigitsOverflows", "&H" + many('F', 300), kInf},
        LeadingCase{"HexNoDigits", "&H", 0}, LeadingCase{"HexBadDigit", "&HG", 0},
        LeadingCase{"Octal", "&O17", 15}, LeadingCase{"OctalLower", "&o17", 15},
        LeadingCase{"OctalEightEnds", "&O18", 1},
        LeadingCase{"OctalLong", "&O" + many('7', 30), std::ldexp(1.0, 90) - 1.0},
        LeadingCase{"Octal400DigitsOverflows", "&O" + many('7', 400), kInf},
        LeadingCase{"SignBeforeHexIsNoNumber", "-&H10", 0}, LeadingCase{"AmpersandAlone", "&", 0},
        LeadingCase{"AmpersandOther", "&X1", 0}, LeadingCase{"Overflow", "1e400", kInf},
        LeadingCase{"NegativeOverflow", "-1e400", -kInf}, LeadingCase{"Underflow", "1e-400", 0},
        LeadingCase{"NegativeUnderflow", "-1e-400", 0},
        LeadingCase{"HugeMantissa", "1" + many('0', 400), kInf},
        LeadingCase{"HugeExponentDigits", "1e99999999999999999999999", kInf},
        LeadingCase{"TinyMantissaBigExponent", "0." + many('0', 399) + "1e400", 1},
        LeadingCase{"LargestDouble", "1.7976931348623157e308", 1.7976931348623157e308},
        LeadingCase{"SmallestSubnormal", "4.9406564584124654e-324", 4.9406564584124654e-324},
        LeadingCase{"ManyDigitsRoundCorrectly", "123456789012345678901234567890",
                    123456789012345678901234567890.0},
        LeadingCase{"OneTenth", "0.1", 0.1}, LeadingCase{"LeadingZeros", "000012", 12}),
    [](const ::testing::TestParamInfo<LeadingCase>& i) { return std::string(i.param.name); });

// Negative zero compares equal to zero, so the table cannot tell them apart; signbit can.
TEST(Numbers, LeadingNumberKeepsTheSignOfZeroAndUnderflow) {
  EXPECT_TRUE(std::signbit(LeadingNumber("-0")));
  EXPECT_TRUE(std::signbit(LeadingNumber("-1e-400")));
  EXPECT_FALSE(std::signbit(LeadingNumber("1e-400")));
}

struct RoundCase {
  const char* name;
  double value;
  // Empty when the rounded value does not fit into 32 bits, and for NaN and the infinities.
  std::optional<std::int32_t> rounded;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

class RoundingToInt32 : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundingToInt32, HalfToEven) {
  EXPECT_EQ(RoundToInt32(GetParam().value), GetParam().rounded);
}

// Ties go to the even neighbour: 12.5 gives 12 and 13.5 gives 14. JustBelowHalf catches rounding
// done by adding 0.5, since that sum itself rounds up to 1. The range applies after rounding:
// 2147483647.5 becomes 2147483648 and is refused, while -2147483648.5 becomes -2147483648 and
// fits. The minimum is written as -2147483647 - 1 because 2147483648 is too large for a 32-bit int
// literal.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RoundingToInt32,
    ::testing::Values(
        RoundCase{"TwelveAndHalf", 12.5, 12}, RoundCase{"ThirteenAndHalf", 13.5, 14},
        RoundCase{"MinusTwelveAndHalf", -12.5, -12}, RoundCase{"MinusThirteenAndHalf", -13.5, -14},
        RoundCase{"Half", 0.5, 0}, RoundCase{"OneAndHalf", 1.5, 2}, RoundCase{"TwoAndHalf", 2.5, 2},
        RoundCase{"MinusHalf", -0.5, 0}, RoundCase{"JustBelowHalf", 0.49999999999999994, 0},
        RoundCase{"Below", 12.4, 12}, RoundCase{"Above", 12.6, 13},
        RoundCase{"MinusAbove", -12.6, -13}, RoundCase{"MaxPlusFraction", 2147483647.4, 2147483647},
        RoundCase{"MaxPlusHalf", 2147483647.5, std::nullopt},
        RoundCase{"BelowMaxPlusHalf", 2147483646.5, 2147483646},
        RoundCase{"MinMinusHalf", -2147483648.5, -2147483647 - 1},
        RoundCase{"MinMinusMore", -2147483648.6, std::nullopt},
        RoundCase{"MinMinusOneAndHalf", -2147483649.5, std::nullopt},
        RoundCase{"TwoTo32", 4294967296.0, std::nullopt}, RoundCase{"Huge", 1e300, std::nullopt},
        RoundCase{"NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        RoundCase{"Infinity", kInf, std::nullopt}, RoundCase{"MinusInfinity", -kInf, std::nullopt}),
    [](const ::testing::TestParamInfo<RoundCase>& i) { return std::string(i.param.name); });

TEST(Numbers, RoundToInt64CoversTheWholeRangeAndNoMore) {
  EXPECT_EQ(RoundToInt64(4294967296.0), std::optional<std::int64_t>(4294967296LL));
  // The same value that RoundToInt32 refuses fits here.
  EXPECT_EQ(RoundToInt64(2147483647.5), std::optional<std::int64_t>(2147483648LL));
  // -2^63 is both a double and the smallest 64-bit integer, so the lower limit itself is included.
  EXPECT_EQ(RoundToInt64(-9223372036854775808.0),
            std::optional<std::int64_t>(std::numeric_limits<std::int64_t>::min()));
  // The largest 64-bit integer, 2^63 - 1, has no exact double and converts to 2^63. An upper check
  // that lets equality through would therefore accept a value that does not fit.
  EXPECT_EQ(RoundToInt64(9223372036854775808.0), std::nullopt);   // 2^63
  // Doubles just below -2^63 lie 2048 apart, so this is the nearest value that must be refused.
  EXPECT_EQ(RoundToInt64(-9223372036854777856.0), std::nullopt);  // next double below -2^63
  // Every ordered comparison with NaN is false, so a check that only looks for "too large" or "too
  // small" would let it pass.
  EXPECT_EQ(RoundToInt64(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(RoundToInt64(-kInf), std::nullopt);
}

TEST(Numbers, PlainDecimal) {
  EXPECT_EQ(PlainDecimal(0), "0");
  EXPECT_EQ(PlainDecimal(1000), "1000");
  EXPECT_EQ(PlainDecimal(-1000), "-1000");
  EXPECT_EQ(PlainDecimal(9999999), "9999999");
  // The smallest value has no positive counterpart in 64 bits, so its digits cannot be had by
  // negating it first.
  EXPECT_EQ(PlainDecimal(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

}  // namespace
}  // namespace kerrow::protocol
