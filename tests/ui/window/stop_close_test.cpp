// Stop, the close button, the closing check on every way of closing, the end
// of the program, and what the end-of-motion wait and the refresh timer
// reach in the window.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "ui/controls/refresh_timer.h"
#include "ui/support/panel_fixture.h"

using kerrow::test::RecordingDriver;
using kerrow::ui::KerrowControl;
using kerrow::ui::KerrowControlTestAccess;
using kerrow::ui::RefreshTimer;
using namespace kerrow::ui::testing;

using Closing = std::function<void(KerrowControl&)>;
Q_DECLARE_METATYPE(Closing)

namespace {

// The ways a window is asked to close: by the program, by the close box of
// the title bar (through the window system), and at the end of a session.
void CloseByProgram(KerrowControl& window) { window.close(); }
void CloseByCloseBox(KerrowControl& window) { window.windowHandle()->close(); }
void CloseAtSessionEnd(KerrowControl&) { QApplication::closeAllWindows(); }

void ClickClose(KerrowControl& window) {
  QTest::mouseClick(window.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
}

}  // namespace

class StopCloseTest : public QObject {
  Q_OBJECT

 private slots:
  void stop_data();
  void stop();
  void closeButton_data();
  void closeButton();
  void closingCheck_data();
  void closingCheck();
  void closeBoxAfterTheWait();
  void programEnds_data();
  void programEnds();
  void onlyThisWindowEndsTheProgram();
  void waitEvents();
  void waitDisablesCloseOnEveryWayOut_data();
  void waitDisablesCloseOnEveryWayOut();
  void processPendingEvents();
  void timerTicksRefresh();
};

void StopCloseTest::stop_data() {
  QTest::addColumn<bool>("device");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("position");
  QTest::newRow("controller open")
      << true << QStringList{"ibwrt(32,\"E\\r\\n\")"} + RefreshCalls(32, "X1")
      << QString::fromUtf8("ＣＣＷリミット検出") << QStringLiteral("-20");
  QTest::newRow("no device open") << false << QStringList{}
                                  << QString::fromUtf8("ＧＰＩＢ送信エラー発生") << QString();
}

void StopCloseTest::stop() {
  QFETCH(bool, device);
  QFETCH(QStringList, calls);
  QFETCH(QString, status);
  QFETCH(QString, position);

  Panel panel;
  if (device) ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  panel.driver.clearCalls();
  QueueRefresh(panel.driver, kCcwLimit, "-20");
  // As in a move: the flags set, the timer ticking.
  auto* timer = window.findChild<RefreshTimer*>("Timer1");
  timer->setInterval(50);
  timer->setEnabled(true);
  panel.bMoving() = true;
  panel.bStopRequest() = false;

  QTest::mouseClick(panel.control<QPushButton>("btnStop"), Qt::LeftButton);

  QCOMPARE(panel.calls(), calls);
  QVERIFY(panel.bStopRequest());
  QVERIFY(window.StopRequested());
  QVERIFY(!panel.bMoving());
  QVERIFY(!timer->isEnabled());
  QVERIFY(!timer->isTicking());
  QCOMPARE(timer->interval(), 50);
  QCOMPARE(panel.text("txtStatus"), status);
  QCOMPARE(panel.text("txtPosition"), position);
  QCOMPARE(int(window.hDevice()), device ? 32 : 0);
}

void StopCloseTest::closeButton_data() {
  QTest::addColumn<bool>("device");
  QTest::addColumn<QStringList>("calls");
  QTest::newRow("controller open")
      << true
      << QStringList{"ibwrt(32,\"E\\r\\n\")"} + RefreshCalls(32, "X1") + QStringList{"ibonl(32,0)"};
  QTest::newRow("no device open") << false << QStringList{};
}

void StopCloseTest::closeButton() {
  QFETCH(bool, device);
  QFETCH(QStringList, calls);

  Panel panel;
  if (device) ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  panel.driver.clearCalls();
  QueueRefresh(panel.driver, kStopped, "5");
  QSignalSpy unloaded(&window, &KerrowControl::unloaded);

  ClickClose(window);

  QCOMPARE(panel.calls(), calls);
  QCOMPARE(unloaded.count(), 1);
  QVERIFY(!window.isVisible());
  QCOMPARE(int(window.hDevice()), 0);
  QCOMPARE(int(panel.driver.openHandleCount()), 0);
  QVERIFY(panel.bStopRequest());
}

void StopCloseTest::closingCheck_data() {
  QTest::addColumn<Closing>("closing");
  QTest::addColumn<bool>("moving");

  const std::pair<const char*, Closing> ways[] = {
      {"close box", CloseByCloseBox},
      {"program", CloseByProgram},
      {"session end", CloseAtSessionEnd},
  };
  for (const auto& way : ways) {
    QTest::addRow("%s, move awaited", way.first) << way.second << true;
    QTest::addRow("%s, no move awaited", way.first) << way.second << false;
  }
}

void StopCloseTest::closingCheck() {
  QFETCH(Closing, closing);
  QFETCH(bool, moving);

  Panel panel;
  ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  panel.driver.clearCalls();
  panel.bMoving() = moving;
  QSignalSpy unloaded(&window, &KerrowControl::unloaded);

  closing(window);

  if (moving) {
    // Refused without a word: nothing sent, the device still open.
    QVERIFY(window.isVisible());
    QVERIFY(panel.calls().isEmpty());
    QCOMPARE(int(window.hDevice()), 32);
    QCOMPARE(unloaded.count(), 0);
    QVERIFY(panel.bMoving());
  } else {
    // No stop command and no refresh: only the device taken offline.
    QVERIFY(!window.isVisible());
    QCOMPARE(panel.calls(), QStringList{"ibonl(32,0)"});
    QCOMPARE(int(window.hDevice()), 0);
    QCOMPARE(unloaded.count(), 1);
  }
}

void StopCloseTest::closeBoxAfterTheWait() {
  Panel panel;
  ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  panel.driver.clearCalls();

  panel.bMoving() = true;
  CloseByCloseBox(window);
  QVERIFY(window.isVisible());
  panel.bMoving() = false;
  CloseByCloseBox(window);
  QVERIFY(!window.isVisible());
  QCOMPARE(panel.calls(), QStringList{"ibonl(32,0)"});
}

void StopCloseTest::programEnds_data() {
  QTest::addColumn<Closing>("closing");
  QTest::newRow("btnClose") << Closing(ClickClose);
  QTest::newRow("close box") << Closing(CloseByCloseBox);
}

void StopCloseTest::programEnds() {
  QFETCH(Closing, closing);

  Panel panel;
  ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  QueueRefresh(panel.driver, kStopped, "0");
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);

  // The program's own loop, as main runs it; it must end once the window
  // has closed.
  const int result = RunProgramLoop(window, [&] { closing(window); });

  QCOMPARE(result, 0);
  QCOMPARE(aboutToQuit.count(), 1);
  QVERIFY(!window.isVisible());
  QCOMPARE(int(window.hDevice()), 0);
}

void StopCloseTest::onlyThisWindowEndsTheProgram() {
  // As in a program of its own (the test runner starts without it).
  QGuiApplication::setQuitOnLastWindowClosed(true);
  Panel panel;
  KerrowControl& window = panel.start();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // A window without an owner opens and closes while the panel is up. The
  // toolkit's own "last window closed" would then ask every window to close
  // and end the program; the panel must still be open afterwards, and the
  // program ends when the panel closes.
  bool openAfterOther = false;
  const int result = RunProgramLoop(window, [&] {
    QDialog other;
    other.show();
    other.close();
    QTimer::singleShot(0, &window, [&] {
      openAfterOther = window.isVisible();
      CloseByCloseBox(window);
    });
  });

  QCOMPARE(result, 0);
  QVERIFY(openAfterOther);
  QVERIFY(!window.isVisible());
}

void StopCloseTest::waitEvents() {
  Panel panel;
  ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  kerrow::link::WaitEvents& events = window;
  QCOMPARE(int(KerrowControlTestAccess::SelectedBoard(window)), 0);
  panel.control<QComboBox>("cmbBoardNumber")->setCurrentIndex(4);
  QCOMPARE(int(KerrowControlTestAccess::SelectedBoard(window)), 4);

  QVERIFY(!events.StopRequested());
  QTest::mouseClick(panel.control<QPushButton>("btnStop"), Qt::LeftButton);
  QVERIFY(events.StopRequested());
}

void StopCloseTest::waitDisablesCloseOnEveryWayOut_data() {
  QTest::addColumn<QString>("end");
  QTest::newRow("Stop") << "stop";
  // A failed board test does not end the wait; Stop still does.
  QTest::newRow("board error, then Stop") << "board";
  QTest::newRow("status byte") << "byte";
}

void StopCloseTest::waitDisablesCloseOnEveryWayOut() {
  QFETCH(QString, end);

  Panel panel;
  ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  auto* close = panel.control<QPushButton>("btnClose");
  panel.driver.clearCalls();
  int tests = 0;
  if (end == "stop") {
    panel.bStopRequest() = true;
  } else if (end == "board") {
    panel.driver.removeBoard(0);
    panel.driver.onCall = [&](const std::string& line) {
      if (line == "ibwait(0,0)" && ++tests == 3) panel.bStopRequest() = true;
    };
  } else {
    panel.driver.setSrqLine(true);
    panel.driver.queuePoll(0x40);
  }
  bool enabledInTheWait = true;
  QMetaObject::invokeMethod(
      &window, [&] { enabledInTheWait = close->isEnabled(); }, Qt::QueuedConnection);

  KerrowControlTestAccess::WaitMoveEnd(window);
  panel.driver.onCall = nullptr;

  QVERIFY(!enabledInTheWait);
  QVERIFY(close->isEnabled());
  // The board the wait tests is the one selected when it began.
  if (end != "stop") QCOMPARE(panel.calls().value(0), QStringLiteral("ibwait(0,0)"));
}

void StopCloseTest::processPendingEvents() {
  Panel panel;
  KerrowControl& window = panel.start();

  // A click on Stop that is waiting in the queue runs inside the call.
  bool ran = false;
  QMetaObject::invokeMethod(
      &window, [&] { ran = true; }, Qt::QueuedConnection);
  window.ProcessPendingEvents();
  QVERIFY(ran);

  // With nothing pending it comes back (after about a millisecond).
  for (int i = 0; i < 20; ++i) window.ProcessPendingEvents();
}

void StopCloseTest::timerTicksRefresh() {
  Panel panel;
  ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  panel.driver.clearCalls();
  QueueRefresh(panel.driver, kInMotion, "77");
  auto* timer = window.findChild<RefreshTimer*>("Timer1");

  // Enabled with interval 0: silent.
  timer->setEnabled(true);
  QVERIFY(!timer->isTicking());
  QTest::qWait(20);
  QVERIFY(panel.calls().isEmpty());

  // Off again as soon as one tick's refresh has read its position.
  panel.driver.onCall = [timer](const std::string& line) {
    if (line == "ibrd(32,256)") timer->setEnabled(false);
  };
  timer->setInterval(5);
  QVERIFY(timer->isTicking());
  QTRY_VERIFY(!timer->isEnabled());
  QVERIFY(!timer->isTicking());
  QCOMPARE(panel.calls(), RefreshCalls(32, "X1"));
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8("動作中"));
  QCOMPARE(panel.text("txtPosition"), QStringLiteral("77"));
}

QTEST_MAIN(StopCloseTest)
#include "stop_close_test.moc"
