#include "ui/ui_fonts.h"

namespace kerrow::ui {

QStringList PanelFontFamilies() {
  return {
      // TrueType faces first: the panel opens and shapes them in less time
      // and memory than a large OpenType (CFF) collection.
      QStringLiteral("IPAGothic"),          QStringLiteral("TakaoGothic"),
      QStringLiteral("IPAexGothic"),        QStringLiteral("VL Gothic"),
      QStringLiteral("Noto Sans CJK JP"),   QStringLiteral("Noto Sans JP"),
      QStringLiteral("Source Han Sans JP"), QStringLiteral("MS UI Gothic"),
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
