#include "ui/controls/ui_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringView>
#include <algorithm>

namespace kerrow::ui {

namespace {

// Whether the font database lists `family` by that name. (It names a
// family that several foundries make "Family [Foundry]".)
bool Listed(const QString& family) {
  const QStringList installed = QFontDatabase::families();
  return std::any_of(installed.begin(), installed.end(), [&family](const QString& name) {
    const qsizetype foundry = name.indexOf(QLatin1String(" ["));
    return QStringView(name)
               .left(foundry > 0 ? foundry : name.size())
               .compare(family, Qt::CaseInsensitive) == 0;
  });
}

// The family that the toolkit takes from the whole list, or none when it
// would take one from outside it (none of the list is installed).
QString FirstInstalledFamily(const QStringList& wanted) {
  // The first of the list, listed by its own name, is the toolkit's choice.
  if (!wanted.isEmpty() && Listed(wanted.first())) return wanted.first();
  // Otherwise the toolkit itself is asked, since it also knows families by
  // other names (localised ones): a font that takes no glyphs from other
  // faces is matched without sorting the system's fallback faces.
  QFont font;
  font.setFamilies(wanted);
  font.setStyleHint(QFont::SansSerif);
  font.setStyleStrategy(QFont::NoFontMerging);
  const QString family = QFontInfo(font).family();
  return wanted.contains(family, Qt::CaseInsensitive) ? family : QString();
}

// The families the panel's font asks for.
QStringList PanelFontRequest() {
  // A font of several families makes the toolkit sort the system's whole
  // font set for fallback faces at once, for every script of the texts
  // measured (Latin, hiragana, katakana, kanji and the common digits and
  // punctuation: five sorts, an eighth of the panel's start-up). A font of
  // one family asks for fallbacks only when that family lacks a glyph,
  // which the panel's faces do not for the panel's texts. The family is
  // the one the toolkit takes from the whole list; the list itself goes
  // when that is none of it, and the toolkit then looks as it always did.
  static const QString first = FirstInstalledFamily(PanelFontFamilies());
  return first.isEmpty() ? PanelFontFamilies() : QStringList{first};
}

}  // namespace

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
  font.setFamilies(PanelFontRequest());
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace kerrow::ui
