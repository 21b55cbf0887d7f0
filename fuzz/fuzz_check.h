#pragma once
// What every fuzz target shares: a property that must hold for each input,
// and a failure report that names the property and shows the input, so that
// a finding can be read without a debugger.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kerrow::fuzz {

// The input under test, kept for the failure report.
class CurrentInput {
 public:
  CurrentInput(const std::uint8_t* data, std::size_t size) {
    data_ = data;
    size_ = size;
  }
  static const std::uint8_t* data() { return data_; }
  static std::size_t size() { return size_; }

 private:
  static inline const std::uint8_t* data_ = nullptr;
  static inline std::size_t size_ = 0;
};

// Bytes as a C string literal would show them.
inline std::string Escaped(const void* bytes, std::size_t count) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char c = p[i];
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

inline std::string Escaped(const std::string& text) { return Escaped(text.data(), text.size()); }

// Stops the run (libFuzzer then keeps the input as a crash artifact) when a
// property does not hold.
inline void Require(bool holds, const char* property, const std::string& detail = std::string()) {
  if (holds) return;
  std::fprintf(stderr, "\nproperty broken: %s\n", property);
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
  std::fprintf(stderr, "  input (%zu bytes): \"%s\"\n", CurrentInput::size(),
               Escaped(CurrentInput::data(), CurrentInput::size()).c_str());
  std::fflush(stderr);
  std::abort();
}

// Bit-for-bit equality of two doubles, telling -0 from +0.
inline bool SameDouble(double a, double b) {
  if (a != a || b != b) return false;
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace kerrow::fuzz
