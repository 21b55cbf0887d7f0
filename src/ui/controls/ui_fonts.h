#pragma once
// The window's font: one that shows every Japanese caption, half-width
// katakana included, at a pixel size where no caption is cut by its control.

#include <QFont>
#include <QStringList>

namespace kerrow::ui {

// Largest and smallest pixel size tried; the largest that fits is used.
inline constexpr int kLargestFontPixels = 12;
inline constexpr int kSmallestFontPixels = 8;

// Japanese user-interface families, most wanted first: on Windows the faces
// Windows ships (Yu Gothic UI, Meiryo UI, MS UI Gothic); then the TrueType
// gothic faces of Debian (fonts-ipafont-gothic, fonts-takao-gothic,
// fonts-ipaexfont-gothic, fonts-vlgothic), Noto Sans CJK JP (fonts-noto-cjk)
// and its other packagings, then elsewhere the usual faces of Windows and
// macOS.
QStringList PanelFontFamilies();

// The panel's font at that size: the first of those families that is
// installed, alone (the toolkit takes a glyph it lacks from the system's
// fallback faces); the whole list when none is.
QFont PanelFont(int pixelSize);

}  // namespace kerrow::ui
