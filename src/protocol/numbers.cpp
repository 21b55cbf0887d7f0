#include "protocol/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kerrow::protocol {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Past these powers of ten a value is certainly beyond (or below) every
// double, so the conversion below never sees an unbounded exponent.
constexpr std::int64_t kOverflowExponent = 400;
constexpr std::int64_t kUnderflowExponent = -400;
// Exponent digits are accumulated up to here and then ignored: the value is
// far out of range long before.
constexpr std::int64_t kExponentCap = 1000000000;

// Parses what from_chars is handed, a canonical text we built ourselves.
// The text is never out of form; out of range means overflow when `huge`.
double convert(const std::string& canonical, std::chars_format format, bool huge) {
  double value = 0;
  const char* first = canonical.data();
  const auto result = std::from_chars(first, first + canonical.size(), value, format);
  if (result.ec == std::errc::result_out_of_range) return huge ? kInfinity : 0.0;
  if (result.ec != std::errc()) return 0.0;
  return value;
}

// Hexadecimal digits (no leading zeros) as a correctly rounded magnitude.
double fromHexDigits(const std::string& digits) {
  if (digits.empty()) return 0.0;
  // 16^257 is beyond the largest double.
  if (digits.size() > 257) return kInfinity;
  return convert(digits, std::chars_format::hex, true);
}

double hexForm(const std::string& s, std::size_t i) {
  std::string digits;
  for (; i < s.size() && isHexDigit(s[i]); ++i) {
    if (digits.empty() && s[i] == '0') continue;
    digits += s[i];
  }
  return fromHexDigits(digits);
}

double octalForm(const std::string& s, std::size_t i) {
  std::string bits;
  for (; i < s.size() && isOctalDigit(s[i]); ++i) {
    const int d = s[i] - '0';
    bits += (d & 4) != 0 ? '1' : '0';
    bits += (d & 2) != 0 ? '1' : '0';
    bits += (d & 1) != 0 ? '1' : '0';
  }
  // Regroup the bits into hexadecimal digits, so that the one correctly
  // rounding conversion serves both forms.
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  static const char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (std::size_t k = 0; k < bits.size(); k += 4) {
    const int nibble = (bits[k] - '0') * 8 + (bits[k + 1] - '0') * 4 + (bits[k + 2] - '0') * 2 +
                       (bits[k + 3] - '0');
    if (digits.empty() && nibble == 0) continue;
    digits += kHex[nibble];
  }
  return fromHexDigits(digits);
}

double decimalForm(const std::string& s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::string integerDigits;
  std::string fractionDigits;
  bool point = false;
  for (; i < n; ++i) {
    if (isDigit(s[i])) {
      (point ? fractionDigits : integerDigits) += s[i];
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (integerDigits.empty() && fractionDigits.empty()) return 0.0;  // "+", "-", "."

  std::int64_t exponent = 0;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    std::size_t j = i + 1;
    bool exponentNegative = false;
    if (j < n && (s[j] == '+' || s[j] == '-')) {
      exponentNegative = s[j] == '-';
      ++j;
    }
    for (; j < n && isDigit(s[j]); ++j) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (s[j] - '0');
    }
    if (exponentNegative) exponent = -exponent;
  }

  // value = 0.<significant digits> x 10^scale
  const std::string all = integerDigits + fractionDigits;
  const std::size_t lead = all.find_first_not_of('0');
  if (lead == std::string::npos) return negative ? -0.0 : 0.0;
  const std::size_t last = all.find_last_not_of('0');
  const std::string significant = all.substr(lead, last - lead + 1);
  const std::int64_t scale =
      static_cast<std::int64_t>(integerDigits.size()) - static_cast<std::int64_t>(lead) + exponent;

  double magnitude = 0.0;
  if (scale > kOverflowExponent) {
    magnitude = kInfinity;
  } else if (scale >= kUnderflowExponent) {
    magnitude = convert("0." + significant + "e" + std::to_string(scale),
                        std::chars_format::general, scale > 0);
  }
  return negative ? -magnitude : magnitude;
}

// Nearest integer, ties to even, for a finite value.
double roundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;  // exact: both lie within 1 of each other
  if (fraction > 0.5) return below + 1.0;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

}  // namespace

double LeadingNumber(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (!isSkipped(c)) s += c;
  }
  if (s.size() >= 2 && s[0] == '&') {
    if (s[1] == 'H' || s[1] == 'h') return hexForm(s, 2);
    if (s[1] == 'O' || s[1] == 'o') return octalForm(s, 2);
    return 0.0;
  }
  return decimalForm(s);
}

bool HasLeadingNumber(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (!isSkipped(c)) s += c;
  }
  if (s.size() >= 2 && s[0] == '&') {
    if (s[1] == 'H' || s[1] == 'h') return s.size() > 2 && isHexDigit(s[2]);
    if (s[1] == 'O' || s[1] == 'o') return s.size() > 2 && isOctalDigit(s[2]);
    return false;
  }
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && isDigit(s[i])) return true;
  // ".5" is a number, "." alone is not.
  return i + 1 < s.size() && s[i] == '.' && isDigit(s[i + 1]);
}

std::optional<std::int32_t> RoundToInt32(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = roundHalfEven(value);
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

std::optional<std::int64_t> RoundToInt64(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = roundHalfEven(value);
  // 2^63 is a double, 2^63 - 1 is not: the upper bound is exclusive.
  if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(rounded);
}

std::string PlainDecimal(std::int64_t value) { return std::to_string(value); }

}  // namespace kerrow::protocol
