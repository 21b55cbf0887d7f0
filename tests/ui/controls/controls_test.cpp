// The window's own kinds of control: the pick-only list, the move button
// and the refresh timer.

#include <QAbstractItemView>
#include <QFontInfo>
#include <QSignalSpy>
#include <QtTest>

#include "ui/controls/move_button.h"
#include "ui/controls/pick_list.h"
#include "ui/controls/refresh_timer.h"

using kerrow::ui::MoveButton;
using kerrow::ui::PickList;
using kerrow::ui::RefreshTimer;

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::Key)

class ControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void pickListStartsWithNothingSelected();
  void pickListClick();
  void pickListPopupTakesTheListsFont();
  void pickListRepicked();
  void moveButtonMouse_data();
  void moveButtonMouse();
  void moveButtonIgnoresKeyboard_data();
  void moveButtonIgnoresKeyboard();
  void refreshTimer_data();
  void refreshTimer();
};

void ControlsTest::pickListStartsWithNothingSelected() {
  PickList list;
  QSignalSpy clicks(&list, &PickList::Click);
  list.addEntry("ORG 1", 0);
  list.addEntry("ORG 2", 1);
  QCOMPARE(list.currentIndex(), -1);
  QCOMPARE(list.selectedInteger(-7), -7);
  QCOMPARE(clicks.count(), 0);
  QVERIFY(!list.isEditable());
  QVERIFY(list.lineEdit() == nullptr);
}

void ControlsTest::pickListClick() {
  PickList list;
  for (int i = 0; i < 4; ++i) list.addEntry(QStringLiteral("Axis%1").arg(i + 1), i + 1);
  QSignalSpy clicks(&list, &PickList::Click);

  // Set by the program.
  list.setCurrentIndex(2);
  QCOMPARE(clicks.count(), 1);
  QCOMPARE(list.selectedInteger(0), 3);
  // The same entry again is no change.
  list.setCurrentIndex(2);
  QCOMPARE(clicks.count(), 1);
  // Picked with the keyboard.
  QTest::keyClick(&list, Qt::Key_Down);
  QCOMPARE(list.currentIndex(), 3);
  QCOMPARE(clicks.count(), 2);
  QCOMPARE(list.selectedInteger(0), 4);
  // A new entry leaves the selection alone.
  list.addEntry("more", 9);
  QCOMPARE(list.currentIndex(), 3);
  QCOMPARE(clicks.count(), 2);
}

void ControlsTest::pickListPopupTakesTheListsFont() {
  // The window's font changes after its list is made and before it is
  // shown, as at start-up; the pop-up opened later shows the list's font.
  QWidget window;
  QFont large = window.font();
  large.setPixelSize(12);
  window.setFont(large);
  PickList list(&window);
  list.addEntry("ORG 1", 0);
  list.addEntry("ORG 2", 1);
  QFont small = large;
  small.setPixelSize(10);
  window.setFont(small);
  window.show();
  list.showPopup();
  QCOMPARE(QFontInfo(list.view()->font()).pixelSize(), 10);
  QCOMPARE(list.view()->font(), list.font());
  QCOMPARE(list.view()->window()->font(), list.font());
  list.hidePopup();
  // A change once shown reaches the open-once pop-up too.
  window.setFont(large);
  QCOMPARE(QFontInfo(list.view()->font()).pixelSize(), 12);
}

void ControlsTest::pickListRepicked() {
  PickList list;
  for (int i = 0; i < 4; ++i) list.addEntry(QStringLiteral("%1").arg(i), i);
  list.setCurrentIndex(2);
  QSignalSpy clicks(&list, &PickList::Click);
  QSignalSpy repicks(&list, &PickList::Repicked);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));

  // Opened and the selected entry taken again: no change, a pick all the same.
  list.showPopup();
  QTest::keyClick(list.view(), Qt::Key_Return);
  QCOMPARE(list.currentIndex(), 2);
  QCOMPARE(clicks.count(), 0);
  QCOMPARE(repicks.count(), 1);

  // Opened and another entry taken: a change, no re-pick.
  list.showPopup();
  QTest::keyClick(list.view(), Qt::Key_Down);
  QTest::keyClick(list.view(), Qt::Key_Return);
  QCOMPARE(list.currentIndex(), 3);
  QCOMPARE(clicks.count(), 1);
  QCOMPARE(repicks.count(), 1);

  // Opened, closed with Escape, then changed back with the keyboard onto
  // the entry it showed when opened: a change only.
  list.showPopup();
  QTest::keyClick(list.view(), Qt::Key_Escape);
  QTest::keyClick(&list, Qt::Key_Up);
  QTest::keyClick(&list, Qt::Key_Down);
  QCOMPARE(list.currentIndex(), 3);
  QCOMPARE(clicks.count(), 3);
  QCOMPARE(repicks.count(), 1);
}

void ControlsTest::moveButtonMouse_data() {
  QTest::addColumn<Qt::MouseButton>("button");
  QTest::addColumn<int>("index");
  QTest::newRow("left, btnMove(0)") << Qt::LeftButton << 0;
  QTest::newRow("right, btnMove(0)") << Qt::RightButton << 0;
  QTest::newRow("middle, btnMove(1)") << Qt::MiddleButton << 1;
  QTest::newRow("right, btnMove(1)") << Qt::RightButton << 1;
}

void ControlsTest::moveButtonMouse() {
  QFETCH(Qt::MouseButton, button);
  QFETCH(int, index);

  QWidget window;
  auto* move = new MoveButton(static_cast<std::int16_t>(index), &window);
  move->resize(80, 57);
  QSignalSpy downs(move, &MoveButton::mouseDown);
  QSignalSpy ups(move, &MoveButton::mouseUp);

  QTest::mousePress(move, button);
  QCOMPARE(downs.count(), 1);
  QCOMPARE(downs.at(0).at(0).value<std::int16_t>(), std::int16_t(index));
  QCOMPARE(ups.count(), 0);
  QTest::mouseRelease(move, button);
  QCOMPARE(ups.count(), 1);
  QCOMPARE(ups.at(0).at(0).value<std::int16_t>(), std::int16_t(index));
  QCOMPARE(downs.count(), 1);
  // The button looks released again.
  QVERIFY(!move->isDown());

  // A disabled button reports nothing.
  move->setEnabled(false);
  QTest::mouseClick(move, button);
  QCOMPARE(downs.count(), 1);
  QCOMPARE(ups.count(), 1);
}

void ControlsTest::moveButtonIgnoresKeyboard_data() {
  QTest::addColumn<Qt::Key>("key");
  QTest::newRow("Space") << Qt::Key_Space;
  QTest::newRow("Enter") << Qt::Key_Enter;
  QTest::newRow("Return") << Qt::Key_Return;
}

void ControlsTest::moveButtonIgnoresKeyboard() {
  QFETCH(Qt::Key, key);
  QWidget window;
  auto* move = new MoveButton(0, &window);
  QSignalSpy downs(move, &MoveButton::mouseDown);
  QSignalSpy ups(move, &MoveButton::mouseUp);
  QTest::keyClick(move, key);
  move->click();
  QCOMPARE(downs.count(), 0);
  QCOMPARE(ups.count(), 0);
}

void ControlsTest::refreshTimer_data() {
  // Steps: "e1" enables, "e0" disables, "iN" sets the interval to N.
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<int>("interval");
  QTest::addColumn<bool>("ticking");
  QTest::newRow("as created") << QStringList{} << false << 0 << false;
  QTest::newRow("enabled, interval 0") << QStringList{"e1"} << true << 0 << false;
  QTest::newRow("interval, not enabled") << QStringList{"i200"} << false << 200 << false;
  QTest::newRow("interval, then enabled") << QStringList{"i50", "e1"} << true << 50 << true;
  QTest::newRow("enabled, then interval") << QStringList{"e1", "i200"} << true << 200 << true;
  QTest::newRow("interval back to 0") << QStringList{"i200", "e1", "i0"} << true << 0 << false;
  QTest::newRow("disabled while ticking") << QStringList{"i50", "e1", "e0"} << false << 50 << false;
  QTest::newRow("negative interval") << QStringList{"e1", "i-5"} << true << -5 << false;
  QTest::newRow("enabled again") << QStringList{"i50", "e1", "e0", "e1"} << true << 50 << true;
}

void ControlsTest::refreshTimer() {
  QFETCH(QStringList, steps);
  QFETCH(bool, enabled);
  QFETCH(int, interval);
  QFETCH(bool, ticking);

  RefreshTimer timer;
  for (const QString& step : steps) {
    if (step == "e1") timer.setEnabled(true);
    if (step == "e0") timer.setEnabled(false);
    if (step.startsWith('i')) timer.setInterval(step.mid(1).toInt());
  }
  QCOMPARE(timer.isEnabled(), enabled);
  QCOMPARE(timer.interval(), interval);
  QCOMPARE(timer.isTicking(), ticking);
}

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
