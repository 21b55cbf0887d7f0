/*
 * Turns a byte buffer into quoted, escaped text, so that line ends and quotes in the data cannot
 * break up a trace line.
 */
#include "sim/driver/call_trace.h"

namespace kerrow::sim::trace {

std::string Bytes(const void* data, long count) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "\"";
  // Unsigned, so a byte above 127 still gives kHex indexes of 0..15: 0xC3 becomes \xC3.
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (long i = 0; bytes != nullptr && i < count; ++i) {
    const unsigned char b = bytes[i];
    if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out + "\"";
}

}  // namespace kerrow::sim::trace
