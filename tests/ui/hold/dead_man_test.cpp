// The held jog as a dead-man control. Whatever ends the hold of a press in
// the continuous style (its release, the window minimised or hidden, a modal
// window or a popup taking the pointer, the release handed to another widget,
// the window closing, Stop or 閉じる worked from the keyboard, the program
// ended from outside) sends the stop command once, and the press's own
// release, if it still comes, sends nothing more. Nothing the operator does
// during the hold redirects it: the selections refuse every change, a second
// mouse button does nothing, and the release answers the hold, not the move
// style. A stop whose writes all fail is sent again and, while the axis runs
// on, watched. With nothing held none of these sends anything, and a step
// move's wait is not disturbed by them.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "ui/support/calls_from_trigger.h"
#include "ui/support/motion_fixture.h"
#include "ui/support/panel_fixture.h"

using kerrow::ui::KerrowControl;
using namespace kerrow::ui::testing;

using Ending = std::function<void(MotionPanel&)>;
Q_DECLARE_METATYPE(Ending)

namespace {

const QStringList kJog = {kPoll, Write("X1L100R200F1000P9999999UG")};
const QStringList kStop = QStringList{Write("E")} + RefreshCalls(32, "X1");
const QString kOffline = QStringLiteral("ibonl(32,0)");

void Minimise(MotionPanel& m) { m.window().setWindowState(Qt::WindowMinimized); }
void Hide(MotionPanel& m) { m.window().hide(); }
void ModalWindow(MotionPanel&) {
  auto* dialog = new QDialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  QTest::qWait(0);
  dialog->close();
}
void Popup(MotionPanel& m) {
  QMenu menu;
  menu.addAction(QStringLiteral("x"));
  menu.popup(m.window().mapToGlobal(QPoint(10, 10)));
  QTest::qWait(0);
  menu.close();
}
void ReleaseOnAnotherWidget(MotionPanel& m) {
  QTest::mouseRelease(m.control(QStringLiteral("txtLSpeed")), Qt::LeftButton);
}
// Another widget takes the pointer: the release, made over the button, is
// handed to that widget.
void PointerGrabbedElsewhere(MotionPanel& m) {
  QWidget* other = m.control(QStringLiteral("txtRate"));
  other->grabMouse();
  m.release(0, Qt::LeftButton);
  other->releaseMouse();
}
void FocusElsewhere(MotionPanel& m) { m.control(QStringLiteral("txtRate"))->setFocus(); }
void Restore(MotionPanel& m) {
  m.window().showNormal();
  m.window().activateWindow();
}
void CloseBox(MotionPanel& m) { m.window().windowHandle()->close(); }
void CloseByProgram(MotionPanel& m) { m.window().close(); }
void StopFromTheKeyboard(MotionPanel& m) { KeyOn(m, "btnStop"); }
void CloseFromTheKeyboard(MotionPanel& m) { KeyOn(m, "btnClose"); }

}  // namespace

class DeadManTest : public QObject {
  Q_OBJECT

 private slots:
  void holdEnds_data();
  void holdEnds();
  void holdSurvivesFocusChange();
  void selectionsRefusedDuringHold_data();
  void selectionsRefusedDuringHold();
  void selectionsFreeAfterHold();
  void releaseAnswersTheHoldNotTheStyle();
  void secondMouseButton_data();
  void secondMouseButton();
  void failedStopRetried();
  void failedStopWatchedWhileTheAxisRuns();
  void failedStopInAWaitKeepsItLocked();
  void refusedPressWithTheRealMessageBox();
  void nothingHeldSendsNothing_data();
  void nothingHeldSendsNothing();
  void waitGoesOnWhenMinimised();
  void endProgram_data();
  void endProgram();
  void stopBeforeExit_data();
  void stopBeforeExit();
  void endsFromOutsideSendTheStopAgain();
};

void DeadManTest::holdEnds_data() {
  QTest::addColumn<Ending>("ending");
  QTest::addColumn<QStringList>("calls");  // after the jog's
  // Without its release: the release may still come afterwards.
  QTest::addColumn<bool>("releaseLater");
  QTest::addColumn<bool>("closes");

  QTest::newRow("its release") << Ending([](MotionPanel& m) { m.release(0, Qt::LeftButton); })
                               << kStop << false << false;
  QTest::newRow("window minimised") << Ending(Minimise) << kStop << true << false;
  QTest::newRow("window hidden") << Ending(Hide) << kStop << true << false;
  QTest::newRow("a modal window") << Ending(ModalWindow) << kStop << true << false;
  QTest::newRow("a popup") << Ending(Popup) << kStop << true << false;
  QTest::newRow("release handed to another widget")
      << Ending(ReleaseOnAnotherWidget) << kStop << false << false;
  QTest::newRow("pointer grabbed by another widget")
      << Ending(PointerGrabbedElsewhere) << kStop << false << false;
  // Stop first, then the closing as ever.
  QTest::newRow("close box") << Ending(CloseBox) << kStop + QStringList{kOffline} << true << true;
  QTest::newRow("closed by the program")
      << Ending(CloseByProgram) << kStop + QStringList{kOffline} << true << true;
  // At once, as a click on Stop sends it; the later release sends nothing.
  QTest::newRow("Stop from the keyboard") << Ending(StopFromTheKeyboard) << kStop << true << false;
  QTest::newRow("閉じる from the keyboard")
      << Ending(CloseFromTheKeyboard) << kStop + QStringList{kOffline} << true << true;
}

void DeadManTest::holdEnds() {
  QFETCH(Ending, ending);
  QFETCH(QStringList, calls);
  QFETCH(bool, releaseLater);
  QFETCH(bool, closes);

  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls(), kJog);
  QVERIFY(m.timer().isTicking());
  m.panel.driver.clearCalls();
  QueueRefreshes(m.panel.driver, 2);

  ending(m);
  QCOMPARE(m.panel.calls(), calls);
  QVERIFY(m.panel.bStopRequest());
  QVERIFY(!m.timer().isTicking());
  QVERIFY(!static_cast<QPushButton&>(m.moveButton(0)).isDown());
  QCOMPARE(int(m.window().hDevice()), closes ? 0 : 32);

  // The press's own release, when it still comes, sends nothing more.
  m.panel.driver.clearCalls();
  if (releaseLater) {
    QTest::mouseRelease(&m.moveButton(0), Qt::LeftButton);
    QCOMPARE(m.panel.calls(), QStringList{});
  }
  if (closes) return;

  // The next press holds and stops as ever.
  Restore(m);
  QVERIFY(QTest::qWaitForWindowExposed(&m.window()));
  m.press(1, Qt::LeftButton);
  m.release(1, Qt::LeftButton);
  const QStringList jogBack = QStringList{kPoll, Write("X1L100R200F1000P9999999DG")} + kStop;
  QCOMPARE(m.panel.calls(), jogBack);
}

void DeadManTest::holdSurvivesFocusChange() {
  // The window system keeps the press's pointer grab across focus changes:
  // the release still comes, and the jog runs until then.
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  FocusElsewhere(m);
  m.window().activateWindow();
  QCOMPARE(m.panel.calls(), QStringList{});
  QVERIFY(m.timer().isTicking());
  m.release(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls(), kStop);
}

// What the operator tries on a selection while the mouse holds the jog.
using Attempt = Ending;

void DeadManTest::selectionsRefusedDuringHold_data() {
  QTest::addColumn<Attempt>("attempt");
  SelectionAttempts([](const char* name, Attempt attempt) { QTest::newRow(name) << attempt; });
}

void DeadManTest::selectionsRefusedDuringHold() {
  QFETCH(Attempt, attempt);

  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  QueueRefreshes(m.panel.driver, 1);

  attempt(m);
  // Nothing on the bus before the stop: no re-open, no axis line.
  QCOMPARE(m.panel.calls(), QStringList{});
  QCOMPARE(List(m, "cmbBoardNumber")->currentIndex(), 0);
  QCOMPARE(List(m, "cmbAddress")->currentIndex(), 7);
  QCOMPARE(List(m, "cmbAxis")->currentIndex(), 0);
  QCOMPARE(List(m, "cmbOrg")->currentIndex(), 0);
  QVERIFY(m.panel.control<QRadioButton>("optMoveStyle_0")->isChecked());
  QVERIFY(m.timer().isTicking());

  // The release stops the moving axis on the moving device.
  m.release(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls(), kStop);
  QCOMPARE(int(m.window().hDevice()), 32);
}

void DeadManTest::selectionsFreeAfterHold() {
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  m.release(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  // The next wheel turn over the address list opens address 8 as ever.
  WheelOver(m, "cmbAddress");
  QCOMPARE(List(m, "cmbAddress")->currentIndex(), 8);
  QCOMPARE(m.panel.calls().mid(0, 3), QStringList{kOffline} + OpenCalls(0, 8));
  // And the style changes with a key once more.
  KeyDownOn(m, "optMoveStyle_0");
  QVERIFY(m.panel.control<QRadioButton>("optMoveStyle_1")->isChecked());
}

void DeadManTest::releaseAnswersTheHoldNotTheStyle() {
  // Stop from the keyboard ends the hold while the mouse still holds the
  // button; the selections are free again, and the style is changed with a
  // key. The release of the press that started the jog still sends nothing
  // of a step move (nor a second stop).
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  QueueRefreshes(m.panel.driver, 1);
  StopFromTheKeyboard(m);
  QCOMPARE(m.panel.calls(), kStop);
  KeyDownOn(m, "optMoveStyle_0");
  QVERIFY(m.panel.control<QRadioButton>("optMoveStyle_1")->isChecked());
  m.panel.driver.clearCalls();
  // A release that started a step move would wait for its end: Stop ends
  // such a wait, so that the test fails on the calls rather than hangs.
  m.panel.driver.onCall = [&](const std::string& line) {
    if (line != "ibwait(0,0)") return;
    QMetaObject::invokeMethod(
        &m.window(), [&] { QTest::mouseClick(m.control("btnStop"), Qt::LeftButton); },
        Qt::QueuedConnection);
  };
  m.release(0, Qt::LeftButton);
  m.panel.driver.onCall = nullptr;
  QCOMPARE(m.panel.calls(), QStringList{});
  QVERIFY(!m.panel.bMoving());
}

void DeadManTest::secondMouseButton_data() {
  // Each step: press or release (true for a press), the mouse button, and
  // the calls it makes.
  QTest::addColumn<QList<bool>>("presses");
  QTest::addColumn<QList<int>>("buttons");
  QTest::addColumn<QList<QStringList>>("calls");
  const QStringList none;
  QTest::newRow("right clicked inside a left hold")
      << QList<bool>{true, true, false, false}
      << QList<int>{Qt::LeftButton, Qt::RightButton, Qt::RightButton, Qt::LeftButton}
      << QList<QStringList>{kJog, none, none, kStop};
  QTest::newRow("left let go first, right after")
      << QList<bool>{true, true, false, false}
      << QList<int>{Qt::LeftButton, Qt::RightButton, Qt::LeftButton, Qt::RightButton}
      << QList<QStringList>{kJog, none, kStop, none};
  QTest::newRow("left clicked inside a right hold")
      << QList<bool>{true, true, false, false}
      << QList<int>{Qt::RightButton, Qt::LeftButton, Qt::LeftButton, Qt::RightButton}
      << QList<QStringList>{kJog, none, none, kStop};
  QTest::newRow("middle and right inside a left hold")
      << QList<bool>{true, true, true, false, false, false}
      << QList<int>{Qt::LeftButton,   Qt::MiddleButton, Qt::RightButton,
                    Qt::MiddleButton, Qt::RightButton,  Qt::LeftButton}
      << QList<QStringList>{kJog, none, none, none, none, kStop};
}

void DeadManTest::secondMouseButton() {
  QFETCH(QList<bool>, presses);
  QFETCH(QList<int>, buttons);
  QFETCH(QList<QStringList>, calls);

  MotionPanel m;
  QVERIFY(m.start(Continuous));
  QueueRefreshes(m.panel.driver, 1);
  for (int i = 0; i < presses.size(); ++i) {
    m.panel.driver.clearCalls();
    const auto button = static_cast<Qt::MouseButton>(buttons[i]);
    if (presses[i]) {
      m.press(0, button);
    } else {
      m.release(0, button);
    }
    QCOMPARE(m.panel.calls(), calls[i]);
  }
  QVERIFY(!m.timer().isTicking());
  // The next press holds and stops as ever.
  m.panel.driver.clearCalls();
  m.press(1, Qt::LeftButton);
  m.release(1, Qt::LeftButton);
  const QStringList jogBack = QStringList{kPoll, Write("X1L100R200F1000P9999999DG")} + kStop;
  QCOMPARE(m.panel.calls(), jogBack);
}

void DeadManTest::failedStopRetried() {
  // The release's stop fails once (a time-out on a busy bus) and goes out
  // with its second write.
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  m.panel.driver.failNext("ibwrt", kerrow::link::sta::ERR | kerrow::link::sta::TIMO,
                          kerrow::link::err::EABO);
  QueueRefresh(m.panel.driver, kStopped, "1500");
  m.release(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls(), QStringList{Write("E")} + kStop);
  QCOMPARE(m.panel.text("txtStatus"), QString::fromUtf8("停止"));
  QVERIFY(!m.timer().isTicking());
}

void DeadManTest::failedStopWatchedWhileTheAxisRuns() {
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  // Not one of the three writes goes out; the controller reports the axis
  // moving.
  m.panel.driver.failNth("ibwrt", 1, kerrow::link::sta::ERR, kerrow::link::err::EDVR);
  m.panel.driver.failNth("ibwrt", 2, kerrow::link::sta::ERR, kerrow::link::err::EDVR);
  m.panel.driver.failNth("ibwrt", 3, kerrow::link::sta::ERR, kerrow::link::err::EDVR);
  QueueRefresh(m.panel.driver, kInMotion, "1500");
  m.release(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls(), QStringList({Write("E"), Write("E")}) + kStop);
  const QString sendError = QString::fromUtf8("ＧＰＩＢ送信エラー発生");
  QCOMPARE(m.panel.text("txtStatus"), sendError);
  QCOMPARE(m.panel.text("txtPosition"), QStringLiteral("1500"));
  QVERIFY(m.timer().isTicking());
  QCOMPARE(m.timer().interval(), 50);

  // The refresh goes on; while the axis runs, the box keeps saying so.
  m.panel.driver.clearCalls();
  QueueRefresh(m.panel.driver, kInMotion, "1800");
  PostTick(m.timer());
  QTest::qWait(0);
  QCOMPARE(m.panel.calls(), RefreshCalls(32, "X1"));
  QCOMPARE(m.panel.text("txtStatus"), sendError);
  QCOMPARE(m.panel.text("txtPosition"), QStringLiteral("1800"));

  // 閉じる is refused while its stop cannot go out either.
  for (int i = 1; i <= 3; ++i) {
    m.panel.driver.failNth("ibwrt", i, kerrow::link::sta::ERR, kerrow::link::err::EDVR);
  }
  QueueRefresh(m.panel.driver, kInMotion, "1900");
  m.panel.driver.clearCalls();
  QTest::mouseClick(m.control("btnClose"), Qt::LeftButton);
  QCOMPARE(m.panel.calls(), QStringList({Write("E"), Write("E")}) + kStop);
  QVERIFY(m.window().isVisible());
  QCOMPARE(int(m.window().hDevice()), 32);

  // Stop clicked again, and this time it goes out: watched to its end.
  m.panel.driver.clearCalls();
  QueueRefresh(m.panel.driver, kStopped, "2000");
  QTest::mouseClick(m.control("btnStop"), Qt::LeftButton);
  QCOMPARE(m.panel.calls(), kStop);
  QCOMPARE(m.panel.text("txtStatus"), QString::fromUtf8("停止"));
  QVERIFY(!m.timer().isTicking());
}

void DeadManTest::failedStopInAWaitKeepsItLocked() {
  // Stop during a step move, and not one write of it goes out while the
  // axis runs: the wait goes on, locked and refreshing, until the
  // controller's request at the end of the move.
  MotionPanel m;
  QVERIFY(m.start(Step));
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  int passes = 0;
  bool lockedAfterStop = false;
  QString statusAfterStop;
  m.panel.driver.onCall = [&](const std::string& line) {
    if (line != "ibwait(0,0)") return;
    ++passes;
    if (passes == 1) {
      for (int i = 2; i <= 4; ++i) {  // the move was the first write
        m.panel.driver.failNth("ibwrt", i - 1, kerrow::link::sta::ERR, kerrow::link::err::EDVR);
      }
      QueueRefresh(m.panel.driver, kInMotion, "50");
      QMetaObject::invokeMethod(
          &m.window(), [&] { QTest::mouseClick(m.control("btnStop"), Qt::LeftButton); },
          Qt::QueuedConnection);
    }
    if (passes == 2) {
      lockedAfterStop = m.panel.bMoving() && !m.control("btnMove_0")->isEnabled();
      statusAfterStop = m.panel.text("txtStatus");
      m.panel.driver.setSrqLine(true);
      m.panel.driver.queuePoll(0x40);
      QueueRefresh(m.panel.driver, kStopped, "100");
    }
  };
  m.release(0, Qt::LeftButton);
  m.panel.driver.onCall = nullptr;

  const QStringList locked =
      QStringList{Write("X1L100R200F1000P100UG"), kWait, Write("E"), Write("E"), Write("E")} +
      RefreshCalls(32, "X1") + QStringList{kWait, kWait, kPoll} + RefreshCalls(32, "X1");
  QCOMPARE(m.panel.calls(), locked);
  QVERIFY(lockedAfterStop);
  QCOMPARE(statusAfterStop, QString::fromUtf8("ＧＰＩＢ送信エラー発生"));
  QVERIFY(!m.panel.bStopRequest());
  QVERIFY(!m.panel.bMoving());
  QCOMPARE(m.panel.text("txtStatus"), QString::fromUtf8("停止"));
  QCOMPARE(m.panel.text("txtPosition"), QStringLiteral("100"));
}

void DeadManTest::refusedPressWithTheRealMessageBox() {
  // A press whose drive speed is refused shows its message box, which takes
  // the pointer: the hold ends then and Stop runs once, while the message is
  // up; the release, if it still reaches the button, sends nothing more.
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.panel.showRealMessages();
  m.box("txtSpeed")->setText("0");
  QueueRefreshes(m.panel.driver, 1);
  QStringList whileShown;
  const auto watch = WhenModal<QMessageBox>([&](QMessageBox& box) {
    whileShown = m.panel.calls();
    QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
  });
  m.press(0, Qt::LeftButton);
  QVERIFY(watch->acted);
  QVERIFY(!watch->timedOut);
  QCOMPARE(whileShown, QStringList{kPoll} + kStop);
  QCOMPARE(m.panel.calls(), QStringList{kPoll} + kStop);
  m.panel.driver.clearCalls();
  QTest::mouseRelease(&m.moveButton(0), Qt::LeftButton);
  QCOMPARE(m.panel.calls(), QStringList{});
}

void DeadManTest::nothingHeldSendsNothing_data() {
  QTest::addColumn<Ending>("ending");
  QTest::newRow("minimised") << Ending(Minimise);
  QTest::newRow("hidden") << Ending(Hide);
  QTest::newRow("restored") << Ending([](MotionPanel& m) {
    Minimise(m);
    Restore(m);
  });
  QTest::newRow("a modal window") << Ending(ModalWindow);
  QTest::newRow("a popup") << Ending(Popup);
  QTest::newRow("focus elsewhere") << Ending(FocusElsewhere);
  QTest::newRow("a release elsewhere") << Ending(ReleaseOnAnotherWidget);
}

void DeadManTest::nothingHeldSendsNothing() {
  QFETCH(Ending, ending);

  for (const int style : {int(Continuous), int(Step)}) {
    MotionPanel m;
    QVERIFY(m.start(style));
    // Also after a jog that has ended.
    if (style == Continuous) {
      m.press(0, Qt::LeftButton);
      m.release(0, Qt::LeftButton);
      m.panel.driver.clearCalls();
    }
    ending(m);
    QCOMPARE(m.panel.calls(), QStringList{});
  }
}

void DeadManTest::waitGoesOnWhenMinimised() {
  MotionPanel m;
  QVERIFY(m.start(Step));
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  QueueRefreshes(m.panel.driver, 1);
  int passes = 0;
  m.panel.driver.onCall = [&](const std::string& line) {
    if (line != "ibwait(0,0)") return;
    ++passes;
    if (passes == 1) Minimise(m);
    if (passes == 3) {
      m.panel.driver.setSrqLine(true);
      m.panel.driver.queuePoll(0x40);
    }
  };

  m.release(0, Qt::LeftButton);
  m.panel.driver.onCall = nullptr;

  // No stop command: the controller's request ended the wait.
  const QStringList byItself =
      QStringList{Write("X1L100R200F1000P100UG"), kWait, kWait, kWait, kWait, kPoll} +
      RefreshCalls(32, "X1");
  QCOMPARE(m.panel.calls(), byItself);
  QVERIFY(!m.panel.bStopRequest());
  // Back on the screen, the window shows where the axis stopped.
  Restore(m);
  QCOMPARE(m.panel.text("txtStatus"), QString::fromUtf8("原点検出"));
  QCOMPARE(m.panel.text("txtPosition"), QStringLiteral("1234"));
}

namespace {

// A wait the trigger leaves running is ended by a click on Stop after its
// sixth pass.
constexpr WaitLeftRunning kLeftRunning{6};

}  // namespace

void DeadManTest::endProgram_data() {
  QTest::addColumn<UnderWay>("state");
  QTest::addColumn<QStringList>("calls");
  QTest::newRow("nothing under way") << UnderWay::Nothing << QStringList{kOffline};
  QTest::newRow("a jog held") << UnderWay::Jog << kStop + QStringList{kOffline};
  // The stop ends the wait; what the release does after it finds no device.
  QTest::newRow("a step move awaited") << UnderWay::Wait << kStop + QStringList{kOffline};
}

void DeadManTest::endProgram() {
  QFETCH(UnderWay, state);
  QFETCH(QStringList, calls);

  MotionPanel m;
  QVERIFY(m.start(state == UnderWay::Wait ? Step : Continuous));
  QueueRefreshes(m.panel.driver, 3);
  QSignalSpy unloaded(&m.window(), &KerrowControl::unloaded);
  QStringList seen;
  const int status = RunProgramLoop(m.window(), [&] {
    seen = CallsFromTrigger(
        m, state,
        [&] {
          m.window().EndProgram(143);
          // Once only.
          m.window().EndProgram(0);
        },
        kLeftRunning);
  });

  QCOMPARE(status, 143);
  QCOMPARE(seen, calls);
  QCOMPARE(unloaded.count(), 1);
  QCOMPARE(int(m.window().hDevice()), 0);
  QVERIFY(!m.panel.bMoving());
}

void DeadManTest::stopBeforeExit_data() {
  QTest::addColumn<UnderWay>("state");
  QTest::addColumn<QStringList>("calls");
  // The link alone: no refresh.
  QTest::newRow("nothing under way") << UnderWay::Nothing << QStringList{kOffline};
  QTest::newRow("a jog held") << UnderWay::Jog << QStringList{Write("E"), kOffline};
  QTest::newRow("a step move awaited") << UnderWay::Wait << QStringList{Write("E"), kOffline};
}

void DeadManTest::stopBeforeExit() {
  QFETCH(UnderWay, state);
  QFETCH(QStringList, calls);

  MotionPanel m;
  QVERIFY(m.start(state == UnderWay::Wait ? Step : Continuous));
  const QStringList seen = CallsFromTrigger(
      m, state, [&] { m.window().StopBeforeExit(); }, kLeftRunning);
  QCOMPARE(seen.mid(0, calls.size()), calls);
  QCOMPARE(int(m.window().hDevice()), 0);
}

void DeadManTest::endsFromOutsideSendTheStopAgain() {
  // A stop whose first write fails is sent again on every way out too.
  for (const bool exitHook : {false, true}) {
    MotionPanel m;
    QVERIFY(m.start(Continuous));
    QueueRefreshes(m.panel.driver, 2);
    m.press(0, Qt::LeftButton);
    m.panel.driver.clearCalls();
    m.panel.driver.failNext("ibwrt", kerrow::link::sta::ERR | kerrow::link::sta::TIMO,
                            kerrow::link::err::EABO);
    if (exitHook) {
      m.window().StopBeforeExit();
      QCOMPARE(m.panel.calls(), QStringList({Write("E"), Write("E"), kOffline}));
    } else {
      const int status = RunProgramLoop(m.window(), [&] { m.window().EndProgram(143); });
      QCOMPARE(status, 143);
      QCOMPARE(m.panel.calls(), QStringList{Write("E")} + kStop + QStringList{kOffline});
    }
    QCOMPARE(int(m.window().hDevice()), 0);
  }
}

QTEST_MAIN(DeadManTest)
#include "dead_man_test.moc"
