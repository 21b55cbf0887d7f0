// The leading-number reader over arbitrary bytes.
//
// It feeds the limit checks of typed numbers, the preset value and every
// position the controller reports, so besides never failing it must read
// exactly the value a correctly rounding conversion gives for the same
// digits, and never a NaN.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include "fuzz_check.h"
#include "protocol/numbers.h"

namespace {

using kerrow::fuzz::Require;
using kerrow::fuzz::SameDouble;
using kerrow::protocol::LeadingNumber;

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

std::string WithoutSkipped(const std::string& text) {
  std::string s;
  for (const char c : text) {
    if (!IsSkipped(c)) s += c;
  }
  return s;
}

// The longest start of s in decimal notation: sign, digits with at most one
// point (at least one digit), and an exponent only when it has digits.
std::string DecimalPrefix(const std::string& s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::string();
  std::size_t end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t firstExponentDigit = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (j > firstExponentDigit) end = j;
  }
  return s.substr(0, end);
}

// What the C library's correctly rounding conversion makes of the same
// notation: strtod for decimal and hexadecimal digits (the program's own
// locale is "C" here), exact integer arithmetic for short octal forms.
// Returns false when there is no reference for this text.
bool Reference(const std::string& text, double& value) {
  const std::string s = WithoutSkipped(text);
  if (s.size() >= 2 && s[0] == '&') {
    const char kind = s[1];
    std::size_t i = 2;
    if (kind == 'H' || kind == 'h') {
      std::string hex = "0x";
      while (i < s.size() && IsHexDigit(s[i])) hex += s[i++];
      value = hex.size() == 2 ? 0.0 : std::strtod(hex.c_str(), nullptr);
      return true;
    }
    if (kind == 'O' || kind == 'o') {
      while (i < s.size() && s[i] == '0') ++i;
      std::uint64_t exact = 0;
      std::size_t digits = 0;
      for (; i < s.size() && s[i] >= '0' && s[i] <= '7'; ++i, ++digits) {
        exact = exact * 8 + static_cast<std::uint64_t>(s[i] - '0');
      }
      // 21 octal digits are 63 bits: beyond that there is no exact integer.
      if (digits > 21) return false;
      value = static_cast<double>(exact);
      return true;
    }
    value = 0.0;
    return true;
  }
  const std::string prefix = DecimalPrefix(s);
  value = prefix.empty() ? 0.0 : std::strtod(prefix.c_str(), nullptr);
  return true;
}

// The shortest text that reads back as the same double.
std::string Canonical(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  Require(result.ec == std::errc(), "to_chars formats every finite double");
  return std::string(buffer, result.ptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kerrow::fuzz::CurrentInput input(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);

  const double value = LeadingNumber(text);
  Require(!std::isnan(value), "the leading number is never NaN");

  double expected = 0.0;
  if (Reference(text, expected)) {
    // -0 and +0 compare equal on purpose: the sign of a zero never matters
    // to a range check or a rounded position.
    Require(value == expected, "the leading number is the correctly rounded value",
            "read " + Canonical(value) + ", expected " + Canonical(expected));
  }

  if (std::isfinite(value)) {
    const std::string canonical = Canonical(value);
    Require(SameDouble(LeadingNumber(canonical), value),
            "the leading number reads its own canonical text back unchanged",
            "canonical text " + canonical);
  } else {
    Require(SameDouble(LeadingNumber(value > 0 ? "1e400" : "-1e400"), value),
            "an infinite reading keeps its sign");
  }

  // Blanks, tabs and line feeds count nowhere, wherever they are put.
  if (size > 0) {
    const std::size_t at = data[0] % (size + 1);
    static const char kSkipped[] = {' ', '\t', '\n'};
    std::string spaced = text;
    spaced.insert(at, 1, kSkipped[data[size - 1] % 3]);
    Require(SameDouble(LeadingNumber(spaced), value), "a blank, tab or line feed changes nothing",
            "spaced text \"" + kerrow::fuzz::Escaped(spaced) + "\"");
  }

  // A character that can continue no number ends the reading; whatever
  // follows it is never looked at. The carriage return of a position reply
  // relies on this.
  static const char* const kEnders[] = {"\r", "\r\n", "Z", ",", "/", "x"};
  for (const char* ender : kEnders) {
    Require(SameDouble(LeadingNumber(text + ender + "12345"), value),
            "a character that continues no number ends it", std::string("ender ") + ender);
  }
  std::string withNul = text;
  withNul += '\0';
  withNul += "9";
  Require(SameDouble(LeadingNumber(withNul), value), "a NUL ends the number");
  return 0;
}
