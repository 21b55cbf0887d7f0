// Every driver call of every operation failing in turn: ERR, a time-out, a
// missing board, a controller that stops answering, a request line held by
// another instrument, a controller whose polls never come back to 0. Each
// row runs one operation on the real window and states what the operator
// must see afterwards, where the device handle and the two flags stand, and
// the exact calls that follow the failure (so that a retry shows).

#include <QApplication>
#include <QtTest>

#include "fault_bench.h"
#include "link/connection.h"
#include "ui/support/panel_fixture.h"

using kerrow::faults::Action;
using kerrow::faults::Bench;
using kerrow::faults::Fault;
using kerrow::faults::Kind;
using kerrow::faults::Nested;
using kerrow::faults::Op;
using kerrow::faults::Script;
using kerrow::ui::KerrowControlTestAccess;

Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Script)

namespace {

// Texts of the status box.
const char* const kConnectError = "GPIB接続エラー";
const char* const kNoDevice = "デバイスが見つかりません";
const char* const kSendError = "ＧＰＩＢ送信エラー発生";
const char* const kReceiveError = "ＧＰＩＢ受信エラー発生";
const char* const kStopped = "停止";
const char* const kInMotion = "動作中";

// What the row expects besides the texts.
enum Flag {
  Device = 1,    // hDevice is not 0
  Moving = 2,    // bMoving
  StopReq = 4,   // bStopRequest
  CloseOff = 8,  // btnClose disabled
  Closed = 16,   // the window has closed
  Ticking = 32,  // Timer1 ticks
};

QString W(const QString& command) { return "ibwrt(32,\"" + command + "\\r\\n\")"; }
const QString kStatusRead = QStringLiteral("ibrd(32,4)");
const QString kPositionRead = QStringLiteral("ibrd(32,256)");
const QString kPass = QStringLiteral("ibwait(0,0)");
const QString kPoll = QStringLiteral("ibrsp(32)");
const QString kOffline = QStringLiteral("ibonl(32,0)");
const QString kSleep = QStringLiteral("Sleep(20)");
const QString kProbe = QStringLiteral("ibln(0,7,0)");

QStringList Refresh(const QString& axis = QStringLiteral("X1")) {
  return {W("%" + axis), kStatusRead, W("?" + axis), kPositionRead};
}
// A refresh on a bus where every call fails: the status query is not sent,
// so its reply is not read; the position query's read decides.
QStringList FailedRefresh(const QString& axis = QStringLiteral("X1")) {
  return {W("%" + axis), W("?" + axis), kPositionRead};
}
QStringList Repeat(const QStringList& lines, int times) {
  QStringList out;
  for (int i = 0; i < times; ++i) out += lines;
  return out;
}

// The start-up's calls: the refused open (0, -1), the open (0, 7), its
// probe, the axis-select command and the refresh.
const QStringList kRefusedOpen = {"ibconfig(0,7,0)", "ibdev(0,-1,0,11,1,0x140A)"};
const QStringList kOpen = {"ibconfig(0,7,0)", "ibdev(0,7,0,11,1,0x140A)"};
const QStringList kStartUp = kRefusedOpen + kOpen + QStringList{kProbe, W("X1")} + Refresh();

const QString kStepMove = W("X1L100R200F1000P100UG");
const QString kContinuousMove = W("X1L100R200F1000P9999999UG");
const QString kOriginMode = W("MX1/10");
const QString kOriginReturn = W("X1L100R200F1000O");
const QString kStop = W("E");
const QString kPreset = W("X1SL-5");

Fault F(Kind kind, const char* call = "", int nth = 0) { return Fault{kind, call, nth}; }
Fault Late(Kind kind, const char* call, int nth, int silentProbes) {
  Fault f{kind, call, nth};
  f.silentProbes = silentProbes;
  return f;
}
Fault Long(Kind kind, int movePasses) {
  Fault f{kind, "", 0};
  f.movePasses = movePasses;
  return f;
}
Fault Held(Kind kind) {
  Fault f{kind, "", 0};
  f.lineHeld = true;
  return f;
}
Fault StaleRequest(Kind kind, const char* call, int nth) {
  Fault f{kind, call, nth};
  f.requestAtPress = true;
  f.lineHeld = true;
  return f;
}
// `times` calls of that name in a row fail, from the nth on.
Fault Times(Kind kind, const char* call, int nth, int times, int movePasses = 2) {
  Fault f{kind, call, nth};
  f.times = times;
  f.movePasses = movePasses;
  return f;
}
Script StopAfter(int passes) { return {{passes, Action::Stop}}; }

void Row(const char* name, Op op, const Fault& fault, const Script& script, const char* status,
         const char* position, int flags, const QStringList& after, int timeouts = 0) {
  QTest::newRow(name) << op << fault << script << QString::fromUtf8(status)
                      << QString::fromUtf8(position) << bool(flags & Device) << bool(flags & Moving)
                      << bool(flags & StopReq) << !(flags & CloseOff) << bool(flags & Closed)
                      << bool(flags & Ticking) << after << timeouts;
}

}  // namespace

class FaultTableTest : public QObject {
  Q_OBJECT

 private slots:
  void operationUnderFault_data();
  void operationUnderFault();
};

void FaultTableTest::operationUnderFault_data() {
  QTest::addColumn<Op>("op");
  QTest::addColumn<Fault>("fault");
  QTest::addColumn<Script>("script");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("position");
  QTest::addColumn<bool>("device");
  QTest::addColumn<bool>("moving");
  QTest::addColumn<bool>("stopRequest");
  QTest::addColumn<bool>("closeEnabled");
  QTest::addColumn<bool>("closed");
  QTest::addColumn<bool>("ticking");
  QTest::addColumn<QStringList>("after");
  QTest::addColumn<int>("timeouts");

  const Script none;
  const QStringList nothing;
  const Kind Err = Kind::Err;
  const Kind Timeout = Kind::Timeout;

  // ---- start-up: the opens (0, -1) and (0, 7), the axis, the refresh
  Row("start-up", Op::StartUp, F(Kind::None), none, kStopped, "1500", Device, kStartUp);
  Row("start-up, ibconfig #1 ERR", Op::StartUp, F(Err, "ibconfig", 1), none, kStopped, "1500",
      Device, kStartUp.mid(1));
  Row("start-up, ibdev #1 ERR", Op::StartUp, F(Err, "ibdev", 1), none, kStopped, "1500", Device,
      kStartUp.mid(2));
  Row("start-up, ibconfig #2 ERR", Op::StartUp, F(Err, "ibconfig", 2), none, kStopped, "1500",
      Device, kStartUp.mid(3));
  Row("start-up, ibdev #2 ERR", Op::StartUp, F(Err, "ibdev", 2), none, kConnectError, "", 0,
      nothing);
  Row("start-up, no board 0", Op::StartUp, F(Kind::NoBoard, "ibdev", 2), none, kConnectError, "", 0,
      nothing);
  Row("start-up, ibln #1 ERR", Op::StartUp, F(Err, "ibln", 1), none, kStopped, "1500", Device,
      QStringList{kSleep, kProbe, W("X1")} + Refresh());
  Row("start-up, every ibln ERR", Op::StartUp, F(Err, "ibln", -1), none, kNoDevice, "", 0,
      {kSleep, kOffline});
  Row("start-up, ibln #10 ERR as the listener comes up", Op::StartUp, Late(Err, "ibln", 10, 9),
      none, kNoDevice, "", 0, {kSleep, kOffline});
  Row("start-up, nothing at address 7", Op::StartUp, F(Kind::NoDevice, "ibln", 10), none, kNoDevice,
      "", 0, {kSleep, kOffline});
  Row("start-up, axis select ibwrt #1 ERR", Op::StartUp, F(Err, "ibwrt", 1), none, kStopped, "1500",
      Device, Refresh());
  Row("start-up, status query ibwrt #2 ERR", Op::StartUp, F(Err, "ibwrt", 2), none, kSendError,
      "1500", Device, {W("?X1"), kPositionRead});
  Row("start-up, status query ibwrt #2 time-out", Op::StartUp, F(Timeout, "ibwrt", 2), none,
      kSendError, "1500", Device, {W("?X1"), kPositionRead}, 1);
  Row("start-up, status reply ibrd #1 time-out", Op::StartUp, F(Timeout, "ibrd", 1), none,
      kReceiveError, "1500", Device, {W("?X1"), kPositionRead}, 1);
  Row("start-up, status reply ibrd #1 ERR", Op::StartUp, F(Err, "ibrd", 1), none, kReceiveError,
      "1500", Device, {W("?X1"), kPositionRead});
  Row("start-up, position query ibwrt #3 ERR", Op::StartUp, F(Err, "ibwrt", 3), none, kStopped, "",
      Device, {kPositionRead}, 1);
  Row("start-up, position reply ibrd #2 time-out", Op::StartUp, F(Timeout, "ibrd", 2), none,
      kStopped, "", Device, nothing, 1);
  Row("start-up, controller never answers", Op::StartUp, F(Kind::StopsAnswering), none,
      kReceiveError, "", Device, kStartUp, 2);

  // ---- axis change: the axis-select command, the refresh
  const QStringList axisZ = QStringList{W("Z1")} + Refresh("Z1");
  Row("axis", Op::AxisChange, F(Kind::None), none, kStopped, "1500", Device, axisZ);
  Row("axis, select ibwrt #1 ERR", Op::AxisChange, F(Err, "ibwrt", 1), none, kStopped, "1500",
      Device, Refresh("Z1"));
  Row("axis, status query ibwrt #2 ERR", Op::AxisChange, F(Err, "ibwrt", 2), none, kSendError,
      "1500", Device, {W("?Z1"), kPositionRead});
  Row("axis, status query ibwrt #2 time-out", Op::AxisChange, F(Timeout, "ibwrt", 2), none,
      kSendError, "1500", Device, {W("?Z1"), kPositionRead}, 1);
  Row("axis, status reply ibrd #1 time-out", Op::AxisChange, F(Timeout, "ibrd", 1), none,
      kReceiveError, "1500", Device, {W("?Z1"), kPositionRead}, 1);
  Row("axis, position query ibwrt #3 time-out", Op::AxisChange, F(Timeout, "ibwrt", 3), none,
      kStopped, "", Device, {kPositionRead}, 2);
  Row("axis, position reply ibrd #2 ERR", Op::AxisChange, F(Err, "ibrd", 2), none, kStopped, "",
      Device, nothing);
  Row("axis, controller stops answering", Op::AxisChange, F(Kind::StopsAnswering), none,
      kReceiveError, "", Device, axisZ, 2);
  Row("axis, board gone", Op::AxisChange, F(Kind::BoardGone), none, kSendError, "", Device,
      QStringList{W("Z1")} + FailedRefresh("Z1"));
  Row("axis, nothing at address 7", Op::AxisChange, F(Kind::NoDevice), none, kNoDevice, "", 0,
      nothing);
  Row("axis, no board 0", Op::AxisChange, F(Kind::NoBoard), none, kConnectError, "", 0, nothing);

  // ---- one tick of the refresh
  Row("tick", Op::RefreshTick, F(Kind::None), none, kStopped, "1500", Device, Refresh());
  Row("tick, status query ibwrt #1 ERR", Op::RefreshTick, F(Err, "ibwrt", 1), none, kSendError,
      "1500", Device, {W("?X1"), kPositionRead});
  Row("tick, status query ibwrt #1 time-out", Op::RefreshTick, F(Timeout, "ibwrt", 1), none,
      kSendError, "1500", Device, {W("?X1"), kPositionRead}, 1);
  Row("tick, status reply ibrd #1 time-out", Op::RefreshTick, F(Timeout, "ibrd", 1), none,
      kReceiveError, "1500", Device, {W("?X1"), kPositionRead}, 1);
  Row("tick, status reply ibrd #1 ERR", Op::RefreshTick, F(Err, "ibrd", 1), none, kReceiveError,
      "1500", Device, {W("?X1"), kPositionRead});
  Row("tick, position query ibwrt #2 ERR", Op::RefreshTick, F(Err, "ibwrt", 2), none, kStopped, "",
      Device, {kPositionRead}, 1);
  Row("tick, position reply ibrd #2 time-out", Op::RefreshTick, F(Timeout, "ibrd", 2), none,
      kStopped, "", Device, nothing, 1);
  Row("tick, position reply ibrd #2 ERR", Op::RefreshTick, F(Err, "ibrd", 2), none, kStopped, "",
      Device, nothing);
  Row("tick, controller stops answering", Op::RefreshTick, F(Kind::StopsAnswering), none,
      kReceiveError, "", Device, Refresh(), 2);
  Row("tick, board gone", Op::RefreshTick, F(Kind::BoardGone), none, kSendError, "", Device,
      FailedRefresh());
  Row("tick, nothing at address 7", Op::RefreshTick, F(Kind::NoDevice), none, kSendError, "", 0,
      nothing);

  // ---- Stop during a continuous move
  const QStringList stop = QStringList{kStop} + Refresh();
  Row("stop", Op::Stop, F(Kind::None), none, kStopped, "1540", Device | StopReq, stop);
  // A stop whose write fails is written again, up to three writes in all.
  Row("stop, stop command ibwrt #1 ERR, sent again", Op::Stop, F(Err, "ibwrt", 1), none, kStopped,
      "1540", Device | StopReq, QStringList{kStop} + Refresh());
  Row("stop, stop command ibwrt #1 time-out, sent again", Op::Stop, F(Timeout, "ibwrt", 1), none,
      kStopped, "1540", Device | StopReq, QStringList{kStop} + Refresh(), 1);
  Row("stop, stop command ibwrt #1 and #2 ERR, sent a third time", Op::Stop,
      Times(Err, "ibwrt", 1, 2), none, kStopped, "1540", Device | StopReq,
      QStringList{kStop, kStop} + Refresh());
  // Not one of them went out and the controller reports the axis moving:
  // the send error in the status box, the refresh still running, no stop
  // request (a wait would go on).
  Row("stop, every stop write ERR, the axis runs on", Op::Stop, Times(Err, "ibwrt", 1, 3), none,
      kSendError, "1540", Device | Ticking, QStringList{kStop, kStop} + Refresh());
  Row("stop, every stop write times out, the axis runs on", Op::Stop, Times(Timeout, "ibwrt", 1, 3),
      none, kSendError, "1540", Device | Ticking, QStringList{kStop, kStop} + Refresh(), 3);
  Row("stop, status query ibwrt #2 ERR", Op::Stop, F(Err, "ibwrt", 2), none, kSendError, "1540",
      Device | StopReq, {W("?X1"), kPositionRead});
  Row("stop, status reply ibrd #1 time-out", Op::Stop, F(Timeout, "ibrd", 1), none, kReceiveError,
      "1540", Device | StopReq, {W("?X1"), kPositionRead}, 1);
  Row("stop, controller stops answering", Op::Stop, F(Kind::StopsAnswering), none, kReceiveError,
      "", Device | StopReq, stop, 2);
  // Nothing to be read either: nothing the window could watch, the stop
  // ends what it ends.
  Row("stop, board gone", Op::Stop, F(Kind::BoardGone), none, kSendError, "", Device | StopReq,
      QStringList{kStop, kStop, kStop} + FailedRefresh());
  Row("stop, nothing at address 7", Op::Stop, F(Kind::NoDevice), none, kSendError, "", StopReq,
      nothing);

  // ---- continuous move: press (ClearSrq, the move, the 50 ms refresh), release (Stop)
  const QStringList press = {kPoll, kContinuousMove};
  Row("continuous press", Op::ContinuousPress, F(Kind::None), none, kStopped, "1500",
      Device | Ticking, press);
  Row("continuous press, ibrsp #1 time-out", Op::ContinuousPress, F(Timeout, "ibrsp", 1), none,
      kStopped, "1500", Device | Ticking, {kContinuousMove}, 1);
  Row("continuous press, ibrsp #1 ERR", Op::ContinuousPress, F(Err, "ibrsp", 1), none, kStopped,
      "1500", Device | Ticking, {kContinuousMove});
  Row("continuous press, move ibwrt #1 ERR", Op::ContinuousPress, F(Err, "ibwrt", 1), none,
      kStopped, "1500", Device | Ticking, nothing);
  Row("continuous press, move ibwrt #1 time-out", Op::ContinuousPress, F(Timeout, "ibwrt", 1), none,
      kStopped, "1500", Device | Ticking, nothing, 1);
  Row("continuous press, polls never 0", Op::ContinuousPress, F(Kind::PollsNeverZero), none,
      kStopped, "1500", Device | Ticking,
      Repeat({kPoll}, kerrow::link::kMaxClearPolls) + QStringList{kContinuousMove});
  Row("continuous press, request line held by another", Op::ContinuousPress,
      F(Kind::SrqHeldByOther), none, kStopped, "1500", Device | Ticking, press);
  Row("continuous press, controller stops answering", Op::ContinuousPress, F(Kind::StopsAnswering),
      none, kStopped, "1500", Device | Ticking, press, 1);
  Row("continuous press, board gone", Op::ContinuousPress, F(Kind::BoardGone), none, kStopped,
      "1500", Device | Ticking, press);
  Row("continuous press, nothing at address 7", Op::ContinuousPress, F(Kind::NoDevice), none,
      kNoDevice, "", Ticking, nothing);
  Row("continuous release", Op::ContinuousRelease, F(Kind::None), none, kStopped, "1540",
      Device | StopReq, stop);
  Row("continuous release, stop command ibwrt #1 ERR, sent again", Op::ContinuousRelease,
      F(Err, "ibwrt", 1), none, kStopped, "1540", Device | StopReq, QStringList{kStop} + Refresh());
  Row("continuous release, every stop write ERR, the axis runs on", Op::ContinuousRelease,
      Times(Err, "ibwrt", 1, 3), none, kSendError, "1540", Device | Ticking,
      QStringList{kStop, kStop} + Refresh());
  Row("continuous release, controller stops answering", Op::ContinuousRelease,
      F(Kind::StopsAnswering), none, kReceiveError, "", Device | StopReq, stop, 2);
  Row("continuous release, nothing at address 7", Op::ContinuousRelease, F(Kind::NoDevice), none,
      kSendError, "", StopReq, nothing);

  // ---- step move: press (ClearSrq), release (the move, the wait, the last refresh)
  Row("step press", Op::StepPress, F(Kind::None), none, kStopped, "1500", Device, {kPoll});
  Row("step press, ibrsp #1 time-out", Op::StepPress, F(Timeout, "ibrsp", 1), none, kStopped,
      "1500", Device, nothing, 1);
  Row("step press, polls never 0", Op::StepPress, F(Kind::PollsNeverZero), none, kStopped, "1500",
      Device, Repeat({kPoll}, kerrow::link::kMaxClearPolls));
  Row("step press, board gone", Op::StepPress, F(Kind::BoardGone), none, kStopped, "1500", Device,
      {kPoll});
  Row("step press, nothing at address 7", Op::StepPress, F(Kind::NoDevice), none, kNoDevice, "", 0,
      nothing);

  const QStringList stepWait = QStringList{kStepMove, kPass, kPass, kPass, kPoll} + Refresh();
  Row("step release", Op::StepRelease, F(Kind::None), none, kStopped, "1600", Device, stepWait);
  Row("step release, move ibwrt #1 ERR, Stop", Op::StepRelease, F(Err, "ibwrt", 1), StopAfter(3),
      kStopped, "1500", Device | StopReq,
      QStringList{kPass, kPass, kPass, kStop} + Refresh() + Refresh());
  // A failed board test is passed over: the wait goes on to the
  // controller's request.
  Row("step release, ibwait #1 ERR passed over", Op::StepRelease, F(Err, "ibwait", 1), none,
      kStopped, "1600", Device, QStringList{kPass, kPass, kPoll} + Refresh());
  // Every board test fails: the wait goes on until Stop, whose writes fail
  // too; nothing can be read, so the stop ends the wait.
  Row("step release, board gone after ibwait #2, Stop", Op::StepRelease,
      F(Kind::BoardGone, "ibwait", 2), StopAfter(4), kSendError, "", Device | StopReq,
      QStringList{kPass, kPass, kStop, kStop, kStop} + FailedRefresh() + FailedRefresh());
  // Stop in the wait, and not one write of it goes out while the controller
  // reports the axis moving: the window stays locked and refreshing, and the
  // controller's request at the end of the move ends the wait.
  Row("step release, Stop whose every write ERR, the wait goes on", Op::StepRelease,
      Times(Err, "ibwrt", 2, 3, 4), StopAfter(1), kStopped, "1600", Device,
      QStringList{kStop, kStop} + Refresh() + QStringList{kPass, kPass, kPass, kPass, kPoll} +
          Refresh());
  Row("step release, ibrsp #1 time-out", Op::StepRelease, F(Timeout, "ibrsp", 1), none, kStopped,
      "1600", Device, QStringList{kPass, kPoll} + Refresh(), 1);
  Row("step release, ibrsp #1 ERR", Op::StepRelease, F(Err, "ibrsp", 1), none, kStopped, "1600",
      Device, QStringList{kPass, kPoll} + Refresh());
  Row("step release, controller stops answering after ibwait #1, tick, Stop", Op::StepRelease,
      F(Kind::StopsAnswering, "ibwait", 1), Script{{2, Action::Tick}, {4, Action::Stop}},
      kReceiveError, "", Device | StopReq,
      QStringList{kPass} + Refresh() + QStringList{kPass, kPass, kStop} + Refresh() + Refresh(), 6);
  Row("step release, request line held by another", Op::StepRelease, F(Kind::SrqHeldByOther), none,
      kStopped, "1600", Device, QStringList{kStepMove} + Repeat({kPass, kPoll}, 3) + Refresh());
  Row("step release, request line held by another, Stop", Op::StepRelease,
      Long(Kind::SrqHeldByOther, 100), StopAfter(4), kStopped, "1540", Device | StopReq,
      QStringList{kStepMove} + Repeat({kPass, kPoll}, 4) + QStringList{kStop} + Refresh() +
          Refresh());
  // The press read a request left from an earlier motion (0x40) and then
  // failed to poll; another instrument holds the line. The wait's own
  // failed poll says nothing: the window stays locked until the
  // controller's real request, and shows where the axis stopped.
  Row("step release, 0x40 left from before, wait's ibrsp #1 ERR", Op::StepRelease,
      StaleRequest(Err, "ibrsp", 1), none, kStopped, "1600", Device,
      QStringList{kPass, kPoll, kPass, kPoll} + Refresh());
  Row("step release, polls never 0", Op::StepRelease, F(Kind::PollsNeverZero), none, kStopped,
      "1600", Device, stepWait);
  Row("step release, close box in the wait", Op::StepRelease, F(Kind::None),
      Script{{1, Action::CloseBox}}, kStopped, "1600", Device, stepWait);
  Row("step release, btnClose in the wait", Op::StepRelease, F(Kind::None),
      Script{{1, Action::CloseButton}}, kStopped, "1600", Device, stepWait);
  Row("step release, board gone, Stop", Op::StepRelease, F(Kind::BoardGone), StopAfter(3),
      kSendError, "", Device | StopReq,
      QStringList{kStepMove, kPass, kPass, kPass, kStop, kStop, kStop} + FailedRefresh() +
          FailedRefresh());
  Row("step release, nothing at address 7, Stop", Op::StepRelease, F(Kind::NoDevice), StopAfter(3),
      kSendError, "", StopReq, {kPass, kPass, kPass});
  // The wait's poll does not look at hDevice: with none open it polls ud 0.
  Row("step release, nothing at address 7, line held by another, Stop", Op::StepRelease,
      Held(Kind::NoDevice), StopAfter(3), kSendError, "", StopReq,
      Repeat({kPass, QStringLiteral("ibrsp(0)")}, 3));
  Row("step release, no board 0, Stop", Op::StepRelease, F(Kind::NoBoard), StopAfter(3), kSendError,
      "", StopReq, {kPass, kPass, kPass});

  // ---- origin return: release (the mode, the return, the wait, the last refresh)
  Row("origin release", Op::OriginRelease, F(Kind::None), none, kStopped, "1600", Device,
      QStringList{kOriginMode, kOriginReturn, kPass, kPass, kPass, kPoll} + Refresh());
  Row("origin release, mode ibwrt #1 ERR", Op::OriginRelease, F(Err, "ibwrt", 1), none, kStopped,
      "1600", Device, QStringList{kOriginReturn, kPass, kPass, kPass, kPoll} + Refresh());
  Row("origin release, return ibwrt #2 time-out, Stop", Op::OriginRelease, F(Timeout, "ibwrt", 2),
      StopAfter(2), kStopped, "1500", Device | StopReq,
      QStringList{kPass, kPass, kStop} + Refresh() + Refresh(), 1);
  Row("origin release, ibwait #3 ERR with the request pending, passed over", Op::OriginRelease,
      F(Err, "ibwait", 3), none, kStopped, "1600", Device, QStringList{kPass, kPoll} + Refresh());
  Row("origin release, controller stops answering, Stop", Op::OriginRelease,
      F(Kind::StopsAnswering, "ibwrt", 2), StopAfter(2), kReceiveError, "", Device | StopReq,
      QStringList{kPass, kPass, kStop} + Refresh() + Refresh(), 4);
  Row("origin release, nothing at address 7, Stop", Op::OriginRelease, F(Kind::NoDevice),
      StopAfter(2), kSendError, "", StopReq, {kPass, kPass});

  // ---- the preset: "-5" typed, OK, the preset command, the refresh
  Row("preset", Op::PresetOk, F(Kind::None), none, kStopped, "-5", Device,
      QStringList{kPreset} + Refresh());
  Row("preset, preset ibwrt #1 ERR", Op::PresetOk, F(Err, "ibwrt", 1), none, kStopped, "1500",
      Device, Refresh());
  Row("preset, status query ibwrt #2 ERR", Op::PresetOk, F(Err, "ibwrt", 2), none, kSendError, "-5",
      Device, {W("?X1"), kPositionRead});
  Row("preset, status reply ibrd #1 time-out", Op::PresetOk, F(Timeout, "ibrd", 1), none,
      kReceiveError, "-5", Device, {W("?X1"), kPositionRead}, 1);
  Row("preset, position reply ibrd #2 time-out", Op::PresetOk, F(Timeout, "ibrd", 2), none,
      kStopped, "", Device, nothing, 1);
  Row("preset, controller stops answering", Op::PresetOk, F(Kind::StopsAnswering), none,
      kReceiveError, "", Device, QStringList{kPreset} + Refresh(), 2);
  Row("preset, board gone", Op::PresetOk, F(Kind::BoardGone), none, kSendError, "", Device,
      QStringList{kPreset} + FailedRefresh());
  Row("preset, nothing at address 7", Op::PresetOk, F(Kind::NoDevice), none, kNoDevice, "", 0,
      nothing);

  // ---- closing: btnClose (Stop, then the closing check), the close box
  const QStringList closeButton = stop + QStringList{kOffline};
  Row("btnClose", Op::CloseButton, F(Kind::None), none, kStopped, "1500", StopReq | Closed,
      closeButton);
  Row("btnClose, stop command ibwrt #1 ERR, sent again", Op::CloseButton, F(Err, "ibwrt", 1), none,
      kStopped, "1500", StopReq | Closed, QStringList{kStop} + Refresh() + QStringList{kOffline});
  // 閉じる while the axis runs: the stop, then the closing; but while not
  // one write of the stop goes out and the axis runs on, the window stays,
  // refreshing, and says so.
  Row("btnClose during a jog", Op::CloseDuringJog, F(Kind::None), none, kStopped, "1540",
      StopReq | Closed, QStringList{kStop} + Refresh() + QStringList{kOffline});
  Row("btnClose during a jog, every stop write ERR, the window stays", Op::CloseDuringJog,
      Times(Err, "ibwrt", 1, 3), none, kSendError, "1540", Device | Ticking,
      QStringList{kStop, kStop} + Refresh());
  Row("btnClose during a jog, board gone", Op::CloseDuringJog, F(Kind::BoardGone), none, kSendError,
      "", StopReq | Closed,
      QStringList{kStop, kStop, kStop} + FailedRefresh() + QStringList{kOffline});
  Row("btnClose, ibonl #1 ERR", Op::CloseButton, F(Err, "ibonl", 1), none, kStopped, "1500",
      StopReq | Closed, nothing);
  Row("btnClose, controller stops answering", Op::CloseButton, F(Kind::StopsAnswering), none,
      kReceiveError, "", StopReq | Closed, closeButton, 2);
  Row("btnClose, board gone", Op::CloseButton, F(Kind::BoardGone), none, kSendError, "",
      StopReq | Closed, QStringList{kStop, kStop, kStop} + FailedRefresh() + QStringList{kOffline});
  Row("btnClose, nothing at address 7", Op::CloseButton, F(Kind::NoDevice), none, kSendError, "",
      StopReq | Closed, nothing);
  Row("close box", Op::CloseBox, F(Kind::None), none, kStopped, "1500", Closed, {kOffline});
  Row("close box, ibonl #1 ERR", Op::CloseBox, F(Err, "ibonl", 1), none, kStopped, "1500", Closed,
      nothing);
  Row("close box, board gone", Op::CloseBox, F(Kind::BoardGone), none, kStopped, "1500", Closed,
      {kOffline});
  Row("close box, nothing at address 7", Op::CloseBox, F(Kind::NoDevice), none, kNoDevice, "",
      Closed, nothing);
}

void FaultTableTest::operationUnderFault() {
  QFETCH(Op, op);
  QFETCH(Fault, fault);
  QFETCH(Script, script);
  QFETCH(QString, status);
  QFETCH(QString, position);
  QFETCH(bool, device);
  QFETCH(bool, moving);
  QFETCH(bool, stopRequest);
  QFETCH(bool, closeEnabled);
  QFETCH(bool, closed);
  QFETCH(bool, ticking);
  QFETCH(QStringList, after);
  QFETCH(int, timeouts);

  Bench bench(fault, script);
  bench.prepare(op);
  if (QTest::currentTestFailed()) return;
  bench.run(op);

  // It came back by itself, not by a watchdog.
  QVERIFY2(!bench.watchdogFired(), "the operation hung until the watchdog ended it");
  QVERIFY2(!bench.overran(), "the operation kept calling the driver until the watchdog ended it");
  // The settings are valid: no check may refuse them.
  QCOMPARE(bench.messages(), QStringList());

  QCOMPARE(bench.after(), after);
  QCOMPARE(bench.timeouts(), timeouts);
  QCOMPARE(bench.text("txtStatus"), status);
  QCOMPARE(bench.text("txtPosition"), position);
  kerrow::ui::KerrowControl& window = *bench.window();
  QCOMPARE(window.hDevice() != 0, device);
  QCOMPARE(KerrowControlTestAccess::bMoving(window), moving);
  QCOMPARE(KerrowControlTestAccess::bStopRequest(window), stopRequest);
  QCOMPARE(bench.enabled("btnClose"), closeEnabled);
  QCOMPARE(bench.closed(), closed);
  QCOMPARE(bench.timerTicking(), ticking);
  // Never more than the one device open, and only while hDevice names it.
  if (fault.kind != Kind::BoardGone && fault.call != "ibonl") {
    QCOMPARE(int(bench.driver().openHandleCount()), device ? 1 : 0);
    if (device) QVERIFY(bench.driver().isOpen(window.hDevice()));
  }
  // In the wait the window was locked, Stop usable, the refresh ticking;
  // after it the controls are back.
  if (op == Op::StepRelease || op == Op::OriginRelease) {
    const kerrow::faults::InWait& inWait = bench.inWait();
    QVERIFY(inWait.seen);
    QVERIFY(inWait.moving);
    QVERIFY(!inWait.closeEnabled);
    QVERIFY(!inWait.moveEnabled);
    QVERIFY(inWait.stopEnabled);
    QVERIFY(inWait.ticking);
    QCOMPARE(inWait.interval, 200);
    QVERIFY(bench.enabled("btnMove_0"));
    QVERIFY(bench.enabled("cmbAxis"));
    QVERIFY(bench.enabled("btnSetPosition"));
  }
}

QTEST_MAIN(FaultTableTest)
#include "fault_table_test.moc"
