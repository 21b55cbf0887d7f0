#pragma once
// Number helpers shared by the command language, the input check and the
// preset: the leading number of a text, rounding to an integer, and plain
// decimal text. None of them depends on the user's locale.

#include <cstdint>
#include <optional>
#include <string>

namespace kerrow::protocol {

// The number at the start of a text. Blanks, tabs and line feeds are skipped
// wherever they stand (so "1 2" reads 12); then an optional sign, decimal
// digits with at most one ".", an optional exponent (E or e, an optional
// sign, digits); or "&H" and hexadecimal digits, or "&O" and octal digits
// (the letters in either case). An exponent letter without digits after it
// is not part of the number ("1e" reads 1). Reading stops at the first
// character that cannot continue the number; a text that does not begin
// with a number reads as 0. "." is the only decimal point.
//
// The value is the correctly rounded double. Beyond the range of a double
// it is +-infinity, below it +-0. Hexadecimal and octal forms are unsigned
// magnitudes of any length ("&HFFFF" is 65535, not -1).
double LeadingNumber(const std::string& text);
// Whether the text begins with a number at all, read as LeadingNumber reads
// it: at least one digit after the optional sign (or after "&H" / "&O").
// A text for which this is false reads as 0 without holding a 0.
bool HasLeadingNumber(const std::string& text);

// Nearest integer, an exact half to the even neighbour (12.5 gives 12, 13.5
// gives 14, -12.5 gives -12). Empty when the value is not finite or its
// rounding lies outside the signed 32-bit range.
std::optional<std::int32_t> RoundToInt32(double value);
// The same rounding into the signed 64-bit range.
std::optional<std::int64_t> RoundToInt64(double value);

// No leading zeros, blanks, plus sign or separators; "-" before a negative value.
std::string PlainDecimal(std::int64_t value);

}  // namespace kerrow::protocol
