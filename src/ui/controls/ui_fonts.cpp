#include "ui/controls/ui_fonts.h"

namespace kerrow::ui {

QStringList PanelFontFamilies() {
  QStringList families;
#ifdef Q_OS_WIN
  // The Japanese user-interface faces that Windows itself ships, the newest
  // first.
  families << QStringLiteral("Yu Gothic UI") << QStringLiteral("Meiryo UI")
           << QStringLiteral("MS UI Gothic");
#endif
  // TrueType faces first: the panel opens and shapes them in less time and
  // memory than a large OpenType (CFF) collection.
  families << QStringLiteral("IPAGothic") << QStringLiteral("TakaoGothic")
           << QStringLiteral("IPAexGothic") << QStringLiteral("VL Gothic")
           << QStringLiteral("Noto Sans CJK JP") << QStringLiteral("Noto Sans JP")
           << QStringLiteral("Source Han Sans JP");
#ifndef Q_OS_WIN
  families << QStringLiteral("MS UI Gothic") << QStringLiteral("Meiryo UI")
           << QStringLiteral("Yu Gothic UI");
#endif
  families << QStringLiteral("Hiragino Sans");
  return families;
}

QFont PanelFont(int pixelSize) {
  QFont font;
  font.setFamilies(PanelFontFamilies());
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace kerrow::ui
