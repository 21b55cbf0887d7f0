// An axis whose stop did not go out keeps the panel to itself. After a
// release whose three stop writes all failed, with the controller still
// reporting the axis moving, the panel watches it: the board, the address,
// the axis, the move style and the origin mode refuse every change as
// during a hold (nothing on the bus, no new open, no axis line), the
// guardian stays armed on that controller, and 閉じる and the close box send
// the stop again and are refused while it fails. Once a stop goes out, or
// the controller reports the axis at rest, all of it is free again.

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <QtTest>
#include <functional>

#include "support/fake_guardian.h"
#include "ui/support/motion_fixture.h"
#include "ui/support/panel_fixture.h"

using kerrow::test::FakeGuardian;
using namespace kerrow::ui::testing;

using Attempt = std::function<void(MotionPanel&)>;
Q_DECLARE_METATYPE(Attempt)

namespace {

namespace sta = kerrow::link::sta;
namespace err = kerrow::link::err;

const QString kOffline = QStringLiteral("ibonl(32,0)");
const QString kDisarm = QStringLiteral("guardian.disarm");
const QStringList kFailedStop = QStringList({Write("E"), Write("E"), Write("E")});
const QStringList kStop = QStringList{Write("E")} + RefreshCalls(32, "X1");

// The next three writes fail at once (no listener any more).
void FailThreeWrites(MotionPanel& m) {
  for (int i = 1; i <= 3; ++i) m.panel.driver.failNth("ibwrt", i, sta::ERR, err::ENOL);
}

// A panel with a guardian whose jog's stop did not go out: the axis runs on,
// watched.
struct RunningOn {
  MotionPanel m;
  FakeGuardian guardian{m.panel.driver};

  bool start() {
    m.panel.guardian = &guardian;
    if (!m.start(Continuous)) return false;
    m.press(0, Qt::LeftButton);
    FailThreeWrites(m);
    QueueRefresh(m.panel.driver, kInMotion, "1500");
    m.release(0, Qt::LeftButton);
    const QStringList expected = kFailedStop + RefreshCalls(32, "X1");
    const bool watched =
        m.panel.calls().mid(m.panel.calls().size() - expected.size()) == expected &&
        m.timer().isTicking();
    m.panel.driver.clearCalls();
    return watched && guardian.armed;
  }

  bool selectionsAsBefore() {
    return List(m, "cmbBoardNumber")->currentIndex() == 0 &&
           List(m, "cmbAddress")->currentIndex() == 7 && List(m, "cmbAxis")->currentIndex() == 0 &&
           List(m, "cmbOrg")->currentIndex() == 0 &&
           m.panel.control<QRadioButton>("optMoveStyle_0")->isChecked();
  }
};

void CloseButton(MotionPanel& m) { QTest::mouseClick(m.control("btnClose"), Qt::LeftButton); }
void CloseBox(MotionPanel& m) { m.window().windowHandle()->close(); }
void CloseFromTheKeyboard(MotionPanel& m) { KeyOn(m, "btnClose"); }

}  // namespace

class RunsOnTest : public QObject {
  Q_OBJECT

 private slots:
  void selectionsRefused_data();
  void selectionsRefused();
  void closeRetriesTheStop_data();
  void closeRetriesTheStop();
  void freeAgain_data();
  void freeAgain();
};

void RunsOnTest::selectionsRefused_data() {
  QTest::addColumn<Attempt>("attempt");
  SelectionAttempts([](const char* name, Attempt attempt) { QTest::newRow(name) << attempt; });
}

void RunsOnTest::selectionsRefused() {
  QFETCH(Attempt, attempt);

  RunningOn r;
  QVERIFY(r.start());
  attempt(r.m);
  QTest::qWait(0);
  // Refused: nothing on the bus ("Y1", or address 7 closed and 8 opened,
  // would end the watch and disarm the guardian).
  QCOMPARE(r.m.panel.calls(), QStringList{});
  QVERIFY(r.selectionsAsBefore());
  QCOMPARE(QApplication::activePopupWidget(), nullptr);
  QVERIFY(r.guardian.armed);
  QVERIFY(r.m.timer().isTicking());

  // The watch goes on: a tick still finds it moving, and 閉じる still
  // refuses to leave it.
  QueueRefresh(r.m.panel.driver, kInMotion, "1800");
  PostTick(r.m.timer());
  QTest::qWait(0);
  QCOMPARE(r.m.panel.calls(), RefreshCalls(32, "X1"));
  QCOMPARE(r.m.panel.text("txtStatus"), QString::fromUtf8("ＧＰＩＢ送信エラー発生"));
  r.m.panel.driver.clearCalls();
  FailThreeWrites(r.m);
  QueueRefresh(r.m.panel.driver, kInMotion, "1900");
  CloseButton(r.m);
  QCOMPARE(r.m.panel.calls(), kFailedStop + RefreshCalls(32, "X1"));
  QVERIFY(r.m.window().isVisible());
  QVERIFY(r.guardian.armed);
}

void RunsOnTest::closeRetriesTheStop_data() {
  QTest::addColumn<Attempt>("close");
  QTest::newRow("閉じる") << Attempt(CloseButton);
  QTest::newRow("閉じる from the keyboard") << Attempt(CloseFromTheKeyboard);
  QTest::newRow("the close box") << Attempt(CloseBox);
}

void RunsOnTest::closeRetriesTheStop() {
  QFETCH(Attempt, close);

  RunningOn r;
  QVERIFY(r.start());
  // The stop fails again: refused, the axis still watched and guarded.
  FailThreeWrites(r.m);
  QueueRefresh(r.m.panel.driver, kInMotion, "1600");
  close(r.m);
  QCOMPARE(r.m.panel.calls(), kFailedStop + RefreshCalls(32, "X1"));
  QVERIFY(r.m.window().isVisible());
  QCOMPARE(int(r.m.window().hDevice()), 32);
  QVERIFY(r.guardian.armed);
  QVERIFY(r.m.timer().isTicking());

  // It goes out: the guardian is let go and the panel closes.
  r.m.panel.driver.clearCalls();
  QueueRefresh(r.m.panel.driver, kStopped, "1700");
  close(r.m);
  const QStringList stopAndClose = kStop + QStringList{kDisarm, kOffline};
  QCOMPARE(r.m.panel.calls(), stopAndClose);
  QVERIFY(!r.m.window().isVisible());
  QVERIFY(!r.guardian.armed);
}

void RunsOnTest::freeAgain_data() {
  QTest::addColumn<Attempt>("end");
  QTest::addColumn<QStringList>("calls");
  QTest::newRow("a stop that goes out") << Attempt([](MotionPanel& m) {
    QueueRefresh(m.panel.driver, kStopped, "1700");
    QTest::mouseClick(m.control("btnStop"), Qt::LeftButton);
  }) << kStop + QStringList{kDisarm};
  QTest::newRow("the controller reports it at rest") << Attempt([](MotionPanel& m) {
    QueueRefresh(m.panel.driver, kStopped, "1700");
    PostTick(m.timer());
    QTest::qWait(0);
  }) << RefreshCalls(32, "X1") + QStringList{kDisarm};
}

void RunsOnTest::freeAgain() {
  QFETCH(Attempt, end);
  QFETCH(QStringList, calls);

  RunningOn r;
  QVERIFY(r.start());
  end(r.m);
  QCOMPARE(r.m.panel.calls(), calls);
  QCOMPARE(r.m.panel.text("txtStatus"), QString::fromUtf8("停止"));
  QVERIFY(!r.guardian.armed);
  QVERIFY(!r.m.timer().isTicking());

  // The selections work as ever: a wheel notch opens address 8, a key
  // selects the step style.
  r.m.panel.driver.clearCalls();
  WheelOver(r.m, "cmbAddress");
  QCOMPARE(List(r.m, "cmbAddress")->currentIndex(), 8);
  QCOMPARE(r.m.panel.calls().mid(0, 3), QStringList{kOffline} + OpenCalls(0, 8));
  KeyDownOn(r.m, "optMoveStyle_0");
  QVERIFY(r.m.panel.control<QRadioButton>("optMoveStyle_1")->isChecked());
}

QTEST_MAIN(RunsOnTest)
#include "runs_on_test.moc"
