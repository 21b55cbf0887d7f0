/*
 * Turns a remembered font size into four lines of text and back, and hashes bytes for digests. The
 * writer flattens line breaks in its fields, so the reader can expect one field per line. Any
 * mismatch makes the reader return nothing.
 */
#include "ui/controls/font_size_memory.h"

#include <vector>

#include "ui/controls/ui_fonts.h"

namespace kerrow::ui {

namespace {

constexpr const char* kFirstLine = "kerrow-control panel font size 1";

std::string OneLine(std::string field) {
  for (char& c : field) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return field;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  // Empty lines between breaks are kept, but the final break adds none: "a\n\nb\n" gives three
  // lines.
  while (start < text.size()) {
    const std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::optional<RememberedFontSize> ReadRememberedFontSize(const std::string& text) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  const std::vector<std::string> lines = Lines(text);
  if (lines.size() != 4 || lines[0] != kFirstLine) return std::nullopt;
  const std::string& pixels = lines[3];
  // Two digits at most, so the sum cannot overflow: "12" gives 1, then 1 * 10 + 2.
  if (pixels.empty() || pixels.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : pixels) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < kSmallestFontPixels || value > kLargestFontPixels) return std::nullopt;
  return RememberedFontSize{lines[1], lines[2], value};
}

std::string WriteRememberedFontSize(const RememberedFontSize& remembered) {
  return std::string(kFirstLine) + '\n' + OneLine(remembered.setting) + '\n' +
         OneLine(remembered.texts) + '\n' + std::to_string(remembered.pixels) + '\n';
}

std::uint64_t Fnv1a(const std::string& bytes, std::uint64_t hash) {
  for (const char c : bytes) {
    // Where char is signed, bytes above 127 would otherwise sign-extend and alter the hash's upper
    // bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace kerrow::ui
