// The window's font size kept between starts: the first start measures and
// keeps the size once the first frame is on the screen; a later start on
// the same setting and texts shows the kept size at once, measures again
// after the first frame and corrects a size that no longer fits; a size
// kept for another setting or other texts is measured before the window
// shows, as with no memory at all.

#include <QFont>
#include <QtTest>
#include <optional>
#include <vector>

#include "ui/controls/font_size_memory.h"
#include "ui/controls/panel_font_choice.h"
#include "ui/controls/ui_fonts.h"
#include "ui/support/panel_fixture.h"

using kerrow::ui::FontSizeMemory;
using kerrow::ui::RememberedFontSize;
using namespace kerrow::ui::testing;

namespace {

class MemoryDouble final : public FontSizeMemory {
 public:
  std::optional<RememberedFontSize> kept;
  std::vector<RememberedFontSize> keeps;

  std::optional<RememberedFontSize> Recall() override { return kept; }
  void Keep(const RememberedFontSize& remembered) override {
    keeps.push_back(remembered);
    kept = remembered;
  }
};

int FontPixels(const QWidget& window) { return window.font().pixelSize(); }

// The size the window measures for itself with no memory: the right one.
int MeasuredPixels() {
  Panel p;
  p.start();
  return FontPixels(*p.window);
}

// The setting and the digest of the texts, as a window on this machine
// names them (a first start keeps them).
RememberedFontSize ThisSetting() {
  MemoryDouble memory;
  Panel p;
  p.fontMemory = &memory;
  p.start();
  p.window->show();
  if (!QTest::qWaitFor([&memory] { return !memory.keeps.empty(); }, 10000)) return {};
  return memory.keeps.front();
}

void ShowAndLetTheFirstFrameBy(QWidget& window) {
  window.show();
  // The first frame is painted as the window is exposed; the check then
  // waits in the event queue.
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
}

bool SameKeep(const RememberedFontSize& a, const RememberedFontSize& b) {
  return a.setting == b.setting && a.texts == b.texts && a.pixels == b.pixels;
}

}  // namespace

class FontMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void firstStart_measuresAndKeepsAfterTheFirstFrame();
  void keptSize_shownAtOnceAndCheckedAfterTheFirstFrame_data();
  void keptSize_shownAtOnceAndCheckedAfterTheFirstFrame();
  void keptForAnotherSettingOrOtherTexts_measuredBeforeTheWindowShows_data();
  void keptForAnotherSettingOrOtherTexts_measuredBeforeTheWindowShows();

 private:
  int measured_ = 0;
  RememberedFontSize here_;
};

void FontMemoryTest::initTestCase() {
  measured_ = MeasuredPixels();
  here_ = ThisSetting();
  QCOMPARE(here_.pixels, measured_);
  QVERIFY(!here_.setting.empty());
  QCOMPARE(here_.texts.size(), std::size_t{16});
}

void FontMemoryTest::firstStart_measuresAndKeepsAfterTheFirstFrame() {
  MemoryDouble memory;
  Panel p;
  p.fontMemory = &memory;
  p.start();
  QCOMPARE(FontPixels(*p.window), measured_);
  // Nothing is written before the window is on the screen.
  QVERIFY(memory.keeps.empty());
  ShowAndLetTheFirstFrameBy(*p.window);
  QCOMPARE(memory.keeps.size(), std::size_t{1});
  QVERIFY(SameKeep(memory.keeps.front(), here_));
  QCOMPARE(FontPixels(*p.window), measured_);
  // Later frames change nothing.
  p.window->repaint();
  QCoreApplication::processEvents();
  QCOMPARE(memory.keeps.size(), std::size_t{1});
}

void FontMemoryTest::keptSize_shownAtOnceAndCheckedAfterTheFirstFrame_data() {
  QTest::addColumn<int>("keptPixels");
  QTest::newRow("the right size") << measured_;
  // As after a change of the font's rendering that the setting does not
  // name: too large, too small.
  QTest::newRow("too large") << kerrow::ui::kLargestFontPixels;
  QTest::newRow("too small") << kerrow::ui::kSmallestFontPixels;
}

void FontMemoryTest::keptSize_shownAtOnceAndCheckedAfterTheFirstFrame() {
  QFETCH(int, keptPixels);
  QVERIFY(keptPixels != measured_ || QTest::currentDataTag() == QByteArray("the right size"));
  MemoryDouble memory;
  memory.kept = RememberedFontSize{here_.setting, here_.texts, keptPixels};
  Panel p;
  p.fontMemory = &memory;
  p.start();
  // Taken as kept, unmeasured.
  QCOMPARE(FontPixels(*p.window), keptPixels);
  ShowAndLetTheFirstFrameBy(*p.window);
  QCOMPARE(FontPixels(*p.window), measured_);
  for (QWidget* control : p.window->findChildren<QWidget*>()) {
    QCOMPARE(control->font().pixelSize(), measured_);
  }
  if (keptPixels == measured_) {
    QVERIFY(memory.keeps.empty());
  } else {
    QCOMPARE(memory.keeps.size(), std::size_t{1});
    QVERIFY(SameKeep(memory.keeps.front(), here_));
  }
}

void FontMemoryTest::keptForAnotherSettingOrOtherTexts_measuredBeforeTheWindowShows_data() {
  QTest::addColumn<bool>("otherSetting");
  QTest::addColumn<bool>("otherTexts");
  QTest::newRow("another setting") << true << false;
  QTest::newRow("other texts") << false << true;
}

void FontMemoryTest::keptForAnotherSettingOrOtherTexts_measuredBeforeTheWindowShows() {
  QFETCH(bool, otherSetting);
  QFETCH(bool, otherTexts);
  MemoryDouble memory;
  memory.kept = here_;
  if (otherSetting) memory.kept->setting += " (another)";
  if (otherTexts) memory.kept->texts = "0000000000000000";
  memory.kept->pixels = kerrow::ui::kLargestFontPixels;
  Panel p;
  p.fontMemory = &memory;
  p.start();
  QCOMPARE(FontPixels(*p.window), measured_);
  ShowAndLetTheFirstFrameBy(*p.window);
  QCOMPARE(memory.keeps.size(), std::size_t{1});
  QVERIFY(SameKeep(memory.keeps.front(), here_));
}

QTEST_MAIN(FontMemoryTest)
#include "font_memory_test.moc"
