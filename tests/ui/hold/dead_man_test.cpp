// The held jog as a dead-man control. Whatever ends the hold of a press in
// the continuous style (its release, the window minimised or hidden, a modal
// window or a popup taking the pointer, the release handed to another widget,
// the window closing, the program ended from outside) sends the stop command
// once, and the press's own release, if it still comes, sends nothing more.
// With nothing held none of these sends anything, and a step move's wait is
// not disturbed by them.

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <functional>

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

}  // namespace

class DeadManTest : public QObject {
  Q_OBJECT

 private slots:
  void holdEnds_data();
  void holdEnds();
  void holdSurvivesFocusChange();
  void refusedPressWithTheRealMessageBox();
  void nothingHeldSendsNothing_data();
  void nothingHeldSendsNothing();
  void waitGoesOnWhenMinimised();
  void endProgram_data();
  void endProgram();
  void stopBeforeExit_data();
  void stopBeforeExit();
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

// What is under way when the program is asked to end from outside.
enum class UnderWay { Nothing, Jog, Wait };
Q_DECLARE_METATYPE(UnderWay)

namespace {

// Brings the window into `state`, then runs `trigger` where the program
// meets a request from outside: between two events, or inside the wait.
// Returns the calls from the trigger on.
QStringList CallsFromTrigger(MotionPanel& m, UnderWay state, const std::function<void()>& trigger) {
  int from = -1;
  const auto fire = [&] {
    from = static_cast<int>(m.panel.driver.calls().size());
    trigger();
  };
  switch (state) {
    case UnderWay::Nothing:
      fire();
      break;
    case UnderWay::Jog:
      m.press(0, Qt::LeftButton);
      fire();
      break;
    case UnderWay::Wait: {
      int passes = 0;
      m.panel.driver.onCall = [&](const std::string& line) {
        if (line == "ibwait(0,0)" && ++passes == 2) {
          QMetaObject::invokeMethod(&m.window(), fire, Qt::QueuedConnection);
        }
        // Ends a wait that the trigger left running.
        if (passes == 6) {
          QMetaObject::invokeMethod(
              &m.window(), [&] { QTest::mouseClick(m.control("btnStop"), Qt::LeftButton); },
              Qt::QueuedConnection);
        }
      };
      m.press(0, Qt::LeftButton);
      m.release(0, Qt::LeftButton);
      m.panel.driver.onCall = nullptr;
      break;
    }
  }
  const QStringList all = m.panel.calls();
  return from < 0 ? QStringList{QStringLiteral("(never triggered)")} : all.mid(from);
}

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
    seen = CallsFromTrigger(m, state, [&] {
      m.window().EndProgram(143);
      // Once only.
      m.window().EndProgram(0);
    });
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
  const QStringList seen = CallsFromTrigger(m, state, [&] { m.window().StopBeforeExit(); });
  QCOMPARE(seen.mid(0, calls.size()), calls);
  QCOMPARE(int(m.window().hDevice()), 0);
}

QTEST_MAIN(DeadManTest)
#include "dead_man_test.moc"
