#include "ui/ui_fonts.h"

namespace kerrow::ui {

QStringList PanelFontFamilies() {
  return {
      QStringLiteral("Noto Sans CJK JP"),   QStringLiteral("Noto Sans JP"),
      QStringLiteral("Source Han Sans JP"), QStringLiteral("IPAexGothic"),
      QStringLiteral("IPAGothic"),          QStringLiteral("MS UI Gothic"),
      QStringLiteral("Meiryo UI"),          QStringLiteral("Yu Gothic UI"),
      QStringLiteral("Hiragino Sans"),
  };
}

QFont PanelFont(int pixelSize) {
  QFont font;
  font.setFamilies(PanelFontFamilies());
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace kerrow::ui
