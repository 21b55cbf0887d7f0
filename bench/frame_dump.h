#pragma once
// What a window shows, written down so that two programs' first frames can
// be compared: every visible control with the Qt class it is drawn as, its
// place and size, font, texts, entries, colours and state, one line each;
// and the window's image.

#include <QString>

class QWidget;

namespace kerrow::bench {

// Writes `path`.txt and `path`.png; false when either cannot be written.
bool DumpFrame(QWidget& window, const QString& path);

}  // namespace kerrow::bench
