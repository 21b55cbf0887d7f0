// The font choice: the largest size from the largest down at which every
// text fits its control, whatever the order in which the texts are given
// (the choice measures the likeliest to run over first, and stops at the
// first that does), and the controls' own fonts having the last word.

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <vector>

#include "ui/controls/caption_fit.h"
#include "ui/controls/ui_fonts.h"

using kerrow::ui::kLargestFontPixels;
using kerrow::ui::kSmallestFontPixels;
using kerrow::ui::PanelFont;

namespace {

int AdvanceAt(int pixels, const QString& text) {
  return QFontMetrics(PanelFont(pixels)).horizontalAdvance(text);
}

// The rule itself, text by text in the order given, size by size.
int LargestSizeThatFits(const kerrow::ui::TextsToFit& texts) {
  for (int pixels = kLargestFontPixels; pixels >= kSmallestFontPixels; --pixels) {
    const QFontMetrics metrics(PanelFont(pixels));
    if (std::all_of(texts.begin(), texts.end(), [&metrics](const kerrow::ui::TextToFit& entry) {
          return kerrow::ui::TextFits(*entry.control, entry.text, metrics);
        })) {
      return pixels;
    }
  }
  return kSmallestFontPixels;
}

}  // namespace

class CaptionFitTest : public QObject {
  Q_OBJECT

 private slots:
  void sameSizeInEveryOrder_data();
  void sameSizeInEveryOrder();
  void aControlsOwnFontHasTheLastWord_data();
  void aControlsOwnFontHasTheLastWord();
};

void CaptionFitTest::sameSizeInEveryOrder_data() {
  QTest::addColumn<int>("tightPixels");
  QTest::addColumn<int>("lessTightPixels");
  // Each text's label is as wide as the text at the size named; 0 for
  // wider than the text at any size, -1 for narrower than at any.
  QTest::newRow("two sizes ruled out by different texts") << 10 << 11;
  QTest::newRow("one size ruled out") << 11 << 0;
  QTest::newRow("the largest") << 0 << 0;
  QTest::newRow("none fits") << -1 << 11;
}

void CaptionFitTest::sameSizeInEveryOrder() {
  QFETCH(int, tightPixels);
  QFETCH(int, lessTightPixels);

  QWidget window;
  window.setFont(PanelFont(kLargestFontPixels));
  const QString texts[] = {QString::fromUtf8("初速度(L)："), QString::fromUtf8("ポジション："),
                           QStringLiteral("pps")};
  const int sizes[] = {tightPixels, lessTightPixels, 0};
  std::vector<QLabel*> labels;
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(texts[i], &window);
    const int width = sizes[i] > 0    ? AdvanceAt(sizes[i], texts[i])
                      : sizes[i] == 0 ? 4 * AdvanceAt(kLargestFontPixels, texts[i])
                                      : 1;
    label->setGeometry(0, 20 * i, width, 40);
    labels.push_back(label);
  }

  std::vector<int> order = {0, 1, 2};
  const int expected = [&] {
    kerrow::ui::TextsToFit given;
    for (int i : order) given.push_back({labels[i], texts[i]});
    return LargestSizeThatFits(given);
  }();
  do {
    kerrow::ui::TextsToFit given;
    for (int i : order) given.push_back({labels[i], texts[i]});
    window.setFont(PanelFont(kLargestFontPixels));
    kerrow::ui::ChooseFont(window, given);
    QCOMPARE(window.font().pixelSize(), expected);
  } while (std::next_permutation(order.begin(), order.end()));
}

void CaptionFitTest::aControlsOwnFontHasTheLastWord_data() {
  QTest::addColumn<int>("ownPixels");
  QTest::addColumn<int>("expected");
  // The label is as wide as its text at the largest size in the window's
  // font: it fits there unless the label draws in a larger font of its own.
  QTest::newRow("the window's font") << 0 << kLargestFontPixels;
  QTest::newRow("a larger font of its own") << kLargestFontPixels + 4 << kSmallestFontPixels;
}

void CaptionFitTest::aControlsOwnFontHasTheLastWord() {
  QFETCH(int, ownPixels);
  QFETCH(int, expected);

  QWidget window;
  window.setFont(PanelFont(kLargestFontPixels));
  const QString text = QString::fromUtf8("初速度(L)：");
  auto* label = new QLabel(text, &window);
  label->setGeometry(0, 0, AdvanceAt(kLargestFontPixels, text), 40);
  auto* other = new QLabel(QStringLiteral("pps"), &window);
  other->setGeometry(0, 40, 4 * AdvanceAt(kLargestFontPixels, QStringLiteral("pps")), 40);
  if (ownPixels > 0) {
    QFont own = label->font();
    own.setPixelSize(ownPixels);
    label->setFont(own);
  }
  kerrow::ui::ChooseFont(window, {{other, QStringLiteral("pps")}, {label, text}});
  QCOMPARE(window.font().pixelSize(), expected);
}

QTEST_MAIN(CaptionFitTest)
#include "caption_fit_test.moc"
