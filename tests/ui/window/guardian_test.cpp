// The panel's side of its guardian, on the real window with the recording
// double and a fake guardian that writes into the same record: armed right
// before an axis may move (the press of a jog, the first command of a step
// move or origin return), disarmed only after the panel's own stop or the
// end of the wait, never armed with no device open; beats before every
// driver call, in every pass of the wait and from the event loop while
// armed; and not one byte more or less on the bus than without a guardian.

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

#include "support/fake_guardian.h"
#include "ui/support/motion_fixture.h"
#include "ui/support/panel_fixture.h"

using kerrow::test::FakeGuardian;
using kerrow::ui::KerrowControl;
using namespace kerrow::ui::testing;

namespace {

const QString kArm = QStringLiteral("guardian.arm(0,7,\"E\")");
const QString kDisarm = QStringLiteral("guardian.disarm");
const QString kOffline = QStringLiteral("ibonl(32,0)");
const QStringList kJog = {kPoll, Write("X1L100R200F1000P9999999UG")};
const QStringList kStop = QStringList{Write("E")} + RefreshCalls(32, "X1");

// One operator's way through a motion, from the window at rest in its
// style; the controller's replies are the scenario's to queue.
struct Scenario {
  int style;
  std::function<void(MotionPanel&)> run;
};

void HeldJog(MotionPanel& m) {
  QueueRefreshes(m.panel.driver, 1);
  m.press(0, Qt::LeftButton);
  m.release(0, Qt::LeftButton);
}

void JogHoldLost(MotionPanel& m) {
  QueueRefreshes(m.panel.driver, 1);
  m.press(0, Qt::LeftButton);
  m.window().hide();
  m.release(0, Qt::LeftButton);
}

// Stop worked from the keyboard while the mouse holds the jog: the stop goes
// out then, and the later release sends nothing.
void JogStoppedFromTheKeyboard(MotionPanel& m) {
  QueueRefreshes(m.panel.driver, 1);
  m.press(0, Qt::LeftButton);
  QTest::keyClick(m.control("btnStop"), Qt::Key_Space);
  m.release(0, Qt::LeftButton);
}

void RefusedJog(MotionPanel& m) {
  m.box("txtSpeed")->setText(QStringLiteral("0"));
  QueueRefreshes(m.panel.driver, 1);
  m.press(1, Qt::LeftButton);
  m.release(1, Qt::LeftButton);
}

// The controller requests service after the wait's second board test.
void StepToItsEnd(MotionPanel& m) {
  QueueRefreshes(m.panel.driver, 1);
  int passes = 0;
  m.panel.driver.onCall = [&](const std::string& line) {
    if (line == "ibwait(0,0)" && ++passes == 2) {
      m.panel.driver.setSrqLine(true);
      m.panel.driver.queuePoll(0x40);
    }
  };
  m.press(0, Qt::LeftButton);
  m.release(0, Qt::LeftButton);
  m.panel.driver.onCall = nullptr;
}

// Stop clicked in the wait's second pass.
void StepStopped(MotionPanel& m) {
  QueueRefreshes(m.panel.driver, 2);
  int passes = 0;
  m.panel.driver.onCall = [&](const std::string& line) {
    if (line == "ibwait(0,0)" && ++passes == 2) {
      QMetaObject::invokeMethod(
          &m.window(), [&] { QTest::mouseClick(m.control("btnStop"), Qt::LeftButton); },
          Qt::QueuedConnection);
    }
  };
  m.press(1, Qt::LeftButton);
  m.release(1, Qt::LeftButton);
  m.panel.driver.onCall = nullptr;
}

// Runs the scenario on a new window, with the fake guardian or without any;
// the record from the window at rest on.
QStringList Record(const Scenario& scenario, FakeGuardian** guardianOut = nullptr) {
  static std::unique_ptr<FakeGuardian> keep;
  MotionPanel m;
  keep = std::make_unique<FakeGuardian>(m.panel.driver);
  if (guardianOut != nullptr) m.panel.guardian = keep.get();
  if (!m.start(scenario.style)) return {QStringLiteral("(the window did not start)")};
  scenario.run(m);
  if (guardianOut != nullptr) *guardianOut = keep.get();
  const QStringList calls = m.panel.calls();
  m.panel.window.reset();
  return calls;
}

QStringList WithoutGuardianNotes(QStringList calls) {
  calls.removeIf([](const QString& line) { return line.startsWith("guardian."); });
  return calls;
}

}  // namespace

Q_DECLARE_METATYPE(Scenario)

class GuardianTest : public QObject {
  Q_OBJECT

 private slots:
  void armedWhileAnAxisMayMove_data();
  void armedWhileAnAxisMayMove();
  void beatsBeforeEveryDriverCall();
  void beatsInEveryPassOfTheWait();
  void beatsFromTheEventLoopWhileHeld();
  void neverArmedWithoutADevice();
  void endingsDisarmAfterTheStop_data();
  void endingsDisarmAfterTheStop();
  void aStopThatDidNotGoOutKeepsItArmed();
};

void GuardianTest::armedWhileAnAxisMayMove_data() {
  QTest::addColumn<Scenario>("scenario");
  QTest::addColumn<QStringList>("record");

  const QStringList endOfWait = {kWait, kWait, kWait, kPoll};
  QTest::newRow("held jog, released")
      << Scenario{Continuous, HeldJog} << QStringList{kArm} + kJog + kStop + QStringList{kDisarm};
  QTest::newRow("held jog, window hidden")
      << Scenario{Continuous, JogHoldLost}
      << QStringList{kArm} + kJog + kStop + QStringList{kDisarm};
  QTest::newRow("held jog, stopped from the keyboard")
      << Scenario{Continuous, JogStoppedFromTheKeyboard}
      << QStringList{kArm} + kJog + kStop + QStringList{kDisarm};
  // The release stops whatever the press did, and the guardian would too.
  QTest::newRow("jog refused at its press")
      << Scenario{Continuous, RefusedJog}
      << QStringList{kArm, kPoll} + kStop + QStringList{kDisarm};
  QTest::newRow("step move to its end")
      << Scenario{Step, StepToItsEnd}
      << QStringList{kPoll, kArm, Write("X1L100R200F1000P100UG")} + endOfWait +
             QStringList{kDisarm} + RefreshCalls(32, "X1");
  QTest::newRow("origin return to its end")
      << Scenario{Origin, StepToItsEnd}
      << QStringList{kPoll, kArm, Write("MX1/10"), Write("X1L100R200F1000O")} + endOfWait +
             QStringList{kDisarm} + RefreshCalls(32, "X1");
  // Disarmed when the wait is over, after the stop.
  QTest::newRow("step move stopped")
      << Scenario{Step, StepStopped}
      << QStringList{kPoll, kArm, Write("X1L100R200F1000P100DG"), kWait, kWait} + kStop +
             QStringList{kDisarm} + RefreshCalls(32, "X1");
}

void GuardianTest::armedWhileAnAxisMayMove() {
  QFETCH(Scenario, scenario);
  QFETCH(QStringList, record);

  FakeGuardian* guardian = nullptr;
  const QStringList guarded = Record(scenario, &guardian);
  QCOMPARE(guarded, record);
  QVERIFY(!guardian->armed);
  // Not a byte more or less on the bus than without a guardian.
  QCOMPARE(WithoutGuardianNotes(guarded), Record(scenario));
}

void GuardianTest::beatsBeforeEveryDriverCall() {
  for (const Scenario& scenario :
       {Scenario{Continuous, HeldJog}, Scenario{Step, StepToItsEnd}, Scenario{Step, StepStopped}}) {
    FakeGuardian* guardian = nullptr;
    const QStringList record = Record(scenario, &guardian);
    const qsizetype armed = record.indexOf(kArm);
    const qsizetype disarmed = record.indexOf(kDisarm);
    QVERIFY(armed >= 0 && disarmed > armed);
    for (qsizetype i = armed + 1; i < disarmed; ++i) {
      QVERIFY2(
          std::count(guardian->armedBeats.begin(), guardian->armedBeats.end(),
                     static_cast<std::size_t>(i)) >= 1,
          qPrintable(QStringLiteral("no beat right before %1 (line %2)").arg(record[i]).arg(i)));
    }
  }
}

void GuardianTest::beatsInEveryPassOfTheWait() {
  MotionPanel m;
  FakeGuardian guardian(m.panel.driver);
  m.panel.guardian = &guardian;
  QVERIFY(m.start(Step));
  QueueRefreshes(m.panel.driver, 1);
  // The controller's request after forty board tests, seen in the 41st.
  int passes = 0;
  m.panel.driver.onCall = [&](const std::string& line) {
    if (line == "ibwait(0,0)" && ++passes == 40) {
      m.panel.driver.setSrqLine(true);
      m.panel.driver.queuePoll(0x40);
    }
  };
  m.press(0, Qt::LeftButton);
  m.release(0, Qt::LeftButton);
  m.panel.driver.onCall = nullptr;
  QCOMPARE(passes, 41);
  // One from the pass itself, one before its board test: at least two a
  // pass (the link spaces what it sends; the window beats regardless).
  QVERIFY2(guardian.armedBeats.size() >= 2u * 41u,
           qPrintable(QString::number(guardian.armedBeats.size())));
}

void GuardianTest::beatsFromTheEventLoopWhileHeld() {
  MotionPanel m;
  FakeGuardian guardian(m.panel.driver);
  m.panel.guardian = &guardian;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  QVERIFY(guardian.armed);
  // The refresh's ticks are held back: no driver call, and still beats.
  const std::size_t afterPress = guardian.armedBeats.size();
  const std::size_t callsAfterPress = m.panel.driver.calls().size();
  QTRY_VERIFY_WITH_TIMEOUT(guardian.armedBeats.size() >= afterPress + 3, 10000);
  QCOMPARE(m.panel.driver.calls().size(), callsAfterPress);
  QueueRefreshes(m.panel.driver, 1);
  m.release(0, Qt::LeftButton);
  QVERIFY(!guardian.armed);
}

void GuardianTest::neverArmedWithoutADevice() {
  for (const int style : {int(Continuous), int(Step)}) {
    MotionPanel m;
    FakeGuardian guardian(m.panel.driver);
    m.panel.guardian = &guardian;
    QVERIFY(m.start(style, /*device=*/false));
    QCOMPARE(int(m.window().hDevice()), 0);
    m.press(0, Qt::LeftButton);
    // A wait on no device ends by Stop.
    if (style == Step) {
      QTimer::singleShot(50, &m.window(),
                         [&] { QTest::mouseClick(m.control("btnStop"), Qt::LeftButton); });
    }
    m.release(0, Qt::LeftButton);
    QVERIFY(!m.panel.calls().contains(kArm));
    QVERIFY(guardian.armedBeats.empty());
  }
}

// How the program ends during a hold or a wait.
enum class Ending { CloseDuringJog, EndProgramDuringJog, EndProgramDuringWait, ExitDuringJog };
Q_DECLARE_METATYPE(Ending)

void GuardianTest::endingsDisarmAfterTheStop_data() {
  QTest::addColumn<Ending>("ending");
  QTest::addColumn<QStringList>("tail");
  QTest::newRow("closed during a jog")
      << Ending::CloseDuringJog << kStop + QStringList{kDisarm, kOffline};
  QTest::newRow("ended from outside during a jog")
      << Ending::EndProgramDuringJog << kStop + QStringList{kDisarm, kOffline};
  QTest::newRow("ended from outside during a wait")
      << Ending::EndProgramDuringWait << kStop + QStringList{kDisarm, kOffline};
  // The exit-time hook: the link alone, no refresh.
  QTest::newRow("exit during a jog")
      << Ending::ExitDuringJog << QStringList{Write("E"), kDisarm, kOffline};
}

void GuardianTest::endingsDisarmAfterTheStop() {
  QFETCH(Ending, ending);
  QFETCH(QStringList, tail);

  MotionPanel m;
  FakeGuardian guardian(m.panel.driver);
  m.panel.guardian = &guardian;
  const bool wait = ending == Ending::EndProgramDuringWait;
  QVERIFY(m.start(wait ? Step : Continuous));
  QueueRefreshes(m.panel.driver, 3);
  int from = -1;
  const int status = RunProgramLoop(m.window(), [&] {
    m.press(0, Qt::LeftButton);
    from = static_cast<int>(m.panel.driver.calls().size());
    switch (ending) {
      case Ending::CloseDuringJog:
        m.window().close();
        QCoreApplication::exit(0);
        break;
      case Ending::EndProgramDuringJog:
        m.window().EndProgram(0);
        break;
      case Ending::ExitDuringJog:
        m.window().StopBeforeExit();
        QCoreApplication::exit(0);
        break;
      case Ending::EndProgramDuringWait: {
        int passes = 0;
        m.panel.driver.onCall = [&](const std::string& line) {
          if (line == "ibwait(0,0)" && ++passes == 2) {
            from = static_cast<int>(m.panel.driver.calls().size());
            QMetaObject::invokeMethod(
                &m.window(), [&] { m.window().EndProgram(0); }, Qt::QueuedConnection);
          }
        };
        m.release(0, Qt::LeftButton);
        m.panel.driver.onCall = nullptr;
        break;
      }
    }
  });
  QCOMPARE(status, 0);
  QVERIFY(from >= 0);
  QCOMPARE(m.panel.calls().mid(from), tail);
  QVERIFY(!guardian.armed);
}

void GuardianTest::aStopThatDidNotGoOutKeepsItArmed() {
  // Not one write of the release's stop goes out and the controller reports
  // the axis moving: the guardian keeps watching it, also through the end
  // of the program, until the panel sees the axis at rest.
  const auto failTheStop = [](MotionPanel& m) {
    for (int i = 1; i <= 3; ++i) {
      m.panel.driver.failNth("ibwrt", i, kerrow::link::sta::ERR, kerrow::link::err::EDVR);
    }
    QueueRefresh(m.panel.driver, kInMotion, "1500");
  };
  {
    MotionPanel m;
    FakeGuardian guardian(m.panel.driver);
    m.panel.guardian = &guardian;
    QVERIFY(m.start(Continuous));
    m.press(0, Qt::LeftButton);
    m.panel.driver.clearCalls();
    failTheStop(m);
    m.release(0, Qt::LeftButton);
    QVERIFY(guardian.armed);
    // Still moving at the next tick; at rest at the one after.
    QueueRefresh(m.panel.driver, kInMotion, "1800");
    PostTick(m.timer());
    QTest::qWait(0);
    QVERIFY(guardian.armed);
    QueueRefresh(m.panel.driver, kStopped, "2000");
    PostTick(m.timer());
    QTest::qWait(0);
    QVERIFY(!guardian.armed);
  }
  {
    MotionPanel m;
    FakeGuardian guardian(m.panel.driver);
    m.panel.guardian = &guardian;
    QVERIFY(m.start(Continuous));
    const int status = RunProgramLoop(m.window(), [&] {
      m.press(0, Qt::LeftButton);
      failTheStop(m);
      m.release(0, Qt::LeftButton);
      // The end of the program tries the stop once more, and it fails too.
      failTheStop(m);
      m.window().EndProgram(0);
    });
    QCOMPARE(status, 0);
    QVERIFY2(guardian.armed, "the guardian stops the axis once the panel has gone");
    QVERIFY(m.panel.calls().last() == kOffline);
  }
}

QTEST_MAIN(GuardianTest)
#include "guardian_test.moc"
