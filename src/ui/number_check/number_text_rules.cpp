#include "ui/number_check/number_text_rules.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

#include "protocol/numbers.h"

namespace kerrow::ui {

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsPrintableAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte <= 0x7E;
}

// Reads a text from left to right, one token at a time.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }

  // An empty token never matches: a symbol the locale lacks is never read.
  bool LooksAt(std::string_view token) const {
    return !token.empty() && text_.substr(pos_, token.size()) == token;
  }

  bool Take(std::string_view token) {
    if (!LooksAt(token)) return false;
    pos_ += token.size();
    return true;
  }

  std::size_t TakeDigits(bool (*isDigit)(char)) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    return pos_ - start;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool TakeSign(Cursor& cursor, const NumberFormat& format) {
  return cursor.Take("+") || cursor.Take("-") || cursor.Take(format.positiveSign) ||
         cursor.Take(format.negativeSign);
}

// The integer part: digits, between which the locale's group separator may
// stand, each separator with a digit on either side ("1,000", "1,5" and
// "12,34" under a comma group separator; not ",5", "5," or "1,,0"). Gives
// the number of digits read, or nothing when a group separator stands where
// it cannot.
std::optional<std::size_t> TakeIntegerDigits(Cursor& cursor, const NumberFormat& format) {
  std::size_t digits = cursor.TakeDigits(IsDecimalDigit);
  // A separator that is also the decimal separator can only be read as the
  // decimal separator.
  const std::string_view group =
      format.groupSeparator == format.decimalSeparator ? std::string_view{} : format.groupSeparator;
  if (!cursor.LooksAt(group)) return digits;
  if (digits == 0) return std::nullopt;
  while (cursor.Take(group)) {
    const std::size_t more = cursor.TakeDigits(IsDecimalDigit);
    if (more == 0) return std::nullopt;
    digits += more;
  }
  return digits;
}

// The "&H" and "&O" forms: the prefix and at least one digit, nothing else.
bool IsRadixForm(std::string_view body) {
  bool (*isDigit)(char) = nullptr;
  if (body.substr(0, 2) == "&H") {
    isDigit = IsHexDigit;
  } else if (body.substr(0, 2) == "&O") {
    isDigit = IsOctalDigit;
  } else {
    return false;
  }
  Cursor cursor(body.substr(2));
  return cursor.TakeDigits(isDigit) > 0 && cursor.AtEnd();
}

bool IsDecimalForm(std::string_view body, const NumberFormat& format) {
  Cursor cursor(body);
  TakeSign(cursor, format);
  const std::optional<std::size_t> integerDigits = TakeIntegerDigits(cursor, format);
  if (!integerDigits) return false;
  std::size_t fractionDigits = 0;
  if (cursor.Take(format.decimalSeparator)) fractionDigits = cursor.TakeDigits(IsDecimalDigit);
  if (*integerDigits + fractionDigits == 0) return false;
  if (cursor.Take("E") || cursor.Take("e") || cursor.Take(format.exponent)) {
    TakeSign(cursor, format);
    if (cursor.TakeDigits(IsDecimalDigit) == 0) return false;
  }
  return cursor.AtEnd();
}

}  // namespace

NumberFormat NumberFormat::EnglishUnitedStates() { return {".", ",", "-", "+", "E"}; }

NumberFormat NumberFormat::German() { return {",", ".", "-", "+", "E"}; }

bool HasNoDecimalPoint(const std::string& sText, const NumberFormat& format) {
  if (sText.find('.') != std::string::npos) return false;
  return format.decimalSeparator.empty() ||
         sText.find(format.decimalSeparator) == std::string::npos;
}

bool IsNumericAsWhole(const std::string& sText, const NumberFormat& format) {
  for (const char c : sText) {
    if (!IsPrintableAscii(c)) return false;
  }
  const std::size_t first = sText.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const std::size_t last = sText.find_last_not_of(' ');
  const std::string_view body = std::string_view(sText).substr(first, last - first + 1);
  return IsRadixForm(body) || IsDecimalForm(body, format);
}

NumberTextOutcome CheckNumberText(const std::string& sText, std::int32_t lLow, std::int32_t lHigh,
                                  const NumberFormat& format) {
  NumberTextOutcome outcome;
  outcome.noDecimalPoint = HasNoDecimalPoint(sText, format);
  outcome.numericAsWhole = IsNumericAsWhole(sText, format);
  outcome.leadingNumber = protocol::LeadingNumber(sText);
  // Infinity would pass one of the two bounds, and no bound holds for NaN;
  // neither is a number the controller can be given.
  const bool finite = std::isfinite(outcome.leadingNumber);
  outcome.atLeastLow = finite && outcome.leadingNumber >= static_cast<double>(lLow);
  outcome.atMostHigh = finite && outcome.leadingNumber <= static_cast<double>(lHigh);
  return outcome;
}

}  // namespace kerrow::ui
