// Choosing the board, the address, the axis and the move style, and
// EnableControls.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "ui/support/panel_fixture.h"

using kerrow::test::RecordingDriver;
using namespace kerrow::ui::testing;

using Setup = std::function<void(RecordingDriver&)>;
// Lets a test table carry a callable: addColumn<Setup> and QFETCH(Setup, setup) pass the value
// through Qt's metatype system, which has to know the type. The macro specialises a global Qt
// template, so it stands at global scope, ahead of the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

namespace {

// The log expected when an address stays silent: each try asks ibln once and then sleeps, the last
// try included. Probes(0, 5, 10) therefore gives twenty lines, ten pairs of ibln(0,5,0) and
// Sleep(20).
QStringList Probes(int board, int pad, int tries) {
  QStringList lines;
  for (int i = 0; i < tries; ++i) {
    lines << QStringLiteral("ibln(%1,%2,0)").arg(board).arg(pad) << QStringLiteral("Sleep(20)");
  }
  return lines;
}

// What EnableControls switches as one group. txtStep and cmbOrg are in it although the move style
// switches them too, so the two mechanisms meet on these boxes.
const char* const kEnableList[] = {"cmbBoardNumber", "cmbAddress",     "cmbAxis",
                                   "optMoveStyle_0", "optMoveStyle_1", "optMoveStyle_2",
                                   "txtStep",        "cmbOrg",         "btnMove_0",
                                   "btnMove_1",      "btnSetPosition"};
// These stay enabled even after EnableControls(false), so stopping and closing remain possible
// while the rest is off.
const char* const kAlwaysOn[] = {"txtLSpeed", "txtRate", "txtSpeed", "btnStop", "btnClose"};

}  // namespace

// Each slot runs once per row of the _data function that shares its name, and builds a fresh Panel
// every time, so no handle, queued reply or selection passes from row to row.
class SelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void reopen_data();
  void reopen();
  void axis_data();
  void axis();
  void moveStyle_data();
  void moveStyle();
  void enableControls_data();
  void enableControls();
};

// Every row starts from the controller at board 0, address 7, open as handle 32 and showing
// position 7. The calls column is the complete log after the choice, in order: the old device is
// taken offline before anything is done for the new one. Where the open fails, the handle ends at
// 0 but the position box still shows the old 7.
void SelectionTest::reopen_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<int>("index");
  QTest::addColumn<bool>("byKeyboard");
  QTest::addColumn<Setup>("setup");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("position");
  QTest::addColumn<int>("hDevice");

  const QString connectError = QString::fromUtf8("GPIB接続エラー");
  const QString stopped = QString::fromUtf8("停止");
  const QStringList close = {"ibonl(32,0)"};
  const auto none = Setup([](RecordingDriver&) {});
  // board and pad are captured by value because the returned Setup runs later, in reopen(), when
  // this call's parameters no longer exist. The queued replies make the refresh after the open
  // show "stopped" and 42, which tells the new reading from the old 7.
  const auto controllerAt = [](int board, int pad) {
    return Setup([board, pad](RecordingDriver& d) {
      d.addBoard(static_cast<std::int16_t>(board));
      d.addListener(static_cast<std::int16_t>(board), static_cast<std::int16_t>(pad));
      QueueRefresh(d, kStopped, "42");
    });
  };

  // No ibdev: linux-gpib's library crashes on pad 31.
  QTest::newRow("address 31, refused before the driver")
      << "cmbAddress" << 31 << false << none << close + QStringList{"ibconfig(0,7,0)"}
      << connectError << QStringLiteral("7") << 0;
  // The new device gets handle 33, not the 32 just closed, so the writes and the refresh must use
  // the new number. One ibln is enough when a listener answers, and no sleep follows it.
  QTest::newRow("address 5 with a controller")
      << "cmbAddress" << 5 << false << controllerAt(0, 5)
      << close + OpenCalls(0, 5) + QStringList{"ibln(0,5,0)", "ibwrt(33,\"X1\\r\\n\")"} +
             RefreshCalls(33, "X1")
      << stopped << QStringLiteral("42") << 33;
  // After ten unanswered tries the handle that was opened for the search is itself given back with
  // ibonl(33,0).
  QTest::newRow("address 5 with nothing there")
      << "cmbAddress" << 5 << false << none
      << close + OpenCalls(0, 5) + Probes(0, 5, 10) + QStringList{"ibonl(33,0)"}
      << QString::fromUtf8("デバイスが見つかりません") << QStringLiteral("7") << 0;
  QTest::newRow("address 8 picked with the keyboard, nothing there")
      << "cmbAddress" << 8 << true << none
      << close + OpenCalls(0, 8) + Probes(0, 8, 10) + QStringList{"ibonl(33,0)"}
      << QString::fromUtf8("デバイスが見つかりません") << QStringLiteral("7") << 0;
  // Only the board changes, so the open is tried with address 7 still selected. It stops at the
  // open: no ibln probe follows, and there is no second handle to take offline.
  QTest::newRow("board 1, not installed")
      << "cmbBoardNumber" << 1 << false << none << close + OpenCalls(1, 7) << connectError
      << QStringLiteral("7") << 0;
  QTest::newRow("board 1 with the controller at 7")
      << "cmbBoardNumber" << 1 << false << controllerAt(1, 7)
      << close + OpenCalls(1, 7) + QStringList{"ibln(1,7,0)", "ibwrt(33,\"X1\\r\\n\")"} +
             RefreshCalls(33, "X1")
      << stopped << QStringLiteral("42") << 33;
}

// The order matters: start() uses up the replies queued for address 7, the log is then cleared,
// and only after that does setup queue the replies meant for the reopened device.
void SelectionTest::reopen() {
  QFETCH(QString, list);
  QFETCH(int, index);
  QFETCH(bool, byKeyboard);
  QFETCH(Setup, setup);
  QFETCH(QStringList, calls);
  QFETCH(QString, status);
  QFETCH(QString, position);
  QFETCH(int, hDevice);

  Panel panel;
  ControllerAt7(panel.driver, kStopped, "7");
  panel.start();
  // The rows rely on this handle: each expected log begins with ibonl(32,0).
  QCOMPARE(int(panel.window->hDevice()), 32);
  panel.driver.clearCalls();
  setup(panel.driver);

  auto* choice = panel.control<QComboBox>(qPrintable(list));
  // Key_Down moves the list by one entry, so a keyboard row can only name the index after the
  // starting 7, which is 8.
  if (byKeyboard) {
    QTest::keyClick(choice, Qt::Key_Down);
    QCOMPARE(choice->currentIndex(), index);
  } else {
    choice->setCurrentIndex(index);
  }

  QCOMPARE(panel.calls(), calls);
  QCOMPARE(panel.text("txtStatus"), status);
  QCOMPARE(panel.text("txtPosition"), position);
  QCOMPARE(int(panel.window->hDevice()), hDevice);
  // Never more than the one device open.
  QCOMPARE(int(panel.driver.openHandleCount()), hDevice == 0 ? 0 : 1);
}

// With a device open, a new axis is written to it and then refreshed under the same axis name.
// With none, nothing is sent and only the status text tells the operator.
void SelectionTest::axis_data() {
  QTest::addColumn<bool>("device");
  QTest::addColumn<int>("index");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("position");

  QTest::newRow("Axis3(Z) with the controller open")
      << true << 2 << QStringList{"ibwrt(32,\"Z1\\r\\n\")"} + RefreshCalls(32, "Z1")
      << QString::fromUtf8("原点検出") << QStringLiteral("-3");
  QTest::newRow("Axis4(W) with the controller open")
      << true << 3 << QStringList{"ibwrt(32,\"W1\\r\\n\")"} + RefreshCalls(32, "W1")
      << QString::fromUtf8("原点検出") << QStringLiteral("-3");
  QTest::newRow("Axis2(Y) with no device open")
      << false << 1 << QStringList{} << QString::fromUtf8("デバイスが見つかりません") << QString();
}

void SelectionTest::axis() {
  QFETCH(bool, device);
  QFETCH(int, index);
  QFETCH(QStringList, calls);
  QFETCH(QString, status);
  QFETCH(QString, position);

  Panel panel;
  if (device) ControllerAt7(panel.driver, kStopped, "0");
  panel.start();
  panel.driver.clearCalls();
  // Queued for the row without a device as well: had that row read a reply, the position would
  // show -3 instead of staying empty.
  QueueRefresh(panel.driver, kOriginFound, "-3");

  panel.control<QComboBox>("cmbAxis")->setCurrentIndex(index);

  QCOMPARE(panel.calls(), calls);
  QCOMPARE(panel.text("txtStatus"), status);
  QCOMPARE(panel.text("txtPosition"), position);
  // The index picks a letter, so 2 gives 'Z' and the name "Z1". This is checked without a device
  // too: the choice of axis is kept even when nothing could be sent.
  QCOMPARE(kerrow::ui::KerrowControlTestAccess::AxisName(*panel.window),
           std::string(1, "XYZW"[index]) + "1");
}

// The Face columns say whether a box has the button colour (true) or the window background
// (false). In these rows a box has the button colour exactly when it is disabled.
void SelectionTest::moveStyle_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<QString>("plus");
  QTest::addColumn<QString>("minus");
  QTest::addColumn<bool>("stepOn");
  QTest::addColumn<bool>("stepFace");
  QTest::addColumn<bool>("originOn");
  QTest::addColumn<bool>("originFace");

  const QString plus = QString::fromUtf8("移動（＋）＞");
  const QString minus = QString::fromUtf8("＜（－）移動");
  const QString origin = QString::fromUtf8("原点復帰開始");
  // (from, to): every change between the three styles.
  QTest::newRow("continuous to step") << 0 << 1 << plus << minus << true << false << false << true;
  QTest::newRow("continuous to origin")
      << 0 << 2 << origin << origin << false << true << true << false;
  QTest::newRow("step to continuous") << 1 << 0 << plus << minus << false << true << false << true;
  QTest::newRow("step to origin") << 1 << 2 << origin << origin << false << true << true << false;
  QTest::newRow("origin to continuous")
      << 2 << 0 << plus << minus << false << true << false << true;
  QTest::newRow("origin to step") << 2 << 1 << plus << minus << true << false << false << true;
}

void SelectionTest::moveStyle() {
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(QString, plus);
  QFETCH(QString, minus);
  QFETCH(bool, stepOn);
  QFETCH(bool, stepFace);
  QFETCH(bool, originOn);
  QFETCH(bool, originFace);

  Panel panel;
  panel.start();
  const auto option = [&](int i) {
    return panel.control<QRadioButton>(qPrintable(QStringLiteral("optMoveStyle_%1").arg(i)));
  };
  option(from)->setChecked(true);
  // Both values are set after the starting style, so the click below is the only style change that
  // could disturb them.
  panel.control<QLineEdit>("txtStep")->setText("55");
  panel.control<QComboBox>("cmbOrg")->setCurrentIndex(2);
  panel.driver.clearCalls();

  // As the operator does it.
  QTest::mouseClick(option(to), Qt::LeftButton);
  QVERIFY(option(to)->isChecked());
  QVERIFY(!option(from)->isChecked());

  QCOMPARE(panel.control<QPushButton>("btnMove_0")->text(), plus);
  QCOMPARE(panel.control<QPushButton>("btnMove_1")->text(), minus);
  // A screen reader reads the new captions.
  QCOMPARE(
      QAccessible::queryAccessibleInterface(panel.control("btnMove_0"))->text(QAccessible::Name),
      plus);
  QCOMPARE(
      QAccessible::queryAccessibleInterface(panel.control("btnMove_1"))->text(QAccessible::Name),
      minus);
  QCOMPARE(panel.control("txtStep")->isEnabled(), stepOn);
  QCOMPARE(panel.control("txtStep")->palette().color(QPalette::Base),
           stepFace ? ButtonFace() : WindowBackground());
  QCOMPARE(panel.control("cmbOrg")->isEnabled(), originOn);
  QCOMPARE(panel.control("cmbOrg")->palette().color(QPalette::Base),
           originFace ? ButtonFace() : WindowBackground());
  // The step's text and the origin mode are left as they were.
  QCOMPARE(panel.text("txtStep"), QStringLiteral("55"));
  QCOMPARE(panel.control<QComboBox>("cmbOrg")->currentIndex(), 2);
  QVERIFY(panel.calls().isEmpty());
}

// There is no column for the enabled state, because EnableControls sets it alike for all styles;
// only the colours depend on the row.
void SelectionTest::enableControls_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<bool>("stepFace");
  QTest::addColumn<bool>("originFace");
  QTest::newRow("continuous move") << 0 << true << true;
  QTest::newRow("step move") << 1 << false << true;
  QTest::newRow("origin return") << 2 << true << false;
}

// Switches everything off and on again under each style, and checks that the enabled state follows
// the call while colours and style do not.
void SelectionTest::enableControls() {
  QFETCH(int, style);
  QFETCH(bool, stepFace);
  QFETCH(bool, originFace);

  Panel panel;
  panel.start();
  panel.control<QRadioButton>(qPrintable(QStringLiteral("optMoveStyle_%1").arg(style)))
      ->setChecked(true);
  panel.driver.clearCalls();
  const auto colourOf = [&](const char* name) {
    return panel.control(name)->palette().color(QPalette::Base);
  };
  const QColor step = stepFace ? ButtonFace() : WindowBackground();
  const QColor origin = originFace ? ButtonFace() : WindowBackground();

  panel.window->EnableControls(false);
  // QVERIFY2 prints the control's name, since a failure inside the loop would otherwise not tell
  // which one it was.
  for (const char* name : kEnableList) QVERIFY2(!panel.control(name)->isEnabled(), name);
  for (const char* name : kAlwaysOn) QVERIFY2(panel.control(name)->isEnabled(), name);
  QCOMPARE(colourOf("txtStep"), step);
  QCOMPARE(colourOf("cmbOrg"), origin);

  // Back on, whatever the style: the step box and the origin list both,
  // each keeping the colour its style gave it.
  panel.window->EnableControls(true);
  // This can part colour from state: under continuous move, txtStep was disabled before the two
  // calls and is now enabled, yet it keeps the button colour.
  for (const char* name : kEnableList) QVERIFY2(panel.control(name)->isEnabled(), name);
  for (const char* name : kAlwaysOn) QVERIFY2(panel.control(name)->isEnabled(), name);
  QCOMPARE(colourOf("txtStep"), step);
  QCOMPARE(colourOf("cmbOrg"), origin);
  QVERIFY(panel.control<QRadioButton>(qPrintable(QStringLiteral("optMoveStyle_%1").arg(style)))
              ->isChecked());
  // Neither switching off nor switching on may send anything to the driver.
  QVERIFY(panel.calls().isEmpty());
}

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
