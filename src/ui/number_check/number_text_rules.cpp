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

  std::size_t Position() const { return pos_; }

  std::size_t TakeDigits(bool (*isDigit)(char)) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    return pos_ - start;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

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

// A decimal form in the user's notation, spelt again in the notation of the
// leading number ("+", "-", ".", "e", no separators): "1,000" under a comma
// group separator gives "1000". Nothing when the body is not one.
std::optional<std::string> DecimalFormSpelling(std::string_view body, const NumberFormat& format) {
  Cursor cursor(body);
  std::string spelling;
  const auto takeSign = [&] {
    if (cursor.Take("+") || cursor.Take(format.positiveSign)) {
      spelling += '+';
    } else if (cursor.Take("-") || cursor.Take(format.negativeSign)) {
      spelling += '-';
    }
  };
  const auto takeDigits = [&] {
    const std::size_t start = cursor.Position();
    const std::size_t count = cursor.TakeDigits(IsDecimalDigit);
    spelling.append(body.substr(start, count));
    return count;
  };

  takeSign();
  // The integer part: digits, between which the locale's group separator may
  // stand, each separator with a digit on either side ("1,000", "1,5" and
  // "12,34" under a comma group separator; not ",5", "5," or "1,,0"). A
  // separator that is also the decimal separator can only be read as the
  // decimal separator.
  const std::string_view group =
      format.groupSeparator == format.decimalSeparator ? std::string_view{} : format.groupSeparator;
  std::size_t integerDigits = takeDigits();
  if (cursor.LooksAt(group) && integerDigits == 0) return std::nullopt;
  while (cursor.Take(group)) {
    const std::size_t more = takeDigits();
    if (more == 0) return std::nullopt;
    integerDigits += more;
  }
  std::size_t fractionDigits = 0;
  if (cursor.Take(format.decimalSeparator)) {
    spelling += '.';
    fractionDigits = takeDigits();
  }
  if (integerDigits + fractionDigits == 0) return std::nullopt;
  if (cursor.Take("E") || cursor.Take("e") || cursor.Take(format.exponent)) {
    spelling += 'e';
    takeSign();
    if (takeDigits() == 0) return std::nullopt;
  }
  if (!cursor.AtEnd()) return std::nullopt;
  return spelling;
}

}  // namespace

NumberFormat NumberFormat::EnglishUnitedStates() { return {".", ",", "-", "+", "E"}; }

NumberFormat NumberFormat::German() { return {",", ".", "-", "+", "E"}; }

bool HasNoDecimalPoint(const std::string& sText, const NumberFormat& format) {
  if (sText.find('.') != std::string::npos) return false;
  return format.decimalSeparator.empty() ||
         sText.find(format.decimalSeparator) == std::string::npos;
}

std::optional<double> WholeTextValue(const std::string& sText, const NumberFormat& format) {
  for (const char c : sText) {
    if (!IsPrintableAscii(c)) return std::nullopt;
  }
  const std::size_t first = sText.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = sText.find_last_not_of(' ');
  const std::string body = sText.substr(first, last - first + 1);
  // Either spelling is then wholly a number of the leading number's own
  // notation, so that reader gives its value.
  if (IsRadixForm(body)) return protocol::LeadingNumber(body);
  const std::optional<std::string> spelling = DecimalFormSpelling(body, format);
  if (!spelling) return std::nullopt;
  return protocol::LeadingNumber(*spelling);
}

bool IsNumericAsWhole(const std::string& sText, const NumberFormat& format) {
  return WholeTextValue(sText, format).has_value();
}

NumberTextOutcome CheckNumberText(const std::string& sText, std::int32_t lLow, std::int32_t lHigh,
                                  const NumberFormat& format) {
  NumberTextOutcome outcome;
  outcome.noDecimalPoint = HasNoDecimalPoint(sText, format);
  const std::optional<double> whole = WholeTextValue(sText, format);
  outcome.numericAsWhole = whole.has_value();
  outcome.leadingNumber = protocol::LeadingNumber(sText);
  // Infinity would pass one of the two bounds, and no bound holds for NaN;
  // neither is a number the controller can be given.
  const bool finite = std::isfinite(outcome.leadingNumber);
  outcome.atLeastLow = finite && outcome.leadingNumber >= static_cast<double>(lLow);
  outcome.atMostHigh = finite && outcome.leadingNumber <= static_cast<double>(lHigh);
  outcome.wholeNumber = std::trunc(outcome.leadingNumber) == outcome.leadingNumber;
  outcome.readsAsChecked = !whole || *whole == outcome.leadingNumber;
  return outcome;
}

std::string CheckedNumberText(const std::string& sText) {
  const std::optional<std::int64_t> value = protocol::RoundToInt64(protocol::LeadingNumber(sText));
  return protocol::PlainDecimal(value.value_or(0));
}

}  // namespace kerrow::ui
