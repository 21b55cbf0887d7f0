// The program's ends from outside on its real window, the bus seen through
// the recording double: the end of the desktop session (the session
// manager's "die", which the toolkit sends as a Quit event), the loss of the
// Wayland compositor (the toolkit's warning before it ends the process), and
// Ctrl+Z (the window stops what moves before the program is suspended).
// Each with nothing under way, a jog held, and a step move awaited.

#include <QApplication>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

#include "app/compositor_loss.h"
#include "app/exit_guard.h"
#include "app/session_end.h"
#include "ui/support/calls_from_trigger.h"
#include "ui/support/motion_fixture.h"
#include "ui/support/panel_fixture.h"

using kerrow::app::CompositorLoss;
using kerrow::app::ExitGuard;
using kerrow::app::SessionEnd;
using kerrow::ui::KerrowControl;
using namespace kerrow::ui::testing;

namespace {

const QStringList kStop = QStringList{Write("E")} + RefreshCalls(32, "X1");
const QString kOffline = QStringLiteral("ibonl(32,0)");

// A wait the trigger leaves running is ended by a click on Stop a few
// passes later, after its eighth.
constexpr WaitLeftRunning kLeftRunning{8};

// What the session manager's "die" becomes in the toolkit's X11 session
// management: a Quit event sent to the application.
void SessionManagerSaysDie() {
  QEvent quit(QEvent::Quit);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
}

int StyleFor(UnderWay state) { return state == UnderWay::Wait ? Step : Continuous; }

}  // namespace

class EndsFromOutsideTest : public QObject {
  Q_OBJECT

 private slots:
  void sessionEnds_data();
  void sessionEnds();
  void ownClosingPassesThrough();
  void suspend_data();
  void suspend();
  void compositorLost_data();
  void compositorLost();
  void compositorLostOnAnotherThread();
  void otherWarningsSayNothing();
};

void EndsFromOutsideTest::sessionEnds_data() {
  QTest::addColumn<UnderWay>("state");
  QTest::addColumn<QStringList>("calls");
  QTest::newRow("nothing under way") << UnderWay::Nothing << QStringList{kOffline};
  QTest::newRow("a jog held") << UnderWay::Jog << kStop + QStringList{kOffline};
  // The closing check would refuse to close during the wait; the end of the
  // session ends the program all the same, the stop first.
  QTest::newRow("a step move awaited") << UnderWay::Wait << kStop + QStringList{kOffline};
}

void EndsFromOutsideTest::sessionEnds() {
  QFETCH(UnderWay, state);
  QFETCH(QStringList, calls);

  MotionPanel m;
  QVERIFY(m.start(StyleFor(state)));
  QueueRefreshes(m.panel.driver, 3);
  const SessionEnd sessionEnd(m.window());
  QSignalSpy unloaded(&m.window(), &KerrowControl::unloaded);
  QStringList seen;
  const int status = RunProgramLoop(
      m.window(), [&] { seen = CallsFromTrigger(m, state, SessionManagerSaysDie, kLeftRunning); });

  QCOMPARE(status, 0);
  QCOMPARE(seen, calls);
  QCOMPARE(unloaded.count(), 1);
  QCOMPARE(int(m.window().hDevice()), 0);
}

void EndsFromOutsideTest::ownClosingPassesThrough() {
  // 閉じる, with the watch in place: the window's own way out, once.
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  QueueRefreshes(m.panel.driver, 1);
  const SessionEnd sessionEnd(m.window());
  QSignalSpy unloaded(&m.window(), &KerrowControl::unloaded);
  const int status =
      RunProgramLoop(m.window(), [&] { QTest::mouseClick(m.control("btnClose"), Qt::LeftButton); });

  QCOMPARE(status, 0);
  QCOMPARE(m.panel.calls(), kStop + QStringList{kOffline});
  QCOMPARE(unloaded.count(), 1);
}

void EndsFromOutsideTest::suspend_data() {
  QTest::addColumn<UnderWay>("state");
  QTest::addColumn<QStringList>("calls");
  QTest::newRow("nothing under way") << UnderWay::Nothing << QStringList{};
  // The device stays online; the press's own release, when it comes once
  // the program goes on, sends nothing more.
  QTest::newRow("a jog held") << UnderWay::Jog << kStop;
  // The wait ends by that Stop; the release ends with its last refresh.
  QTest::newRow("a step move awaited") << UnderWay::Wait << kStop + RefreshCalls(32, "X1");
}

void EndsFromOutsideTest::suspend() {
  QFETCH(UnderWay, state);
  QFETCH(QStringList, calls);

  MotionPanel m;
  QVERIFY(m.start(StyleFor(state)));
  QueueRefreshes(m.panel.driver, 3);
  const QStringList seen = CallsFromTrigger(
      m, state, [&] { m.window().StopBeforeSuspend(); }, kLeftRunning);
  QCOMPARE(seen, calls);
  if (state == UnderWay::Jog) {
    m.panel.driver.clearCalls();
    m.release(0, Qt::LeftButton);
    QCOMPARE(m.panel.calls(), QStringList{});
  }

  QCOMPARE(int(m.window().hDevice()), 32);
  QVERIFY(!m.panel.bMoving());
  // The window works again: a new jog, stopped by its release.
  if (state != UnderWay::Nothing) {
    m.panel.control<QRadioButton>("optMoveStyle_0")->setChecked(true);
    QueueRefreshes(m.panel.driver, 1);
    m.panel.driver.clearCalls();
    m.press(0, Qt::LeftButton);
    m.release(0, Qt::LeftButton);
    QCOMPARE(m.panel.calls(), QStringList({kPoll, Write("X1L100R200F1000P9999999UG")}) + kStop);
  }
}

void EndsFromOutsideTest::compositorLost_data() {
  QTest::addColumn<UnderWay>("state");
  QTest::addColumn<QString>("warning");
  QTest::addColumn<QStringList>("calls");
  const QString broke =
      QStringLiteral("The Wayland connection broke. Did the Wayland compositor die?");
  const QString fatal =
      QStringLiteral("The Wayland connection experienced a fatal error: Protocol error");
  // The link alone, as at exit: no refresh.
  QTest::newRow("nothing under way") << UnderWay::Nothing << broke << QStringList{kOffline};
  QTest::newRow("a jog held") << UnderWay::Jog << broke << QStringList{Write("E"), kOffline};
  QTest::newRow("a step move awaited")
      << UnderWay::Wait << broke << QStringList{Write("E"), kOffline};
  QTest::newRow("a fatal protocol error, a jog held")
      << UnderWay::Jog << fatal << QStringList{Write("E"), kOffline};
}

void EndsFromOutsideTest::compositorLost() {
  QFETCH(UnderWay, state);
  QFETCH(QString, warning);
  QFETCH(QStringList, calls);

  MotionPanel m;
  QVERIFY(m.start(StyleFor(state)));
  QueueRefreshes(m.panel.driver, 3);
  int said = 0;
  const ExitGuard lastWords([&] {
    ++said;
    m.window().StopBeforeExit();
  });
  const CompositorLoss watch;
  const QStringList seen = CallsFromTrigger(
      m, state,
      [&] {
        // What the toolkit says just before its _exit.
        qWarning("%s", qPrintable(warning));
      },
      kLeftRunning);

  QCOMPARE(seen.mid(0, calls.size()), calls);
  QCOMPARE(said, 1);
  // Said once: not again at exit, nor for a second warning.
  qWarning("%s", qPrintable(warning));
  QCOMPARE(said, 1);
}

void EndsFromOutsideTest::compositorLostOnAnotherThread() {
  // The toolkit's Wayland event thread may be the one that warns: the words
  // run on the window's thread, and the warning thread waits for them.
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  QueueRefreshes(m.panel.driver, 1);
  QThread* wordsThread = nullptr;
  const ExitGuard lastWords([&] {
    wordsThread = QThread::currentThread();
    m.window().StopBeforeExit();
  });
  const CompositorLoss watch;
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();

  std::atomic<bool> warned{false};
  QStringList callsWhenWarned;
  std::thread eventThread([&] {
    qWarning("The Wayland connection broke. Did the Wayland compositor die?");
    // Read here, before the toolkit would end the process.
    callsWhenWarned = m.panel.calls();
    warned = true;
  });
  QVERIFY(QTest::qWaitFor([&] { return warned.load(); }, 20000));
  eventThread.join();

  QVERIFY2(wordsThread == QThread::currentThread(), "the words ran on the warning thread");
  QCOMPARE(callsWhenWarned, QStringList({Write("E"), kOffline}));
}

void EndsFromOutsideTest::otherWarningsSayNothing() {
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  QueueRefreshes(m.panel.driver, 1);
  int said = 0;
  const ExitGuard lastWords([&] { ++said; });
  const CompositorLoss watch;
  qWarning("The X11 connection broke (error 1). Did the X11 server die?");
  qWarning("qt.qpa.wayland: Wayland does not support QWindow::requestActivate()");
  qInfo("The Wayland connection broke. Did the Wayland compositor die?");
  QCOMPARE(said, 0);
  QVERIFY(CompositorLoss::IsLossMessage(
      QStringLiteral("The Wayland connection broke. Did the Wayland compositor die?")));
  QVERIFY(CompositorLoss::IsLossMessage(
      QStringLiteral("The Wayland connection experienced a fatal error: Broken pipe")));
  QVERIFY(!CompositorLoss::IsLossMessage(QStringLiteral("The X11 connection broke (error 1)")));
}

QTEST_MAIN(EndsFromOutsideTest)
#include "ends_from_outside_test.moc"
