#pragma once
// Number helpers shared by the command language, the input check and the
// preset: the leading number of a text, rounding to a 32-bit integer, and
// plain decimal text.

#include <cstdint>
#include <optional>
#include <string>

namespace kerrow::protocol {

// The number at the start of a text. Blanks, tabs and line feeds are skipped
// wherever they stand; then an optional sign, decimal digits with at most one
// ".", an optional exponent; or "&H" hexadecimal / "&O" octal digits. A text
// that does not begin with a number reads as 0. Beyond the range of a double
// the result is +-infinity (never undefined behaviour).
double LeadingNumber(const std::string& text);

// Nearest integer, an exact half to the even neighbour. Empty when the value
// is not finite or lies outside the signed 32-bit range.
std::optional<std::int32_t> RoundToInt32(double value);

// No leading zeros, blanks, plus sign or separators; "-" before a negative value.
std::string PlainDecimal(std::int64_t value);

}  // namespace kerrow::protocol
