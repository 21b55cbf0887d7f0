// The panel's font: asked for by one family, it is the face that the
// toolkit takes from the whole list of wanted families, at every size tried.

#include <QFont>
#include <QFontInfo>
#include <QtTest>

#include "ui/controls/ui_fonts.h"

class UiFontsTest : public QObject {
  Q_OBJECT

 private slots:
  void sameFaceAsTheWholeList();
};

void UiFontsTest::sameFaceAsTheWholeList() {
  for (int pixels = kerrow::ui::kSmallestFontPixels; pixels <= kerrow::ui::kLargestFontPixels;
       ++pixels) {
    QFont whole;
    whole.setFamilies(kerrow::ui::PanelFontFamilies());
    whole.setStyleHint(QFont::SansSerif);
    whole.setPixelSize(pixels);
    const QFontInfo expected(whole);
    const QFontInfo panel(kerrow::ui::PanelFont(pixels));
    QCOMPARE(panel.family(), expected.family());
    QCOMPARE(panel.styleName(), expected.styleName());
    QCOMPARE(panel.pixelSize(), expected.pixelSize());
    QCOMPARE(panel.weight(), expected.weight());
  }
}

QTEST_MAIN(UiFontsTest)
#include "ui_fonts_test.moc"
