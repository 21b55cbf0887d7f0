#pragma once
// The panel's font size as found at an earlier start, kept between starts:
// finding it measures every text the window can show at each size tried,
// which is a fifth of the panel's start-up, while the answer only changes
// with the toolkit, its style, the font installed, the screen's scale or the
// texts themselves. Kept as a small text file, read and written by plain
// functions over std::string.

#include <cstdint>
#include <optional>
#include <string>

namespace kerrow::ui {

struct RememberedFontSize {
  // What the size was found on, named without measuring anything: the
  // toolkit's version, its platform and style, the font's family, the
  // screen's scale.
  std::string setting;
  // A digest of every text measured with its control's kind and size.
  std::string texts;
  int pixels = 0;
};

// The kept size from a file's text; nothing when the text is not exactly
// one written by WriteRememberedFontSize with a size the panel may use.
std::optional<RememberedFontSize> ReadRememberedFontSize(const std::string& text);

// The file's text for a size (line breaks within the fields become spaces).
std::string WriteRememberedFontSize(const RememberedFontSize& remembered);

// 64-bit FNV-1a over the bytes, continued from `hash`: a digest that is the
// same on every machine and in every run.
std::uint64_t Fnv1a(const std::string& bytes, std::uint64_t hash = 14695981039346656037ULL);

// Where the size is kept between starts.
class FontSizeMemory {
 public:
  virtual ~FontSizeMemory() = default;
  virtual std::optional<RememberedFontSize> Recall() = 0;
  virtual void Keep(const RememberedFontSize& remembered) = 0;
};

}  // namespace kerrow::ui
