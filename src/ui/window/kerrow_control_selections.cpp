// The operator's selections (board, address, axis, move style), the locking
// of the controls during a wait, the Stop operation and every way the
// program ends: the Close button, the closing check, and an end asked for
// from outside.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "protocol/command_lines.h"
#include "ui/controls/control_colours.h"
#include "ui/controls/move_button.h"
#include "ui/controls/move_styles.h"
#include "ui/controls/pick_list.h"
#include "ui/controls/refresh_timer.h"
#include "ui/controls/status_texts.h"
#include "ui/controls/style_option.h"
#include "ui/window/kerrow_control.h"
#include "ui/window/open_failure_words.h"

namespace kerrow::ui {

// ---- selections

void KerrowControl::BoardOrAddressSelected() {
  // Each entry's index is its number. A failed open says why; the refresh
  // after a good one writes the box.
  const link::OpenOutcome outcome =
      connection_.OpenDevice(static_cast<std::int16_t>(controls_.cmbBoardNumber->currentIndex()),
                             static_cast<std::int16_t>(controls_.cmbAddress->currentIndex()));
  if (const char* failure = OpenFailureText(outcome)) ShowStatusText(failure);
  if (outcome == link::OpenOutcome::Refused) ExplainRefusal();
  cmbAxis_Click();
}

void KerrowControl::ExplainRefusal() {
  const link::OpenFailure failure = connection_.WhyRefused();
  if (failure == link::OpenFailure::kUnexplained || refusalExplained_) return;
  refusalExplained_ = true;
  const int board = controls_.cmbBoardNumber->currentIndex();
  // Both from the event loop: a start-up open runs while the window is
  // being built, before anyone could listen or the window is on screen, and
  // a selection's own calls come first.
  QTimer::singleShot(0, this, [this, failure, board] { emit refusalExplained(failure, board); });
  ShowMessageOnceShown(QString::fromStdString(OpenFailureWords(failure, board)));
}

void KerrowControl::cmbBoardNumber_Click() { BoardOrAddressSelected(); }

void KerrowControl::cmbAddress_Click() { BoardOrAddressSelected(); }

void KerrowControl::cmbAxis_Click() {
  if (hDevice() == 0) return;
  connection_.SendCommand(protocol::AxisSelectCommand(AxisName()));
  Refresh();
}

void KerrowControl::optMoveStyle_Click(std::int16_t index) {
  if (index < 0 || index > 2) return;
  const MoveStyleLook& look = kMoveStyleLooks[index];
  controls_.btnMove[0]->setText(QString::fromUtf8(look.plusCaption));
  controls_.btnMove[1]->setText(QString::fromUtf8(look.minusCaption));
  controls_.txtStep->setEnabled(look.stepEnabled);
  SetBackColour(*controls_.txtStep, look.stepColour);
  controls_.cmbOrg->setEnabled(look.originEnabled);
  SetBackColour(*controls_.cmbOrg, look.originColour);
}

void KerrowControl::EnableControls(bool bEnable) {
  controls_.cmbBoardNumber->setEnabled(bEnable);
  controls_.cmbAddress->setEnabled(bEnable);
  controls_.cmbAxis->setEnabled(bEnable);
  controls_.optMoveStyle[0]->setEnabled(bEnable);
  controls_.optMoveStyle[1]->setEnabled(bEnable);
  controls_.optMoveStyle[2]->setEnabled(bEnable);
  controls_.txtStep->setEnabled(bEnable);
  controls_.cmbOrg->setEnabled(bEnable);
  controls_.btnMove[0]->setEnabled(bEnable);
  controls_.btnMove[1]->setEnabled(bEnable);
  controls_.btnSetPosition->setEnabled(bEnable);
}

// ---- Stop and closing

void KerrowControl::btnStop_Click() {
  // A jog held meanwhile ends here: its release, still to come, sends
  // nothing more.
  EndHold();
  // With no device open nothing goes out; the flags and the timer are set
  // all the same, and the refresh then shows the send error.
  if (axisLink_.SendStop() || hDevice() == 0) {
    SetAxisRunsOn(false);
    bStopRequest = true;
    bMoving = false;
    controls_.Timer1->setEnabled(false);
    Refresh();
    // The stop went out: nothing left for the guardian to watch.
    EndGuard();
    return;
  }

  // Not one write of the stop went out. Whether the axis still runs, only
  // the controller can say.
  SetAxisRunsOn(true);
  if (Refresh() != protocol::StatusReading::InMotion) SetAxisRunsOn(false);
  if (!axisRunsOn_) {
    // At rest after all, or nothing to be read: there is nothing the
    // window could watch, and the operator must be able to go on (the
    // status box shows what the refresh found).
    bStopRequest = true;
    bMoving = false;
    controls_.Timer1->setEnabled(false);
    return;
  }
  // It runs on: the window keeps watching it. A wait goes on (only the
  // controller's request, or a stop that goes out, ends it), the refresh
  // goes on (a jog's, a wait's, or the jog's period when none ticked), and
  // the status box says that the stop was not sent.
  if (controls_.Timer1->interval() <= 0) controls_.Timer1->setInterval(kContinuousRefreshMs);
  controls_.Timer1->setEnabled(true);
}

void KerrowControl::btnClose_Click() {
  btnStop_Click();
  // The stop did not go out and the axis runs: the window stays, watching
  // it, and tells so.
  if (axisRunsOn_) return;
  close();
}

void KerrowControl::closeEvent(QCloseEvent* event) {
  // While a step move or origin return is awaited the wait is still running
  // below this handler; the window must outlive it.
  if (bMoving) {
    event->ignore();
    return;
  }
  // With the window gone the release could never come.
  LoseHold();
  // An axis that an earlier stop left running is stopped before the window
  // goes; while it cannot be, the window stays.
  if (axisRunsOn_) btnStop_Click();
  if (axisRunsOn_) {
    event->ignore();
    return;
  }
  connection_.CloseDevice();
  event->accept();
  emit unloaded();
  // A tool window does not count as the program's last window, so its
  // closing does not end the program by itself.
  QCoreApplication::quit();
}

void KerrowControl::EndProgram(int exitStatus) {
  if (ending_) return;
  ending_ = true;
  if (hold_.Held()) {
    LoseHold();
  } else if (bMoving || axisRunsOn_) {
    btnStop_Click();
  }
  // The guardian stays armed over an axis whose stop did not go out: it
  // stops it once the panel has gone.
  EndGuardUnlessRunningOn();
  // The program ends whatever became of the stop: a wait below this call,
  // if one runs, ends with the stop request.
  bStopRequest = true;
  connection_.CloseDevice();
  emit unloaded();
  // Not quit(): that asks every window to close, which the closing check
  // refuses while a wait is under way, and a window destroyed from outside
  // cannot close any more.
  QCoreApplication::exit(exitStatus);
}

void KerrowControl::StopBeforeSuspend() {
  if (hold_.Held()) {
    LoseHold();
  } else if (bMoving || axisRunsOn_) {
    // (A stop that goes out lets the guardian go: the panel is about to
    // stand still, which an armed guardian would take for a freeze.)
    btnStop_Click();
  }
}

void KerrowControl::StopBeforeExit() {
  const bool stopNeeded = hold_.Held() || bMoving || axisRunsOn_;
  // The guardian alone, no timer: this runs at exit. It stays armed when
  // the stop did not go out, and stops the axis once the panel has gone.
  if (!stopNeeded || axisLink_.SendStop()) guardian_->Disarm();
  connection_.CloseDevice();
}

}  // namespace kerrow::ui
