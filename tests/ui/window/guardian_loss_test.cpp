// A motion is never left without a guardian, on the real window with the
// recording double and a fake guardian that fails as the real link fails:
// lost during a held jog or an awaited step move with none to take its
// place, the motion is stopped by the panel itself (the stop, once, within
// 0.5 s of the loss by the driver's clock, then the guardian let go) and the
// window says why; none to be had at a press or a release, the motion does
// not start; and between motions the panel keeps looking at its guardian.

#include <QElapsedTimer>
#include <QtTest>

#include "support/fake_guardian.h"
#include "ui/support/motion_fixture.h"
#include "ui/support/panel_fixture.h"

using kerrow::test::FakeGuardian;
using namespace kerrow::ui::testing;

namespace {

const QString kDisarm = QStringLiteral("guardian.disarm");
const QString kArmFailed = QStringLiteral("guardian.arm-failed(0,7,\"E\")");
const QString kStopLine = Write("E");
const QStringList kStop = QStringList{kStopLine} + RefreshCalls(32, "X1");
const QString kStoppedMessage = QString::fromUtf8(
    "見張りプロセス（kerrow-control-guardian）が応答しなくなり、代わりも起動できないため、"
    "軸を停止しました。プログラムのインストールを確認してください。");
const QString kNotStartedMessage = QString::fromUtf8(
    "見張りプロセス（kerrow-control-guardian）を起動できないため、軸を動かしませんでした。"
    "プログラムのインストールを確認してください。");

// The requirement: a lost guardian noticed, and the motion stopped, within
// this of the loss.
constexpr qint64 kNoticeBoundMs = 500;

}  // namespace

class GuardianLossTest : public QObject {
  Q_OBJECT

 private slots:
  void lostDuringAHeldJog();
  void lostDuringAWait();
  void noGuardianAtAPress();
  void noGuardianAtARelease();
  void looksAtTheGuardianBetweenMotions();
};

void GuardianLossTest::lostDuringAHeldJog() {
  MotionPanel m;
  FakeGuardian guardian(m.panel.driver);
  m.panel.guardian = &guardian;
  QVERIFY(m.start(Continuous));
  m.press(0, Qt::LeftButton);
  QVERIFY(guardian.armed);
  QueueRefreshes(m.panel.driver, 1);
  const int from = static_cast<int>(m.panel.driver.calls().size());
  // The driver's clock: when the stop reaches it.
  QElapsedTimer clock;
  qint64 stopAtMs = -1;
  m.panel.driver.onCall = [&](const std::string& line) {
    if (stopAtMs < 0 && QString::fromStdString(line) == kStopLine) stopAtMs = clock.elapsed();
  };
  clock.start();
  guardian.lost = true;
  QTRY_VERIFY_WITH_TIMEOUT(!guardian.armed, 5000);
  m.panel.driver.onCall = nullptr;
  QVERIFY2(stopAtMs >= 0 && stopAtMs <= kNoticeBoundMs, qPrintable(QString::number(stopAtMs)));
  QCOMPARE(m.panel.calls().mid(from), kStop + QStringList{kDisarm});
  QTRY_COMPARE(m.panel.messages, (QStringList{kStoppedMessage}));
  // The hold has ended with that stop: the release sends nothing more.
  m.release(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls().mid(from), kStop + QStringList{kDisarm});
  QCOMPARE(m.panel.messages.size(), 1);
}

void GuardianLossTest::lostDuringAWait() {
  MotionPanel m;
  FakeGuardian guardian(m.panel.driver);
  m.panel.guardian = &guardian;
  QVERIFY(m.start(Step));
  QueueRefreshes(m.panel.driver, 2);
  QElapsedTimer clock;
  qint64 stopAtMs = -1;
  int passes = 0;
  int from = -1;
  m.panel.driver.onCall = [&](const std::string& line) {
    // Lost in the wait's second pass; the controller never requests service.
    if (line == "ibwait(0,0)" && ++passes == 2) {
      from = static_cast<int>(m.panel.driver.calls().size());
      clock.start();
      guardian.lost = true;
    }
    if (stopAtMs < 0 && QString::fromStdString(line) == kStopLine) stopAtMs = clock.elapsed();
  };
  m.press(0, Qt::LeftButton);
  m.release(0, Qt::LeftButton);
  m.panel.driver.onCall = nullptr;
  QVERIFY(from >= 0);
  QVERIFY2(stopAtMs >= 0 && stopAtMs <= kNoticeBoundMs, qPrintable(QString::number(stopAtMs)));
  // The wait's passes until the look, then Stop's calls, the guardian let
  // go, and the release's last refresh.
  QStringList after = m.panel.calls().mid(from);
  after.removeIf([](const QString& line) { return line == kWait; });
  QCOMPARE(after, kStop + QStringList{kDisarm} + RefreshCalls(32, "X1"));
  QVERIFY(!m.panel.bMoving());
  QTRY_COMPARE(m.panel.messages, (QStringList{kStoppedMessage}));
}

void GuardianLossTest::noGuardianAtAPress() {
  MotionPanel m;
  FakeGuardian guardian(m.panel.driver);
  guardian.canArm = false;
  m.panel.guardian = &guardian;
  QVERIFY(m.start(Continuous));
  QueueRefreshes(m.panel.driver, 1);
  m.press(0, Qt::LeftButton);
  // No motion line: the press only polls, as a refused jog does.
  QCOMPARE(m.panel.calls(), (QStringList{kArmFailed, kDisarm, kPoll}));
  QCOMPARE(m.panel.messages, QStringList{kNotStartedMessage});
  // The release stops whatever the press did, as after any refused jog.
  m.release(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls(), (QStringList{kArmFailed, kDisarm, kPoll} + kStop));
  QVERIFY(!guardian.armed);
}

void GuardianLossTest::noGuardianAtARelease() {
  for (const int style : {int(Step), int(Origin)}) {
    MotionPanel m;
    FakeGuardian guardian(m.panel.driver);
    guardian.canArm = false;
    m.panel.guardian = &guardian;
    QVERIFY(m.start(style));
    m.press(0, Qt::LeftButton);
    m.release(0, Qt::LeftButton);
    // No command, no wait: the window is free at once.
    QCOMPARE(m.panel.calls(), (QStringList{kPoll, kArmFailed, kDisarm}));
    QCOMPARE(m.panel.messages, QStringList{kNotStartedMessage});
    QVERIFY(!m.panel.bMoving());
    QVERIFY(m.control(QStringLiteral("btnMove_0"))->isEnabled());
  }
}

void GuardianLossTest::looksAtTheGuardianBetweenMotions() {
  // Unarmed, with no driver call: the panel still beats (and looks at the
  // answers), so that a lost guardian is replaced before the next motion.
  MotionPanel m;
  FakeGuardian guardian(m.panel.driver);
  m.panel.guardian = &guardian;
  QVERIFY(m.start(Continuous));
  const int before = guardian.beats;
  QTRY_VERIFY_WITH_TIMEOUT(guardian.beats >= before + 3, 5000);
  QVERIFY(m.panel.driver.calls().empty());
  QVERIFY(!guardian.armed);
}

QTEST_MAIN(GuardianLossTest)
#include "guardian_loss_test.moc"
