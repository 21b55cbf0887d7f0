#pragma once
// One row's world for the fault table: the main window on the recording
// double, a small model of the controller behind the double, the failures
// armed for exactly one operation, and the watchdogs that turn a hang into a
// failed row instead of a test run that never ends.
//
// The model answers what was really asked: a status or position reply is
// queued only when its query went out (a write the double refused leaves
// nothing to read), so that a failure never leaves a stale reply behind for
// the next read, as a real controller would not. A step move or an origin
// return ends a few passes of the end-of-motion wait after its command, and
// the controller then asserts the request line and answers its poll with
// 0x40.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_panel.h"
#include "support/recording_driver.h"
#include "ui/window/kerrow_control.h"

namespace kerrow::faults {

// What one row does with the armed window.
enum class Op {
  StartUp,            // the window is built (its Load handler) under the faults
  AxisChange,         // "Axis3(Z)" picked
  RefreshTick,        // one tick of Timer1
  Stop,               // a click on btnStop during a continuous move
  ContinuousPress,    // btnMove(0) pressed in the continuous style
  ContinuousRelease,  // btnMove(0) let go after a continuous press
  StepPress,          // btnMove(0) pressed in the step style (ClearSrq)
  StepRelease,        // btnMove(0) let go in the step style: move, then the wait
  OriginRelease,      // btnMove(1) let go in the origin-return style: the wait
  PresetOk,           // btnSetPosition, "-5" typed, OK
  CloseButton,        // a click on btnClose
  CloseDuringJog,     // a click on btnClose while the axis runs a continuous move
  CloseBox,           // the close box of the title bar
};

enum class Kind {
  None,            // no fault: the operation's own calls
  Err,             // the call reports ERR (EDVR)
  Timeout,         // the call reports ERR|TIMO (EABO) after its 1 s
  NoBoard,         // board 0 is not installed from the start
  NoDevice,        // nothing listens at board 0, address 7 from the start
  BoardGone,       // board 0 disappears: every later call fails (ENEB)
  StopsAnswering,  // the controller still takes lines but never answers again
  SrqHeldByOther,  // another instrument holds the request line all along
  PollsNeverZero,  // every poll of the controller answers non-zero (0x01 added)
};

// The fault of a row. `call` and `nth` say where it strikes: the nth call of
// that name from the start of the operation (1 = the first), every call of
// that name when nth is -1. A condition (BoardGone, StopsAnswering) starts
// right after that call, or with the operation when nth is 0. The calls
// asserted as "after" are those that follow that call.
struct Fault {
  Kind kind = Kind::None;
  std::string call;
  int nth = 0;
  // Calls of that name in a row that fail, from the nth on (Err, Timeout).
  int times = 1;
  // Probes at address 7 that still find nobody before the controller
  // answers (its listener comes up late).
  int silentProbes = 0;
  // Passes of the end-of-motion wait that a step move or origin return
  // takes before the controller requests service.
  int movePasses = 2;
  // Another instrument holds the request line as well.
  bool lineHeld = false;
  // A request left from an earlier motion is pending when the press polls
  // it away: ClearSrq's first poll reads it (0x40), its second fails.
  bool requestAtPress = false;
};

// The window as the first pass of the end-of-motion wait finds it.
struct InWait {
  bool seen = false;
  bool moving = false;
  bool closeEnabled = true;
  bool moveEnabled = true;
  bool stopEnabled = false;
  bool ticking = false;
  int interval = 0;
};

// Operator actions that run nested in the end-of-motion wait: each is
// posted after the given number of board tests (ibwait calls) of the
// operation, and runs in the wait's next pass of event processing.
enum class Action { Stop, CloseBox, CloseButton, Tick };
struct Nested {
  int afterPasses;
  Action action;
};
using Script = std::vector<Nested>;

class Bench {
 public:
  Bench(Fault fault, Script script);
  ~Bench();

  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // Builds the world up to the moment the operation begins, unarmed.
  void prepare(Op op);
  // Arms the fault, runs the operation, disarms.
  void run(Op op);

  ui::KerrowControl* window() const { return window_.get(); }
  test::RecordingDriver& driver() { return driver_; }

  // The calls of the operation, and those after the fault's call.
  QStringList calls() const;
  QStringList after() const;

  QString text(const char* objectName) const;
  bool enabled(const char* objectName) const;
  bool timerTicking() const;

  // Calls of the operation that ended by their time-out: the driver time
  // the operation spent blocked, in seconds.
  int timeouts() const { return timeouts_; }
  // A watchdog had to end the operation.
  bool overran() const { return overran_; }
  bool watchdogFired() const { return watchdogFired_; }
  // Messages the window showed (recorded, no modal box comes up).
  QStringList messages() const { return messages_; }
  const InWait& inWait() const { return inWait_; }
  // The window has closed (its unloaded signal).
  bool closed() const { return closed_; }

 private:
  void onCall(const std::string& line);
  void onCommand(const std::string& command);
  void onPass();
  void onPoll();
  void startCondition();
  void arm(Op op);
  void disarm();
  void execute(Op op);
  void post(Action action);
  void rescue();
  bool dropsRead() const;
  std::uint8_t pollByte() const;
  void queuePollAnswer();
  void updateLine();
  void tick();
  void adopt();
  void observeWait();

  test::RecordingDriver driver_;
  test::FakeSleeper sleeper_{&driver_};
  std::unique_ptr<ui::KerrowControl> window_;
  Fault fault_;
  Script script_;

  // The controller.
  enum class Motion { None, Continuous, Awaited };
  Motion motion_ = Motion::None;
  int passesLeft_ = 0;
  std::string position_ = "1500";
  bool answering_ = true;
  bool otherHoldsSrq_ = false;
  bool neverZero_ = false;
  bool requestPending_ = false;
  std::deque<std::uint8_t> queuedPolls_;

  // The armed operation.
  bool armed_ = false;
  std::map<std::string, int> counts_;
  int callsMade_ = 0;
  int timeouts_ = 0;
  bool overran_ = false;
  bool watchdogFired_ = false;
  bool closed_ = false;
  QStringList messages_;
  InWait inWait_;
};

}  // namespace kerrow::faults
