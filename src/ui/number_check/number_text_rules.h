#pragma once
// The four tests that a typed number passes before it may go into a command
// line, as plain functions over UTF-8 text. The window's NumberCheck runs
// them on a box's text and, on failure, puts the operator back into the box.
//
// A text that passes goes to the controller character for character, so the
// tests are strict about what may stand in it: printable ASCII only, no
// fraction in any spelling of the user's locale, and a leading number that
// is a finite value within the range.

#include <cstdint>
#include <optional>
#include <string>

namespace kerrow::ui {

// The user's number notation as the platform's number conversion sees it
// (QLocale's decimalPoint, groupSeparator, negativeSign, positiveSign and
// exponential, as UTF-8). An empty symbol means the locale has none.
struct NumberFormat {
  std::string decimalSeparator;
  std::string groupSeparator;
  std::string negativeSign;
  std::string positiveSign;
  std::string exponent;

  // "C" and English (United States): 1,234.5 and 1E3.
  static NumberFormat EnglishUnitedStates();
  // German (Germany): 1.234,5 and 1E3.
  static NumberFormat German();
};

// The outcome of each test on one text, and the leading number they used.
struct NumberTextOutcome {
  bool noDecimalPoint = false;  // A: neither "." nor the locale's decimal separator
  bool numericAsWhole = false;  // B: the whole text is one number
  bool atLeastLow = false;      // C: leading number >= lLow
  bool atMostHigh = false;      // D: leading number <= lHigh
  bool wholeNumber = false;     // E: the leading number has no fractional part
  bool readsAsChecked = false;  // F: read as a whole, the text has the leading number's value
  double leadingNumber = 0.0;

  bool Passed() const {
    return noDecimalPoint && numericAsWhole && atLeastLow && atMostHigh && wholeNumber &&
           readsAsChecked;
  }
};

// Test A. "." is refused under every locale, and the locale's own decimal
// separator as well: under a comma locale "1,5" would otherwise pass as 1.
bool HasNoDecimalPoint(const std::string& sText, const NumberFormat& format);

// Test B. The whole text is one number in the user's notation, with blanks
// (the space character only) allowed at both ends:
//   - a sign: "+" or "-", or the locale's own positive or negative sign;
//   - digits, between which the locale's group separator may stand, each
//     separator with a digit on either side ("1,000", "12,345,678", "1,5"
//     and "1234,567" under a comma group separator; ",5", "5," and "1,,0"
//     are not numbers there);
//   - then optionally the locale's decimal separator and digits; a number
//     may also begin or end at the separator (".5" and "5." read as numbers,
//     as the platform's conversion reads them; test A refuses both anyway);
//   - then optionally an exponent: "E", "e" or the locale's own exponent
//     symbol, an optional sign, one or more digits;
//   - or instead of all that "&H" and hexadecimal digits (either case) or
//     "&O" and octal digits, with no sign. Only the upper-case "&H" and "&O"
//     spellings are read.
// Words that some conversions read as numbers ("inf", "nan", "Infinity") are
// not numbers here, nor are trailing signs, parentheses, currency signs, a
// "D" exponent or "0x" prefixes.
//
// Any byte outside printable ASCII (0x20 to 0x7E) anywhere in the text fails
// the test: no line break, tab or other control character, and no full-width
// digit or other non-ASCII character may reach a command line. A locale
// symbol that is not ASCII (a no-break space group separator, a U+2212 minus)
// therefore never lets a text through.
//
// This is deliberately our own reader over the locale's symbols rather than
// the toolkit's conversion: the rule is then exact, the same on every
// platform, and accepts nothing that the leading number reads differently
// or that the controller would receive as something other than typed ASCII.
bool IsNumericAsWhole(const std::string& sText, const NumberFormat& format);

// The value of the whole text when test B holds: the number as the user's
// notation reads it, separators and all ("1,000" is 1000 under a comma group
// separator). Nothing otherwise.
std::optional<double> WholeTextValue(const std::string& sText, const NumberFormat& format);

// All the tests, every time, on the same text. C and D compare the leading
// number (kerrow::protocol::LeadingNumber) with the bounds, which a double
// holds exactly; a leading number beyond the range of a double (infinite, or
// not a number) fails both. E refuses a value with a fraction ("5e-1"); F a
// text whose whole reading differs from its leading number (F holds when B
// fails: there is no whole reading then, and B has refused the text).
NumberTextOutcome CheckNumberText(const std::string& sText, std::int32_t lLow, std::int32_t lHigh,
                                  const NumberFormat& format);

// What goes into a command line for a text that passed the check: its value
// as plain decimal text ("1e3" gives "1000", "&H10" "16", "+5" and " 5" "5",
// "007" "7", "-0" "0"). A text that is plain decimal already comes back as
// it is.
std::string CheckedNumberText(const std::string& sText);

}  // namespace kerrow::ui
