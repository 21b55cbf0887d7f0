// The panel's side of its guardian: armed while an axis may move under the
// panel's control (a jog held, a step move or origin return awaited), told
// that the panel is alive while it is armed, disarmed once the panel has
// stopped the motion itself or the motion has ended. What the guardian is
// told goes to it alone: nothing of this reaches the bus.

#include <QComboBox>

#include "protocol/command_lines.h"
#include "ui/controls/pick_list.h"
#include "ui/window/kerrow_control.h"

namespace kerrow::ui {

void KerrowControl::setGuardian(link::GuardianLink& guardian) {
  guardian_->Disarm();
  guardianBeat_.stop();
  guardian_ = &guardian;
}

void KerrowControl::GuardMotion() {
  // With no device open nothing can move from here.
  if (hDevice() == 0) return;
  // The board and address the open device was opened at: every change of
  // either list opens anew.
  guardian_->Arm(SelectedBoard(), static_cast<std::int16_t>(controls_.cmbAddress->currentIndex()),
                 protocol::StopCommand());
  guardianBeat_.start();
}

void KerrowControl::EndGuard() {
  guardianBeat_.stop();
  guardian_->Disarm();
}

void KerrowControl::EndGuardUnlessRunningOn() {
  // An axis whose stop did not go out still moves: the guardian keeps
  // watching it until the panel sees it at rest or stops it.
  if (!axisRunsOn_) EndGuard();
}

}  // namespace kerrow::ui
