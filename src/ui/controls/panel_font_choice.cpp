/*
 * Settles the window's font size at start-up, from memory where the setting and the texts' digest
 * both match, else by measuring. The calls go Begin, Settle, then AfterFirstFrame once
 * TakeFirstFrame has returned true. They share the kept record, which is dropped as soon as either
 * comparison fails.
 */
#include "ui/controls/panel_font_choice.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <cstdio>
#include <utility>

#include "ui/controls/ui_fonts.h"

namespace kerrow::ui {

std::string FontSetting(const QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QString setting =
      QStringLiteral("Qt %1; %2; %3; %4; scale %5")
          .arg(QString::fromLatin1(qVersion()), QGuiApplication::platformName(),
               window.style()->name(), PanelFont(kLargestFontPixels).families().join(u','),
               QString::number(screen != nullptr ? screen->devicePixelRatio() : 1.0));
  return setting.toStdString();
}

std::string TextsDigest(const TextsToFit& texts) {
  std::uint64_t hash = Fnv1a({});
  for (const TextToFit& entry : texts) {
    const std::string line = std::string(entry.control->metaObject()->className()) + ' ' +
                             std::to_string(entry.control->width()) + 'x' +
                             std::to_string(entry.control->height()) + ' ' +
                             entry.text.toStdString() + '\n';
    // Each line continues the previous hash, so the order of the texts counts too.
    hash = Fnv1a(line, hash);
  }
  // Sixteen hex digits, zero-padded, and the terminating null.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

void PanelFontChoice::Begin(QWidget& window) {
  int pixels = kLargestFontPixels;
  if (memory_ != nullptr) {
    setting_ = FontSetting(window);
    kept_ = memory_->Recall();
    if (kept_ && kept_->setting != setting_) kept_.reset();
    if (kept_) pixels = kept_->pixels;
  }
  // The controls are born with the panel's font, not the toolkit's default
  // one, which would be loaded for nothing (a frame measures its title at
  // once).
  window.setFont(PanelFont(pixels));
}

void PanelFontChoice::Settle(QWidget& window, TextsToFit texts) {
  texts_ = std::move(texts);
  if (memory_ != nullptr) textsDigest_ = TextsDigest(texts_);
  // Without a memory nothing was recalled, so this always measures.
  if (kept_ && kept_->texts == textsDigest_) {
    pixels_ = kept_->pixels;
  } else {
    kept_.reset();
    pixels_ = ChooseFont(window, texts_);
    measured_ = true;
  }
  // Due even when the size was measured just now, since it has yet to be stored.
  firstFrameDue_ = memory_ != nullptr;
}

bool PanelFontChoice::TakeFirstFrame() { return std::exchange(firstFrameDue_, false); }

void PanelFontChoice::AfterFirstFrame(QWidget& window) {
  if (memory_ == nullptr) return;
  if (!measured_) {
    pixels_ = ChooseFont(window, texts_);
    measured_ = true;
  }
  // A kept size that measures the same is not written again; if 12 was kept and 11 measured, the
  // record is replaced.
  if (!kept_ || kept_->pixels != pixels_) {
    memory_->Keep(RememberedFontSize{setting_, textsDigest_, pixels_});
    kept_ = RememberedFontSize{setting_, textsDigest_, pixels_};
  }
}

}  // namespace kerrow::ui
