#include "ui/number_check/number_text_rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/numbers.h"

namespace kerrow::ui {
namespace {

struct Range {
  std::int32_t low;
  std::int32_t high;
};

// The ranges the window checks against.
constexpr Range kSpeed{0, 9999};               // initial speed, rate
constexpr Range kDrive{1, 240000};             // drive speed
constexpr Range kStep{0, 9999999};             // step amount
constexpr Range kPosition{-9999999, 9999999};  // preset position
constexpr Range kInt32Up{0, std::numeric_limits<std::int32_t>::max()};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::optional<double> kAnyValue = std::nullopt;

// The letters of the tests that failed: "" when the text passes.
std::string FailedTests(const NumberTextOutcome& outcome) {
  std::string failed;
  if (!outcome.noDecimalPoint) failed += 'A';
  if (!outcome.numericAsWhole) failed += 'B';
  if (!outcome.atLeastLow) failed += 'C';
  if (!outcome.atMostHigh) failed += 'D';
  if (!outcome.wholeNumber) failed += 'E';
  if (!outcome.readsAsChecked) failed += 'F';
  return failed;
}

std::string Escaped(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E && c != '\\' && c != '"') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out + "\"";
}

struct Case {
  std::string text;
  Range range;
  const char* failsUs;  // failed tests under English (United States)
  const char* failsDe;  // failed tests under German
  std::optional<double> leading;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << Escaped(c.text) << " in " << c.range.low << ".." << c.range.high;
}

// clang-format off
const Case kCases[] = {
    // text              range      US     German  leading number
    {"",                 kSpeed,    "B",   "B",    0.0},  // reads 0, still refused
    {"   ",              kSpeed,    "B",   "B",    0.0},
    {" 5",               kSpeed,    "",    "",     5.0},
    {"5 ",               kSpeed,    "",    "",     5.0},
    {"+5",               kSpeed,    "",    "",     5.0},
    {"-0",               kSpeed,    "",    "",     0.0},
    {"-0",               kDrive,    "C",   "C",    0.0},
    {"-1",               kSpeed,    "C",   "C",    -1.0},
    {"-1",               kPosition, "",    "",     -1.0},
    {"1e3",              kSpeed,    "",    "",     1000.0},
    {"1E3",              kSpeed,    "",    "",     1000.0},
    {"1e3",              kDrive,    "",    "",     1000.0},
    {"1e4",              kSpeed,    "D",   "D",    10000.0},
    // A value with a fraction is no whole number, in whatever notation.
    {"5e-1",             kSpeed,    "E",   "E",    0.5},
    {"5e-1",             kDrive,    "CE",  "CE",   0.5},
    {"15e-1",            kPosition, "E",   "E",    1.5},
    {"25e-1",            kPosition, "E",   "E",    2.5},
    {"5e1",              kSpeed,    "",    "",     50.0},
    {"5e-0",             kSpeed,    "",    "",     5.0},
    {"0500",             kSpeed,    "",    "",     500.0},
    // Group separators may stand between any two digits, and the leading
    // number stops at the comma: read as a whole the text is another number
    // than the one the range was checked on. A comma is a fraction under
    // German, and "." its group separator.
    {"1,000",            kSpeed,    "F",   "A",    1.0},
    {"1,000",            kPosition, "F",   "A",    1.0},
    {"1,5",              kSpeed,    "F",   "AF",   1.0},
    {"1,0000",           kSpeed,    "F",   "A",    1.0},
    {"1234,567",         kSpeed,    "F",   "AF",   1234.0},
    {",5",               kSpeed,    "B",   "AF",   0.0},
    {"5,",               kSpeed,    "B",   "A",    5.0},
    {"1,,0",             kSpeed,    "B",   "AB",   1.0},
    {"1.000",            kSpeed,    "A",   "AF",   1.0},
    {"1 000",            kSpeed,    "B",   "B",    1000.0},
    // Fractions.
    {"1.0",              kSpeed,    "A",   "AF",   1.0},
    {"5.",               kSpeed,    "A",   "AB",   5.0},
    {".5",               kSpeed,    "AE",  "ABE",  0.5},
    // Anything after the number.
    {"12abc",            kSpeed,    "B",   "B",    12.0},
    {"1e",               kSpeed,    "B",   "B",    1.0},
    {"1e+",              kSpeed,    "B",   "B",    1.0},
    {"-",                kSpeed,    "B",   "B",    0.0},
    {"+",                kSpeed,    "B",   "B",    0.0},
    // Hexadecimal and octal forms.
    {"&H10",             kSpeed,    "",    "",     16.0},
    {"&Hff",             kSpeed,    "",    "",     255.0},
    {"&O17",             kSpeed,    "",    "",     15.0},
    {"&H",               kSpeed,    "B",   "B",    0.0},
    {"&O8",              kSpeed,    "B",   "B",    kAnyValue},
    {"&h10",             kSpeed,    "B",   "B",    kAnyValue},
    {"-&H10",            kSpeed,    "B",   "B",    kAnyValue},
    {"&H7FFFFFFF",       kInt32Up,  "",    "",     2147483647.0},
    {"&HFFFFFFFF",       kInt32Up,  "D",   "D",    4294967295.0},
    // No control character, no byte outside ASCII.
    {"5\r\nE",           kSpeed,    "B",   "B",    5.0},
    {"5\n",              kSpeed,    "B",   "B",    5.0},
    {"\t5",              kSpeed,    "B",   "B",    5.0},
    {"５",               kSpeed,    "B",   "B",    0.0},  // full-width digit
    // Beyond a double, and the words some conversions read as numbers.
    {"1e400",            kSpeed,    "CD",  "CD",   kInf},
    {"-1e400",           kPosition, "CD",  "CD",   -kInf},
    {"inf",              kSpeed,    "B",   "B",    0.0},
    {"nan",              kSpeed,    "B",   "B",    0.0},
    {"infinity",         kSpeed,    "B",   "B",    0.0},
    {"Infinity",         kSpeed,    "B",   "B",    0.0},
    {"NaN",              kSpeed,    "B",   "B",    0.0},
    // The bounds are inclusive.
    {"0",                kSpeed,    "",    "",     0.0},
    {"9999",             kSpeed,    "",    "",     9999.0},
    {"10000",            kSpeed,    "D",   "D",    10000.0},
    {"1",                kDrive,    "",    "",     1.0},
    {"240000",           kDrive,    "",    "",     240000.0},
    {"0",                kDrive,    "C",   "C",    0.0},
    {"240001",           kDrive,    "D",   "D",    240001.0},
    {"9999999",          kStep,     "",    "",     9999999.0},
    {"10000000",         kStep,     "D",   "D",    10000000.0},
    {"-9999999",         kPosition, "",    "",     -9999999.0},
    {"-10000000",        kPosition, "C",   "C",    -10000000.0},
};
// clang-format on

class NumberTextTable : public testing::TestWithParam<Case> {};

TEST_P(NumberTextTable, VerdictUnderBothLocales) {
  const Case& c = GetParam();
  const struct {
    const char* name;
    NumberFormat format;
    const char* fails;
  } locales[] = {
      {"English (United States)", NumberFormat::EnglishUnitedStates(), c.failsUs},
      {"German", NumberFormat::German(), c.failsDe},
  };
  for (const auto& locale : locales) {
    SCOPED_TRACE(locale.name);
    const NumberTextOutcome outcome =
        CheckNumberText(c.text, c.range.low, c.range.high, locale.format);
    EXPECT_EQ(FailedTests(outcome), locale.fails);
    EXPECT_EQ(outcome.Passed(), std::string(locale.fails).empty());
    if (c.leading) {
      EXPECT_EQ(outcome.leadingNumber, *c.leading);
    }
  }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char c : info.param.text) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberTextTable, testing::ValuesIn(kCases), CaseName);

// Locales whose symbols are not ASCII: their own spelling never passes, and
// the ASCII spelling still does.
struct SymbolCase {
  const char* locale;
  NumberFormat format;
  std::string text;
  Range range;
  const char* fails;
};

void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.locale << ": " << Escaped(c.text); }

NumberFormat FrenchLike() { return {",", "\u202F", "-", "+", "E"}; }
NumberFormat SwedishLike() { return {",", "\u00A0", "\u2212", "+", "\u00D710^"}; }

class NonAsciiSymbols : public testing::TestWithParam<SymbolCase> {};

TEST_P(NonAsciiSymbols, Verdict) {
  const SymbolCase& c = GetParam();
  EXPECT_EQ(FailedTests(CheckNumberText(c.text, c.range.low, c.range.high, c.format)), c.fails);
}

INSTANTIATE_TEST_SUITE_P(Cases, NonAsciiSymbols,
                         testing::Values(
                             // narrow no-break space as group separator
                             SymbolCase{"fr", FrenchLike(), "1\u202F000", kSpeed, "B"},
                             SymbolCase{"fr", FrenchLike(), "1000", kSpeed, ""},
                             SymbolCase{"fr", FrenchLike(), "1,5", kSpeed, "AF"},
                             // U+2212 minus and a "×10^" exponent
                             SymbolCase{"sv", SwedishLike(), "\u22125", kPosition, "B"},
                             SymbolCase{"sv", SwedishLike(), "-5", kPosition, ""},
                             SymbolCase{"sv", SwedishLike(), "5\u00D710^1", kSpeed, "B"},
                             SymbolCase{"sv", SwedishLike(), "5e1", kSpeed, ""}),
                         [](const testing::TestParamInfo<SymbolCase>& info) {
                           return std::to_string(info.index) + "_" + info.param.locale;
                         });

// No leading zero, blank, plus sign or separator; "-" only before a value
// other than 0.
bool IsPlainDecimal(const std::string& text) {
  const std::string digits = text.rfind('-', 0) == 0 ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  if (digits == "0") return text == "0";
  return digits[0] != '0';
}

struct SentCase {
  const char* typed;
  const char* sent;
};

void PrintTo(const SentCase& c, std::ostream* os) { *os << Escaped(c.typed); }

class WhatGoesOut : public testing::TestWithParam<SentCase> {};

// Once a text has passed, the command line carries the value that was
// checked; a text in plain decimal already goes out as typed.
TEST_P(WhatGoesOut, TheCheckedValueInPlainDecimal) {
  const SentCase& c = GetParam();
  ASSERT_TRUE(
      CheckNumberText(c.typed, kPosition.low, kPosition.high, NumberFormat::EnglishUnitedStates())
          .Passed());
  EXPECT_EQ(CheckedNumberText(c.typed), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhatGoesOut,
    testing::Values(SentCase{"1e3", "1000"}, SentCase{"1E3", "1000"}, SentCase{"&H10", "16"},
                    SentCase{"&O17", "15"}, SentCase{"+5", "5"}, SentCase{"007", "7"},
                    SentCase{"0500", "500"}, SentCase{" 5", "5"}, SentCase{"5 ", "5"},
                    SentCase{"-0", "0"}, SentCase{"5e-0", "5"}, SentCase{"0", "0"},
                    SentCase{"100", "100"}, SentCase{"-1234", "-1234"},
                    SentCase{"9999999", "9999999"}, SentCase{"-9999999", "-9999999"}),
    [](const testing::TestParamInfo<SentCase>& info) { return std::to_string(info.index); });

// Every text of up to four symbols from an alphabet of the characters that
// matter: whatever passes is printable ASCII, holds no fraction, and its
// leading number is the value of the whole text; what goes to the controller
// is that value in plain decimal. Group separators are left out of the
// alphabet: with them the leading number is, by rule, only the first group.
TEST(NumberTextSweep, WhatPassesIsPlainAsciiAndReadsAsChecked) {
  const std::vector<std::string> alphabet = {"0",  "1",  "7",  "9",    ".",      "e",     "E",
                                             "F",  "+",  "-",  " ",    "&",      "H",     "O",
                                             "\n", "\r", "\t", "\x7F", "\u00A0", "\uFF15"};
  const NumberFormat formats[] = {NumberFormat::EnglishUnitedStates(), NumberFormat::German()};
  const Range ranges[] = {kSpeed, kPosition};

  std::vector<std::string> texts = {""};
  for (std::size_t begin = 0, length = 0; length < 4; ++length) {
    const std::size_t end = texts.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (const std::string& symbol : alphabet) texts.push_back(texts[i] + symbol);
    }
    begin = end;
  }

  int passed = 0;
  for (const std::string& text : texts) {
    for (const NumberFormat& format : formats) {
      for (const Range& range : ranges) {
        const NumberTextOutcome outcome = CheckNumberText(text, range.low, range.high, format);
        if (!outcome.Passed()) continue;
        ++passed;
        SCOPED_TRACE(Escaped(text));
        for (const char ch : text) {
          const auto byte = static_cast<unsigned char>(ch);
          ASSERT_TRUE(byte >= 0x20 && byte <= 0x7E);
        }
        ASSERT_EQ(text.find('.'), std::string::npos);
        ASSERT_EQ(text.find(format.decimalSeparator), std::string::npos);

        const std::size_t first = text.find_first_not_of(' ');
        const std::string body = text.substr(first, text.find_last_not_of(' ') - first + 1);
        double whole = 0.0;
        if (body.rfind("&H", 0) == 0) {
          whole = static_cast<double>(std::strtoull(body.c_str() + 2, nullptr, 16));
        } else if (body.rfind("&O", 0) == 0) {
          whole = static_cast<double>(std::strtoull(body.c_str() + 2, nullptr, 8));
        } else {
          char* stop = nullptr;
          whole = std::strtod(body.c_str(), &stop);  // the "C" locale: no separators
          ASSERT_EQ(*stop, '\0');
        }
        ASSERT_EQ(outcome.leadingNumber, whole);
        ASSERT_GE(whole, range.low);
        ASSERT_LE(whole, range.high);

        // What goes out is that value, in plain decimal, and passes again.
        const std::string sent = CheckedNumberText(text);
        ASSERT_TRUE(IsPlainDecimal(sent)) << sent;
        ASSERT_EQ(std::strtod(sent.c_str(), nullptr), whole);
        ASSERT_TRUE(CheckNumberText(sent, range.low, range.high, format).Passed()) << sent;
        if (IsPlainDecimal(text)) {
          ASSERT_EQ(sent, text);
        }
      }
    }
  }
  EXPECT_GT(passed, 0);
}

}  // namespace
}  // namespace kerrow::ui
