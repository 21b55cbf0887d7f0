// The press and release of the move buttons, in the three move styles:
// continuous move (the axis runs while a button is held), step move and
// origin return (both started on the release, which then waits for the
// controller to report the end of the motion); and the end of a held jog's
// hold without its release.

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>

#include "protocol/command_lines.h"
#include "protocol/controller_model.h"
#include "ui/controls/move_button.h"
#include "ui/controls/pick_list.h"
#include "ui/controls/refresh_timer.h"
#include "ui/controls/style_option.h"
#include "ui/number_check/number_text_rules.h"
#include "ui/window/kerrow_control.h"

namespace kerrow::ui {

namespace {

// Ranges of the typed settings: those the controller takes.
constexpr std::int32_t kLowestSpeed = protocol::kInitialSpeedRange.low;
constexpr std::int32_t kHighestLSpeed = protocol::kInitialSpeedRange.high;
constexpr std::int32_t kLowestRate = protocol::kRateRange.low;
constexpr std::int32_t kHighestRate = protocol::kRateRange.high;
constexpr std::int32_t kLowestDriveSpeed = protocol::kDriveSpeedRange.low;
constexpr std::int32_t kHighestDriveSpeed = protocol::kDriveSpeedRange.high;
constexpr std::int32_t kLowestStep = protocol::kStepRange.low;
constexpr std::int32_t kHighestStep = protocol::kStepRange.high;

constexpr const char* kBadLSpeed = "初速度が不正です";
constexpr const char* kBadRate = "加減速レートが不正です";
constexpr const char* kBadSpeed = "駆動速度が不正です";
constexpr const char* kBadStep = "移動量が不正です";

// What a box that passed NumberCheck puts into a command line: the value
// that was checked, as plain decimal text ("1e3" goes out as "1000"), not a
// notation the controller might read as another number. A box in plain
// decimal already goes out as typed.
std::string Checked(const QLineEdit& box) { return CheckedNumberText(box.text().toStdString()); }

}  // namespace

bool KerrowControl::SpeedSettingsPass() {
  struct Check {
    QLineEdit* box;
    std::int32_t low;
    std::int32_t high;
    const char* message;
  };
  const Check checks[] = {
      {controls_.txtLSpeed, kLowestSpeed, kHighestLSpeed, kBadLSpeed},
      {controls_.txtRate, kLowestRate, kHighestRate, kBadRate},
      {controls_.txtSpeed, kLowestDriveSpeed, kHighestDriveSpeed, kBadSpeed},
  };
  for (const Check& check : checks) {
    if (!NumberCheck(*check.box, check.low, check.high)) {
      ShowMessage(QString::fromUtf8(check.message));
      return false;
    }
  }
  return true;
}

void KerrowControl::btnMove_MouseDown(std::int16_t index) {
  // In the continuous style the press holds the axis running until its
  // release or until the release can no longer come.
  const bool continuous = controls_.optMoveStyle[0]->isChecked();
  hold_.Press(continuous);
  bool guarded = true;
  if (continuous) {
    holdWatch_.Begin(*controls_.btnMove[index == 0 ? 0 : 1]);
    FreezeSelections(true);
    // The release sends the stop whether or not the press starts the axis;
    // so does the guardian, should the release never come.
    guarded = GuardMotion();
  }

  bStopRequest = false;
  // No request left over from an earlier motion may end the next wait.
  connection_.ClearSrq();
  // Step move and origin return start on the release.
  if (!continuous) return;

  if (!guarded || !SpeedSettingsPass()) return;
  // The operator has the axis in hand again; its release stops it anew.
  SetAxisRunsOn(false);
  connection_.SendCommand(
      protocol::MoveCommand(AxisName(), Checked(*controls_.txtLSpeed), Checked(*controls_.txtRate),
                            Checked(*controls_.txtSpeed), protocol::kContinuousAmount,
                            protocol::DirectionOfButton(index)));
  controls_.Timer1->setInterval(kContinuousRefreshMs);
  controls_.Timer1->setEnabled(true);
}

void KerrowControl::btnMove_MouseUp(std::int16_t index) {
  // The release of a press that held a jog stops it, once, whatever the
  // move style shows now: never a step or an origin return in its place.
  switch (hold_.Released()) {
    case JogHold::Release::Stop:
      btnStop_Click();
      return;
    case JogHold::Release::Nothing:
      // Stopped already, when the hold ended without its release.
      EndHold();
      return;
    case JogHold::Release::NoHold:
      break;
  }
  if (controls_.optMoveStyle[0]->isChecked()) {
    // No hold, but the continuous style: stop all the same, whether or not
    // the press started the axis.
    btnStop_Click();
    return;
  }

  if (!SpeedSettingsPass()) return;
  // Checked in origin-return style too, where the commands do not carry it.
  if (!NumberCheck(*controls_.txtStep, kLowestStep, kHighestStep)) {
    ShowMessage(QString::fromUtf8(kBadStep));
    return;
  }
  StartMoveAndWait(index);
}

void KerrowControl::StartMoveAndWait(std::int16_t index) {
  // Before the first command: the axis may move from then on.
  if (!GuardMotion()) return;
  const std::string axis = AxisName();
  // This motion's wait watches the axis from here on.
  SetAxisRunsOn(false);
  if (controls_.optMoveStyle[1]->isChecked()) {
    connection_.SendCommand(
        protocol::MoveCommand(axis, Checked(*controls_.txtLSpeed), Checked(*controls_.txtRate),
                              Checked(*controls_.txtSpeed), Checked(*controls_.txtStep),
                              protocol::DirectionOfButton(index)));
  } else {
    // Both buttons start the same origin return; the second line goes out
    // whatever became of the first.
    connection_.SendCommand(
        protocol::OriginModeCommand(axis, controls_.cmbOrg->selectedInteger(0)));
    connection_.SendCommand(protocol::OriginReturnCommand(axis, Checked(*controls_.txtLSpeed),
                                                          Checked(*controls_.txtRate),
                                                          Checked(*controls_.txtSpeed)));
  }

  // From here until the wait is over the window refuses to close: the wait
  // runs inside this handler, and the handler inside the window.
  bMoving = true;
  // The keys go to Stop during the wait (Space or Enter stops the axis), not
  // to the box that would follow the disabled button in the tab order.
  controls_.btnStop->setFocus(Qt::OtherFocusReason);
  EnableControls(false);
  controls_.Timer1->setInterval(kWaitRefreshMs);
  controls_.Timer1->setEnabled(true);

  // Timer ticks and a click on Stop run inside the wait.
  WaitMoveEnd();
  // Ended by the controller's request or a stop that went out; not when the
  // program ends under an axis whose stop did not (the guardian then
  // stops it once the panel has gone).
  EndGuardUnlessRunningOn();

  bMoving = false;
  EnableControls(true);
  controls_.btnMove[index]->setFocus(Qt::OtherFocusReason);
  // Silent until the next operation sets an interval; the enabled flag is
  // left as it is.
  controls_.Timer1->setInterval(0);
  Refresh();
}

void KerrowControl::LoseHold() {
  holdWatch_.End();
  // The Stop operation ends the hold itself.
  if (hold_.Held()) btnStop_Click();
}

void KerrowControl::EndHold() {
  holdWatch_.End();
  // The button that took the press would stay drawn pressed when its
  // release does not come.
  if (hold_.Lose()) {
    for (MoveButton* button : controls_.btnMove) button->setDown(false);
  }
  // An axis that an earlier stop left running keeps them frozen.
  FreezeSelections(axisRunsOn_);
}

void KerrowControl::SetAxisRunsOn(bool runsOn) {
  axisRunsOn_ = runsOn;
  FreezeSelections(axisRunsOn_ || hold_.Held());
}

void KerrowControl::FreezeSelections(bool frozen) {
  // The one place every change of these selections passes refuses it: the
  // lists and the option buttons themselves. A wheel turn or a key over
  // them while the hand is on the jog is an accident, and a refusal puts
  // nothing on the bus, where a new open or an axis line would leave the
  // release's stop going to the wrong device or axis. The same holds for an
  // axis whose stop did not go out: a new open or another axis would end
  // its watch, and the stop that 閉じる retries would go elsewhere.
  for (PickList* list :
       {controls_.cmbBoardNumber, controls_.cmbAddress, controls_.cmbAxis, controls_.cmbOrg}) {
    if (frozen) {
      list->Freeze();
    } else {
      list->Thaw();
    }
  }
  for (StyleOption* option : controls_.optMoveStyle) {
    if (frozen) {
      option->Freeze();
    } else {
      option->Thaw();
    }
  }
}

}  // namespace kerrow::ui
