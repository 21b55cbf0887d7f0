#pragma once
// The main window on the recording driver double, with what the tests need
// to script the bus and to look at the window.

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/guardian_link.h"
#include "link/heartbeat_driver.h"
#include "support/fake_panel.h"
#include "support/recording_driver.h"
#include "support/status_replies.h"
#include "ui/controls/refresh_timer.h"
#include "ui/preset/set_position_dialog.h"
#include "ui/window/kerrow_control.h"

namespace kerrow::ui {

// Reaches the window's flags, as the motion operations will set them.
class KerrowControlTestAccess {
 public:
  static bool& bMoving(KerrowControl& window) { return window.bMoving; }
  static bool& bStopRequest(KerrowControl& window) { return window.bStopRequest; }
  static std::string AxisName(const KerrowControl& window) { return window.AxisName(); }
  static std::int16_t SelectedBoard(const KerrowControl& window) { return window.SelectedBoard(); }
  static void WaitMoveEnd(KerrowControl& window) { window.WaitMoveEnd(); }
};

// Reaches the preset dialog's controls and its OK flag.
class dlgSetPositionTestAccess {
 public:
  static bool OK(const dlgSetPosition& dialog) { return dialog.OK; }
  static QLineEdit* txtNewPosition(const dlgSetPosition& dialog) { return dialog.txtNewPosition; }
  static QPushButton* OKButton(const dlgSetPosition& dialog) { return dialog.OKButton; }
  static QPushButton* CancelButton(const dlgSetPosition& dialog) { return dialog.CancelButton; }
};

}  // namespace kerrow::ui

namespace kerrow::ui::testing {

using kerrow::test::kCcwLimit;
using kerrow::test::kCwLimit;
using kerrow::test::kInMotion;
using kerrow::test::kOriginFound;
using kerrow::test::kStopped;

// The two system colours of the panel, as the application's palette has them.
inline QColor ButtonFace() {
  return QApplication::palette().color(QPalette::Active, QPalette::Button);
}
inline QColor WindowBackground() {
  return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

inline QStringList Lines(const std::vector<std::string>& calls) {
  QStringList lines;
  for (const std::string& call : calls) lines << QString::fromStdString(call);
  return lines;
}

// The controller's answers to one refresh: the status reply (bytes as
// received) and the position line.
inline void QueueRefresh(test::RecordingDriver& driver, const std::string& status,
                         const std::string& position) {
  driver.queueReply(status, true);
  driver.queueReply(position + "\r\n", true);
}

// The call that writes `line` to the controller, opened as handle 32.
inline QString Write(const QString& line) { return "ibwrt(32,\"" + line + "\\r\\n\")"; }

// A test of board 0's request line, and a serial poll of the controller.
inline const QString kWait = QStringLiteral("ibwait(0,0)");
inline const QString kPoll = QStringLiteral("ibrsp(32)");

// The calls of one refresh of `axis` on `handle`.
inline QStringList RefreshCalls(int handle, const QString& axis) {
  const QString h = QString::number(handle);
  return {"ibwrt(" + h + ",\"%" + axis + "\\r\\n\")", "ibrd(" + h + ",4)",
          "ibwrt(" + h + ",\"?" + axis + "\\r\\n\")", "ibrd(" + h + ",256)"};
}

// The calls of an open of (board, pad) up to the open itself.
inline QStringList OpenCalls(int board, int pad) {
  return {QStringLiteral("ibconfig(%1,7,0)").arg(board),
          QStringLiteral("ibdev(%1,%2,0,11,1,0x140A)").arg(board).arg(pad)};
}

// Object names of every control of the window.
inline QStringList AllControlNames() {
  return {"Frame1",      "Label1",         "cmbBoardNumber", "Label2",         "cmbAddress",
          "Label3",      "cmbAxis",        "Frame2",         "Label4",         "txtLSpeed",
          "Label8",      "Label5",         "txtRate",        "Label6",         "txtSpeed",
          "Label9",      "Frame3",         "optMoveStyle_0", "optMoveStyle_1", "txtStep",
          "Label10",     "optMoveStyle_2", "cmbOrg",         "btnClose",       "Label11",
          "txtPosition", "btnSetPosition", "Label12",        "txtStatus",      "btnMove_1",
          "btnStop",     "btnMove_0"};
}

// Holds back the real ticks of a RefreshTimer, so that what a test records
// does not depend on the clock; the timer's own state (enabled, interval,
// ticking) is untouched. The test runs ticks itself with PostTick.
class TickGate : public QObject {
 public:
  explicit TickGate(RefreshTimer& timer) : clock_(timer.findChild<QObject*>("clock")) {
    if (clock_ != nullptr) clock_->installEventFilter(this);
  }
  ~TickGate() override {
    if (clock_ != nullptr) clock_->removeEventFilter(this);
  }
  TickGate(const TickGate&) = delete;
  TickGate& operator=(const TickGate&) = delete;

  bool installed() const { return clock_ != nullptr; }
  // While open, real ticks come through.
  bool open = false;
  int heldBack = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == clock_ && event->type() == QEvent::Timer && !open) {
      ++heldBack;
      return true;
    }
    return false;
  }

 private:
  QPointer<QObject> clock_;
};

// One tick of the timer, as an event that the next pass of the event loop
// (or of the end-of-motion wait) handles.
inline void PostTick(RefreshTimer& timer) {
  QMetaObject::invokeMethod(
      &timer, [&timer] { emit timer.Timer(); }, Qt::QueuedConnection);
}

// Runs `act` on the next modal window of type T, from inside the loop that
// shows it (QDialog::exec, a message box). `act` must close it. Whatever
// happens, no test hangs: past `limitMs` the modal window that is up is
// closed and `timedOut` reported; a window that `act` left open is closed
// and reported as well.
struct ModalWatch {
  bool acted = false;
  bool timedOut = false;
  bool leftOpen = false;
  QPointer<QTimer> poll;

  // Stops watching (for a modal window that must not come up at all).
  void cancel() {
    if (poll == nullptr) return;
    poll->stop();
    poll->deleteLater();
  }
  ~ModalWatch() { cancel(); }
};

template <class T>
std::shared_ptr<ModalWatch> WhenModal(std::function<void(T&)> act, int limitMs = 20000) {
  auto watch = std::make_shared<ModalWatch>();
  auto* poll = new QTimer(qApp);
  watch->poll = poll;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  // The timer holds the watch weakly: a watch that the test has dropped
  // stops the timer with it.
  std::weak_ptr<ModalWatch> weak = watch;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, weak, clock, act, limitMs] {
    const std::shared_ptr<ModalWatch> watch = weak.lock();
    if (!watch) return;
    QWidget* modal = QApplication::activeModalWidget();
    T* wanted = qobject_cast<T*>(modal);
    if (wanted != nullptr && wanted->isVisible()) {
      poll->stop();
      poll->deleteLater();
      watch->acted = true;
      QPointer<T> guard(wanted);
      act(*wanted);
      if (guard != nullptr && guard->isVisible()) {
        watch->leftOpen = true;
        guard->close();
      }
      return;
    }
    if (clock->elapsed() > limitMs) {
      poll->stop();
      poll->deleteLater();
      watch->timedOut = true;
      if (modal != nullptr) modal->close();
    }
  });
  poll->start(5);
  return watch;
}

struct Panel {
  test::RecordingDriver driver;
  test::FakeSleeper sleeper{&driver};
  // With a guardian, set before start(): the window as the programs build
  // it, every driver call a beat to the guardian.
  link::GuardianLink* guardian = nullptr;
  std::unique_ptr<link::HeartbeatDriver> beatingDriver;
  std::unique_ptr<KerrowControl> window;
  // Messages the window showed, in order. No modal box comes up: the
  // window's message shower only records (showRealMessages() brings the
  // real box back).
  QStringList messages;

  // Builds the window, which runs its start-up on the double.
  KerrowControl& start() {
    if (guardian != nullptr) {
      beatingDriver = std::make_unique<link::HeartbeatDriver>(driver, *guardian);
      window = std::make_unique<KerrowControl>(*beatingDriver, sleeper);
      window->setGuardian(*guardian);
    } else {
      window = std::make_unique<KerrowControl>(driver, sleeper);
    }
    window->setMessageShower([this](const QString& text) { messages << text; });
    return *window;
  }
  void showRealMessages() { window->setMessageShower({}); }

  template <class T = QWidget>
  T* control(const char* objectName) const {
    return window->findChild<T*>(QString::fromUtf8(objectName));
  }
  QString text(const char* objectName) const { return control<QLineEdit>(objectName)->text(); }
  QStringList calls() const { return Lines(driver.calls()); }
  bool& bMoving() { return KerrowControlTestAccess::bMoving(*window); }
  bool& bStopRequest() { return KerrowControlTestAccess::bStopRequest(*window); }
  RefreshTimer& timer() const { return *window->findChild<RefreshTimer*>("Timer1"); }
};

// Runs the program's own loop, as main runs it, with `first` posted to run
// in it, and returns the loop's exit status. A guard ends, with 99, a loop
// that a failed test would leave running.
inline int RunProgramLoop(QObject& context, const std::function<void()>& first,
                          int guardMs = 60000) {
  QTimer::singleShot(0, &context, first);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(guardMs);
  const int result = QApplication::exec();
  guard.stop();
  return result;
}

// A controller at board 0, address 7, answering the refresh at start-up.
inline void ControllerAt7(test::RecordingDriver& driver, const std::string& status,
                          const std::string& position) {
  driver.addListener(0, 7);
  QueueRefresh(driver, status, position);
}

}  // namespace kerrow::ui::testing
