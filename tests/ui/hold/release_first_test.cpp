// The end of a hold is answered before anything else on the bus. Whatever
// call of a refresh the release (or another end of the hold, or a click on
// Stop) comes in, the stop is the next call: the refresh makes no further
// call, and a tick that comes before the end has been handled starts none.
// So the stop waits for the one call in progress at most, on the bus's
// clock: its time-out and no more with a controller that has stopped
// answering (every read times out), at once with one that answers.

#include <QPushButton>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <string>

#include "ui/support/motion_fixture.h"
#include "ui/support/panel_fixture.h"

using kerrow::test::RecordingDriver;
using namespace kerrow::ui::testing;

using End = std::function<void(MotionPanel&)>;
Q_DECLARE_METATYPE(End)

namespace {

namespace sta = kerrow::link::sta;
namespace err = kerrow::link::err;

// Of the bound: the event loop's share once the call in progress is over.
constexpr qint64 kLoopShareMs = 200;
// With a controller that answers.
constexpr qint64 kAnsweredMs = 150;

const QStringList kTick = RefreshCalls(32, "X1");
const QString kEnd = QStringLiteral("the end comes");

void Release(MotionPanel& m) { m.release(0, Qt::LeftButton); }
void StopFromTheKeyboard(MotionPanel& m) { KeyOn(m, "btnStop"); }
void Minimise(MotionPanel& m) { m.window().setWindowState(Qt::WindowMinimized); }
void ClickStop(MotionPanel& m) { QTest::mouseClick(m.control("btnStop"), Qt::LeftButton); }

}  // namespace

class ReleaseFirstTest : public QObject {
  Q_OBJECT

 private slots:
  void stopIsTheNextCall_data();
  void stopIsTheNextCall();
  void tickAnswersQueuedInputFirst_data();
  void tickAnswersQueuedInputFirst();
  void noTickInsideATick();
};

void ReleaseFirstTest::stopIsTheNextCall_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<End>("end");
  // The call of the tick's refresh in which the end comes (its index among
  // the four).
  QTest::addColumn<int>("during");
  QTest::addColumn<bool>("mute");

  struct Way {
    const char* name;
    int style;
    End end;
  };
  const Way ways[] = {
      {"the release", Continuous, End(Release)},
      {"Stop from the keyboard", Continuous, End(StopFromTheKeyboard)},
      {"the window minimised", Continuous, End(Minimise)},
      {"Stop in a step move's wait", Step, End(ClickStop)},
  };
  const char* calls[] = {"status query", "status reply", "position query", "position reply"};
  for (const Way& way : ways) {
    for (const bool mute : {true, false}) {
      for (int during = 0; during < 4; ++during) {
        QTest::addRow("%s in the %s, %s", way.name, calls[during],
                      mute ? "mute controller" : "answering controller")
            << way.style << way.end << during << mute;
      }
    }
  }
}

void ReleaseFirstTest::stopIsTheNextCall() {
  QFETCH(int, style);
  QFETCH(End, end);
  QFETCH(int, during);
  QFETCH(bool, mute);

  MotionPanel m;
  QVERIFY(m.start(style));
  RecordingDriver& driver = m.panel.driver;
  m.press(0, Qt::LeftButton);
  driver.clearCalls();
  if (mute) driver.failEvery("ibrd", sta::ERR | sta::TIMO, err::EABO);
  for (int i = 0; i < 4; ++i) QueueRefresh(driver, kInMotion, "500");

  // The bus's clock when the call in progress began, and when the stop
  // went out.
  qint64 lastCallEnded = 0;
  qint64 callBegan = -1;
  qint64 stopAt = -1;
  int tickCalls = -1;
  bool waitTicked = false;
  driver.onCall = [&](const std::string& line) {
    const qint64 began = lastCallEnded;
    lastCallEnded = driver.nowMs();
    const QString call = QString::fromStdString(line);
    // A step move's wait runs the tick from its next pass.
    if (call == kWait && !waitTicked) {
      waitTicked = true;
      PostTick(m.timer());
    }
    if (call == Write("E") && stopAt < 0) stopAt = began;
    if (call == kTick.value(0) && tickCalls < 0) tickCalls = 0;
    if (tickCalls < 0 || callBegan >= 0 || call != kTick.value(tickCalls++)) return;
    if (tickCalls - 1 != during) return;
    callBegan = began;
    // Queued as the window system queues input during a blocking call.
    driver.note(kEnd.toStdString());
    QMetaObject::invokeMethod(
        &m.window(), [&] { end(m); }, Qt::QueuedConnection);
  };
  QStringList expected;
  if (style == Step) {
    // The release starts the move and returns when its wait has ended.
    m.release(0, Qt::LeftButton);
    expected << Write("X1L100R200F1000P100UG") << kWait;
  } else {
    PostTick(m.timer());
    QTRY_VERIFY(stopAt >= 0);
  }
  QTest::qWait(0);
  driver.onCall = nullptr;

  expected << kTick.mid(0, during + 1) << kEnd << Write("E") << kTick;
  // The wait has ended with Stop: the last refresh of the move.
  if (style == Step) expected << kTick;
  const qint64 bound = mute ? RecordingDriver::kTimeoutMs + kLoopShareMs : kAnsweredMs;
  QVERIFY2(stopAt - callBegan <= bound, qPrintable(QString::number(stopAt - callBegan)));
  QCOMPARE(m.panel.calls(), expected);
  QVERIFY(!m.timer().isTicking());
}

void ReleaseFirstTest::tickAnswersQueuedInputFirst_data() {
  QTest::addColumn<End>("end");
  QTest::newRow("the release") << End(Release);
  QTest::newRow("Stop from the keyboard") << End(StopFromTheKeyboard);
  QTest::newRow("the window minimised") << End(Minimise);
}

void ReleaseFirstTest::tickAnswersQueuedInputFirst() {
  // The timer's tick and the end of the hold are both waiting when the
  // event loop comes round, and the tick is handled first: it starts no
  // refresh before the end has been answered.
  QFETCH(End, end);

  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  m.panel.driver.failEvery("ibrd", sta::ERR | sta::TIMO, err::EABO);
  QMetaObject::invokeMethod(
      &m.window(), [&] { end(m); }, Qt::QueuedConnection);
  emit m.timer().Timer();
  QCOMPARE(m.panel.calls(), QStringList{Write("E")} + kTick);
  QVERIFY(!m.timer().isTicking());
  QVERIFY(!static_cast<QPushButton&>(m.moveButton(0)).isDown());
}

void ReleaseFirstTest::noTickInsideATick() {
  // Windows' event loop hands out the timer's messages while a tick
  // answers input, whatever the flags say: such a tick starts no refresh
  // inside the one under way, which makes its four calls undisturbed.
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  RecordingDriver& driver = m.panel.driver;
  driver.clearCalls();
  for (int i = 0; i < 2; ++i) QueueRefresh(driver, kInMotion, "500");
  bool posted = false;
  driver.onCall = [&](const std::string&) {
    if (posted) return;
    posted = true;
    QMetaObject::invokeMethod(
        &m.timer(), [&] { emit m.timer().Timer(); }, Qt::QueuedConnection);
  };
  emit m.timer().Timer();
  driver.onCall = nullptr;
  QCOMPARE(m.panel.calls(), kTick);
  QVERIFY(m.timer().isTicking());
}

QTEST_MAIN(ReleaseFirstTest)
#include "release_first_test.moc"
