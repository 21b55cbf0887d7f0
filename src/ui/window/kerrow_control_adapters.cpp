// The window's glue to the link and the protocol: the axis and board they
// are given from the selections, the readings of a refresh turned into the
// texts of the status and position boxes, the end-of-motion wait with the
// events that run nested in it; and the program's messages, all through one
// shower.

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "protocol/command_lines.h"
#include "protocol/replies.h"
#include "ui/controls/control_layout.h"
#include "ui/controls/pick_list.h"
#include "ui/controls/refresh_timer.h"
#include "ui/controls/status_texts.h"
#include "ui/window/kerrow_control.h"

namespace kerrow::ui {

// ---- the refresh

void KerrowControl::Timer1_Timer() {
  // What the operator did while the last driver call blocked (the release
  // of a held jog, a click on Stop, a close) is answered before this tick's
  // first call, between any two of its calls and after its last, not once
  // the refresh is over and the event loop (or a wait's pass, with its own
  // calls) comes round: the stop waits for the one call in progress at
  // most. The queued input runs here, nested in the tick, at a point where
  // no call is under way; whatever of it used the bus (the stop and its own
  // refresh, a new device, a new motion) ends this refresh, and nothing of
  // it is shown.
  if (tickAnswering_) return;
  const auto goOn = [this] { return AnswerPendingInput(); };
  if (!goOn()) return;
  const protocol::RefreshReading reading = axisLink_.Refresh(AxisName(), goOn);
  if (reading.whole && goOn()) ShowRefresh(reading);
}

bool KerrowControl::AnswerPendingInput() {
  const std::uint64_t callsBefore = countedDriver_.calls();
  // The timers wait for the event loop: a tick is under way, and another
  // one here would only start a refresh inside this one. (Where the event
  // loop hands a timer's message out all the same, Timer1_Timer refuses
  // it while this runs.)
  tickAnswering_ = true;
  QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
  tickAnswering_ = false;
  return !ending_ && countedDriver_.calls() == callsBefore;
}

std::string KerrowControl::AxisName() const {
  return protocol::AxisName(controls_.cmbAxis->selectedInteger(0));
}

protocol::StatusReading KerrowControl::Refresh() {
  return ShowRefresh(axisLink_.Refresh(AxisName()));
}

protocol::StatusReading KerrowControl::ShowRefresh(const protocol::RefreshReading& reading) {
  WatchAxisRunningOn(reading.status);
  // An axis still moving after a stop that did not go out: the box says
  // that the stop was not sent, not just that the axis moves.
  const bool stopNotSent = axisRunsOn_ && reading.status == protocol::StatusReading::InMotion;
  ShowStatus(stopNotSent ? protocol::StatusReading::NotSent : reading.status);
  // Whatever the status showed, the position box shows what the position
  // reply held: its number, or nothing when it held none.
  ShowPosition(reading.position);
  return reading.status;
}

void KerrowControl::WatchAxisRunningOn(protocol::StatusReading reading) {
  if (!axisRunsOn_) return;
  switch (reading) {
    case protocol::StatusReading::InMotion:
      return;
    case protocol::StatusReading::NotSent:
    case protocol::StatusReading::NotReceived:
      // Nothing read: it was moving when last heard of.
      return;
    default:
      break;
  }
  // The controller reports it at rest: watched to its end, as a stop that
  // went out would have left it. A wait or a hold has the timer as its own.
  SetAxisRunsOn(false);
  if (!bMoving && !hold_.Held()) {
    controls_.Timer1->setEnabled(false);
    EndGuard();
  }
}

void KerrowControl::ShowStatus(protocol::StatusReading reading) {
  ShowStatusText(StatusBoxText(reading));
}

void KerrowControl::ShowStatusText(const char* utf8) {
  controls_.txtStatus->setText(QString::fromUtf8(utf8));
  controls_.txtStatus->setCursorPosition(0);
}

void KerrowControl::ShowPosition(const protocol::PositionReading& reading) {
  controls_.txtPosition->setText(QString::fromStdString(protocol::PositionBoxText(reading)));
  controls_.txtPosition->setCursorPosition(0);
}

// ---- the end-of-motion wait

void KerrowControl::WaitMoveEnd() {
  // A wait started by input that a tick answered: its ticks are its own.
  const bool answering = std::exchange(tickAnswering_, false);
  controls_.btnClose->setEnabled(false);
  connection_.WaitMoveEnd(SelectedBoard(), *this);
  controls_.btnClose->setEnabled(true);
  tickAnswering_ = answering;
}

std::int16_t KerrowControl::SelectedBoard() const {
  return static_cast<std::int16_t>(controls_.cmbBoardNumber->selectedInteger(-1));
}

void KerrowControl::ProcessPendingEvents() {
  // Every pass of the wait: the panel is alive.
  guardian_->Beat();
  QEventLoop loop;
  if (loop.processEvents(QEventLoop::AllEvents)) return;
  // Nothing was pending: sleep until something comes, a millisecond at
  // most, so that a long wait does not keep a processor busy.
  idleWake_.start();
  loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  idleWake_.stop();
}

// ---- messages

QString KerrowControl::MessageTitle() { return QString::fromUtf8(kWindowTitle); }

void KerrowControl::ShowMessage(const QString& text) {
  if (messageShower_) {
    messageShower_(text);
  } else {
    ShowMessageBox(MessageTitle(), text);
  }
}

void KerrowControl::setMessageShower(MessageShower shower) { messageShower_ = std::move(shower); }

void KerrowControl::ShowMessageOnceShown(const QString& text) {
  QTimer::singleShot(0, this, [this, text] {
    if (ending_ || !isVisible()) return;
    ShowMessage(text);
    // The box had no owner: the keyboard comes back to the panel.
    if (isVisible()) activateWindow();
  });
}

}  // namespace kerrow::ui
