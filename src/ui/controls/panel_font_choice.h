#pragma once
// The window's font size at start-up: the largest at which every text fits
// (ChooseFont), measured before the window first shows, or, when a size was
// kept from an earlier start on the same setting and for the same texts and
// controls, that size at once and the measuring done again only once the
// first frame is on the screen (a size that no longer fits, after a change
// of the font's rendering that the setting does not name, is corrected
// then). The size found is kept for the next start.

#include <optional>
#include <string>

#include "ui/controls/caption_fit.h"
#include "ui/controls/font_size_memory.h"

class QWidget;

namespace kerrow::ui {

class PanelFontChoice {
 public:
  // With no memory the size is measured at every start and nothing is kept.
  explicit PanelFontChoice(FontSizeMemory* memory = nullptr) : memory_(memory) {}

  // Before the controls are made: gives the window the kept size, or the
  // largest, so that the controls are born with it.
  void Begin(QWidget& window);
  // Once the controls stand: measures now, unless the kept size was found
  // for these very texts and controls.
  void Settle(QWidget& window, TextsToFit texts);
  // True once, at the window's first paint, when something is left for
  // after the first frame.
  bool TakeFirstFrame();
  // After the first frame: measures a kept size again (the window gets the
  // right one if it differs) and keeps what was found.
  void AfterFirstFrame(QWidget& window);

 private:
  FontSizeMemory* memory_;
  std::string setting_;
  std::optional<RememberedFontSize> kept_;
  std::string textsDigest_;
  TextsToFit texts_;
  int pixels_ = 0;
  bool measured_ = false;
  bool firstFrameDue_ = false;
};

// The setting a size is found on, named without measuring: the toolkit's
// version, platform and style, the panel's font family, the screen's scale.
std::string FontSetting(const QWidget& window);

// A digest of every text with its control's kind and size.
std::string TextsDigest(const TextsToFit& texts);

}  // namespace kerrow::ui
