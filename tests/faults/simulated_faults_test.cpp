// The end-of-motion wait against the simulated controller on a driven
// clock, with the simulator's own faults switched on in the middle of a
// move: the controller stops answering, it drops off the bus, another
// instrument holds the request line, the polls never come back to 0.
//
// Time passes only where the bus would spend it: 1 ms for each pass of the
// wait (its board test) and the full 1 s of each time-out, so a row proves
// how long the window was blocked without waiting for it.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "link/gpib_driver.h"
#include "sim/clock.h"
#include "sim/simulated_board.h"
#include "support/fake_panel.h"
#include "ui/controls/refresh_timer.h"
#include "ui/support/panel_fixture.h"
#include "ui/window/kerrow_control.h"

using kerrow::link::IbStatus;
using kerrow::sim::ManualClock;
using kerrow::sim::SimulatedBoard;
using kerrow::ui::KerrowControl;
using kerrow::ui::KerrowControlTestAccess;

namespace {

namespace sta = kerrow::link::sta;

// The simulator's fault switches, as a row turns them on.
enum Knob {
  StopsAnswering = 1,
  OffTheBus = 2,
  OtherHoldsSrq = 4,
  PollsNonZero = 8,
};

// The simulated board as the window sees it, with the time of a pass of the
// wait and a hook after every call.
class TimedBus : public kerrow::link::GpibDriver {
 public:
  TimedBus() : board(clock) {}

  ManualClock clock;
  SimulatedBoard board;
  std::function<void(const char* name, IbStatus status)> onCall;
  // Every call fails at once, without reaching the board: what ends any
  // loop of the window's on the bus when a row has gone wrong.
  bool broken = false;

  IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) override {
    if (broken) return after("ibconfig", sta::ERR);
    return after("ibconfig", board.ibconfig(ud, option, value));
  }
  IbStatus ibdev(std::int16_t b, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                 std::int16_t eot, std::int16_t eos, std::int16_t& handle) override {
    if (broken) return after("ibdev", sta::ERR);
    return after("ibdev", board.ibdev(b, pad, sad, tmo, eot, eos, handle));
  }
  IbStatus ibln(std::int16_t ud, std::int16_t pad, std::int16_t sad,
                std::int16_t& listener) override {
    if (broken) return after("ibln", sta::ERR);
    return after("ibln", board.ibln(ud, pad, sad, listener));
  }
  IbStatus ibonl(std::int16_t ud, std::int16_t value) override {
    if (broken) return after("ibonl", sta::ERR);
    return after("ibonl", board.ibonl(ud, value));
  }
  IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) override {
    if (broken) return after("ibwrt", sta::ERR);
    return after("ibwrt", board.ibwrt(ud, bytes, count));
  }
  IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override {
    if (broken) return after("ibrd", sta::ERR);
    return after("ibrd", board.ibrd(ud, storage, count));
  }
  IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override {
    if (broken) return after("ibrsp", sta::ERR);
    return after("ibrsp", board.ibrsp(ud, response));
  }
  IbStatus ibwait(std::int16_t ud, std::int16_t mask) override {
    if (broken) return after("ibwait", sta::ERR);
    // One pass of the end-of-motion wait.
    clock.advance(std::chrono::milliseconds(1));
    return after("ibwait", board.ibwait(ud, mask));
  }
  int iberr() const override { return board.iberr(); }
  std::int32_t ibcnt() const override { return board.ibcnt(); }

 private:
  IbStatus after(const char* name, IbStatus status) {
    if (onCall) onCall(name, status);
    return status;
  }
};

double Seconds(ManualClock::Duration d) { return static_cast<double>(d.count()) / 1e6; }

}  // namespace

class SimulatedFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void waitUnderFault_data();
  void waitUnderFault();
};

void SimulatedFaultsTest::waitUnderFault_data() {
  QTest::addColumn<int>("style");     // 1 step move, 2 origin return
  QTest::addColumn<int>("knobs");     // Knob bits
  QTest::addColumn<int>("fromPass");  // the knobs turn on after this pass (0: before the press)
  QTest::addColumn<int>("stopAfterFailedPolls");  // 0: no Stop
  QTest::addColumn<int>("stopAfterPasses");       // 0: no Stop
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("position");
  QTest::addColumn<bool>("stopRequest");
  QTest::addColumn<int>("timeouts");

  const QString stopped = QString::fromUtf8("停止");
  const QString atOrigin = QString::fromUtf8("原点検出");
  const QString sendError = QString::fromUtf8("ＧＰＩＢ送信エラー発生");
  const QString receiveError = QString::fromUtf8("ＧＰＩＢ受信エラー発生");

  QTest::newRow("step move") << 1 << 0 << 0 << 0 << 0 << stopped << "100" << false << 0;
  QTest::newRow("origin return") << 2 << 0 << 0 << 0 << 0 << atOrigin << "0" << false << 0;
  // The axis still runs and still requests service at the end, but no poll
  // is answered: every pass then costs a poll's time-out until Stop.
  QTest::newRow("step, controller stops answering mid-move, Stop after 3 failed polls")
      << 1 << int(StopsAnswering) << 50 << 3 << 0 << receiveError << "" << true << 3 + 4;
  // The first failed poll is the press's (ClearSrq), then two in the wait.
  QTest::newRow("origin, controller stops answering from the press, Stop after 3 failed polls")
      << 2 << int(StopsAnswering) << 0 << 3 << 0 << receiveError << "" << true << 1 + 2 + 4;
  // Nothing reaches it any more, Stop included; no request line either.
  QTest::newRow("step, controller drops off the bus mid-move, Stop")
      << 1 << int(OffTheBus) << 50 << 0 << 400 << sendError << "" << true << 2;
  QTest::newRow("step, request line held by another from the press")
      << 1 << int(OtherHoldsSrq) << 0 << 0 << 0 << stopped << "100" << false << 0;
  QTest::newRow("step, request line taken by another mid-move")
      << 1 << int(OtherHoldsSrq) << 50 << 0 << 0 << stopped << "100" << false << 0;
  QTest::newRow("step, polls never 0 from the press")
      << 1 << int(PollsNonZero) << 0 << 0 << 0 << stopped << "100" << false << 0;
  QTest::newRow("origin, line held by another and polls never 0")
      << 2 << int(OtherHoldsSrq | PollsNonZero) << 0 << 0 << 0 << atOrigin << "0" << false << 0;
  QTest::newRow("step, line held by another, controller stops answering, Stop")
      << 1 << int(OtherHoldsSrq | StopsAnswering) << 50 << 2 << 0 << receiveError << "" << true
      << 2 + 4;
}

void SimulatedFaultsTest::waitUnderFault() {
  QFETCH(int, style);
  QFETCH(int, knobs);
  QFETCH(int, fromPass);
  QFETCH(int, stopAfterFailedPolls);
  QFETCH(int, stopAfterPasses);
  QFETCH(QString, status);
  QFETCH(QString, position);
  QFETCH(bool, stopRequest);
  QFETCH(int, timeouts);

  TimedBus bus;
  kerrow::test::FakeSleeper sleeper;
  KerrowControl window(bus, sleeper);
  QStringList messages;
  window.setMessageShower([&messages](const QString& text) { messages << text; });
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.findChild<QLineEdit*>("txtStatus")->text(), QString::fromUtf8("停止"));
  // Ticks only in real time would make the calls depend on the machine.
  window.findChild<kerrow::ui::RefreshTimer*>("Timer1")->blockSignals(true);
  window.findChild<QRadioButton*>(style == 1 ? "optMoveStyle_1" : "optMoveStyle_2")
      ->setChecked(true);

  auto switchOn = [&bus, knobs] {
    if (knobs & StopsAnswering) bus.board.setControllerAnswering(false);
    if (knobs & OffTheBus) bus.board.setControllerOnBus(false);
    if (knobs & OtherHoldsSrq) bus.board.setOtherRequesterHoldsSrq(true);
    if (knobs & PollsNonZero) bus.board.setPollAlwaysNonZero(true);
  };
  auto clickStop = [&window] {
    QMetaObject::invokeMethod(
        &window,
        [&window] { QTest::mouseClick(window.findChild<QPushButton*>("btnStop"), Qt::LeftButton); },
        Qt::QueuedConnection);
  };

  int passes = 0;
  int failedPolls = 0;
  int timedOut = 0;
  int calls = 0;
  bool overran = false;
  bus.onCall = [&](const char* name, IbStatus result) {
    ++calls;
    const std::string call(name);
    if ((result & sta::TIMO) != 0) ++timedOut;
    if (call == "ibwait") {
      ++passes;
      if (passes == fromPass) switchOn();
      if (passes == stopAfterPasses) clickStop();
    }
    if (call == "ibrsp" && (result & sta::ERR) != 0 && ++failedPolls == stopAfterFailedPolls) {
      clickStop();
    }
    // A loop on the bus: every call fails from here, which ends it.
    if (calls > 5000 && !overran) {
      overran = true;
      bus.broken = true;
      clickStop();
    }
  };
  if (fromPass == 0) switchOn();

  QTimer watchdog;
  watchdog.setSingleShot(true);
  bool hung = false;
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    hung = true;
    bus.broken = true;
    clickStop();
  });
  watchdog.start(20000);
  const auto start = bus.clock.now();
  auto* button = window.findChild<QPushButton*>(style == 1 ? "btnMove_0" : "btnMove_1");
  QTest::mousePress(button, Qt::LeftButton);
  QTest::mouseRelease(button, Qt::LeftButton);
  const double blocked = Seconds(bus.clock.now() - start);
  watchdog.stop();
  bus.onCall = nullptr;

  QVERIFY2(!hung, "the wait had to be ended by the watchdog");
  QVERIFY2(!overran, "the wait kept calling the driver");
  QCOMPARE(messages, QStringList());
  QCOMPARE(window.findChild<QLineEdit*>("txtStatus")->text(), status);
  QCOMPARE(window.findChild<QLineEdit*>("txtPosition")->text(), position);
  QVERIFY(window.hDevice() != 0);
  QVERIFY(!KerrowControlTestAccess::bMoving(window));
  QCOMPARE(KerrowControlTestAccess::bStopRequest(window), stopRequest);
  QVERIFY(window.findChild<QPushButton*>("btnClose")->isEnabled());
  QVERIFY(window.findChild<QPushButton*>("btnMove_0")->isEnabled());
  QCOMPARE(timedOut, timeouts);
  // The window was held up by the time-outs and the passes of the wait,
  // nothing else.
  QCOMPARE(qRound(blocked * 1000), timedOut * 1000 + passes);
  qInfo("%d passes, %d time-outs: %.3f s of bus time", passes, timedOut, blocked);
}

QTEST_MAIN(SimulatedFaultsTest)
#include "simulated_faults_test.moc"
