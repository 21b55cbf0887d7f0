// A second panel's window never opens exactly over the first: the slots
// the panels on one display take, and where a window of each slot goes.

#include <QGuiApplication>
#include <QtTest>
#include <memory>
#include <vector>

#include "ui/desktop/screen_fit.h"
#include "ui/desktop/window_slot.h"

using kerrow::ui::FitOnScreen;
using kerrow::ui::FitOnScreenInSlot;
using kerrow::ui::kWindowSlots;
using kerrow::ui::WindowSlot;

namespace {

const QPoint kPanelPlace(316, 303);
const QSize kPanelSize(450, 343);
const QMargins kFrame(1, 21, 1, 1);
const int kStep = 21;

// A display of this test run's own, so that parallel runs never meet.
std::string TestDisplay(const char* what) {
  return std::string("test-") + what + "-" + std::to_string(QCoreApplication::applicationPid());
}

}  // namespace

class WindowSlotTest : public QObject {
  Q_OBJECT

 private slots:
  void inSlot_data();
  void inSlot();
  void slotsOfOneDisplay();
  void noDisplayNoSlot();
};

void WindowSlotTest::inSlot_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<int>("slot");
  QTest::addColumn<QPoint>("expected");

  const QRect large(0, 0, 1024, 768);
  QTest::newRow("the first: its place") << large << 0 << kPanelPlace;
  QTest::newRow("the second: one title bar down and right") << large << 1 << QPoint(337, 324);
  QTest::newRow("the third: two") << large << 2 << QPoint(358, 345);
  // The laptop at 125 %: the first has come up to the lower edge already.
  QTest::newRow("lower edge: right and up") << QRect(0, 0, 1093, 614) << 1 << QPoint(337, 249);
  QTest::newRow("right edge: left and down") << QRect(0, 0, 780, 768) << 1 << QPoint(295, 324);
  QTest::newRow("corner: left and up") << QRect(0, 0, 780, 614) << 1 << QPoint(295, 249);
  // Exactly as wide as the window and its frame: only down is left.
  QTest::newRow("no room across: down only") << QRect(0, 0, 452, 768) << 1 << QPoint(1, 324);
}

void WindowSlotTest::inSlot() {
  QFETCH(QRect, available);
  QFETCH(int, slot);
  QFETCH(QPoint, expected);
  const QPoint first = FitOnScreen(kPanelPlace, kPanelSize, kFrame, available);
  const QPoint place = FitOnScreenInSlot(kPanelPlace, slot, kStep, kPanelSize, kFrame, available);
  QCOMPARE(place, expected);
  QVERIFY(available.contains(QRect(place, kPanelSize).marginsAdded(kFrame)));
  if (slot > 0) QVERIFY(place != first);
}

void WindowSlotTest::slotsOfOneDisplay() {
  const std::string display = TestDisplay("slots");
  auto first = std::make_unique<WindowSlot>(WindowSlot::Take(display));
  auto second = std::make_unique<WindowSlot>(WindowSlot::Take(display));
  auto third = std::make_unique<WindowSlot>(WindowSlot::Take(display));
  QCOMPARE(first->index(), 0);
  QCOMPARE(second->index(), 1);
  QCOMPARE(third->index(), 2);
  QCOMPARE(WindowSlot::Take(TestDisplay("other")).index(), 0);

  // The second panel ends: the next one opens in its slot.
  second.reset();
  QCOMPARE(WindowSlot::Take(display).index(), 1);
  first.reset();
  QCOMPARE(WindowSlot::Take(display).index(), 0);

  // Beyond the last slot they share it.
  std::vector<WindowSlot> many;
  for (int i = 0; i < kWindowSlots + 2; ++i) many.push_back(WindowSlot::Take(display));
  QCOMPARE(many.back().index(), kWindowSlots - 1);
}

void WindowSlotTest::noDisplayNoSlot() {
  // The tests' offscreen platform has no display other programs share.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    QSKIP("needs the offscreen platform, which has no display of its own");
  }
  QCOMPARE(kerrow::ui::ThisDisplay(), std::string());
  const WindowSlot a = WindowSlot::Take("");
  const WindowSlot b = WindowSlot::Take("");
  QCOMPARE(a.index(), 0);
  QCOMPARE(b.index(), 0);
}

QTEST_MAIN(WindowSlotTest)
#include "window_slot_test.moc"
