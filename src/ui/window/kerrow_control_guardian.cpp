// The panel's side of its guardian: armed while an axis may move under the
// panel's control (a jog held, a step move or origin return awaited), told
// that the panel is alive, disarmed once the panel has stopped the motion
// itself or the motion has ended. What the guardian is told goes to it
// alone: nothing of this reaches the bus.
//
// A motion is never left unguarded: one that no guardian could be had for
// does not start, and one whose guardian was lost with none to take its
// place is stopped here, and the window says why.

#include <QComboBox>
#include <QTimer>

#include "protocol/command_lines.h"
#include "ui/controls/pick_list.h"
#include "ui/window/kerrow_control.h"

namespace kerrow::ui {

namespace {

constexpr const char* kNoGuardianForMotion =
    "見張りプロセス（kerrow-control-guardian）を起動できないため、軸を動かしませんでした。"
    "プログラムのインストールを確認してください。";
constexpr const char* kMotionStoppedNoGuardian =
    "見張りプロセス（kerrow-control-guardian）が応答しなくなり、代わりも起動できないため、"
    "軸を停止しました。プログラムのインストールを確認してください。";

}  // namespace

void KerrowControl::setGuardian(link::GuardianLink& guardian) {
  guardian_->Disarm();
  guardian_ = &guardian;
  // Armed or not: the panel hears its guardian's answers, so that a lost one
  // is replaced between motions too, before the next motion needs it.
  guardianBeat_.start();
}

bool KerrowControl::GuardMotion() {
  // With no device open nothing can move from here.
  if (hDevice() == 0) return true;
  // The board and address the open device was opened at: every change of
  // either list opens anew.
  if (guardian_->Arm(SelectedBoard(),
                     static_cast<std::int16_t>(controls_.cmbAddress->currentIndex()),
                     protocol::StopCommand())) {
    return true;
  }
  // Not one guardian could be started: the motion does not start at all,
  // which is safer than one that nothing stops should the panel die.
  guardian_->Disarm();
  ShowMessage(QString::fromUtf8(kNoGuardianForMotion));
  return false;
}

void KerrowControl::EndGuard() { guardian_->Disarm(); }

void KerrowControl::EndGuardUnlessRunningOn() {
  // An axis whose stop did not go out still moves: the guardian keeps
  // watching it until the panel sees it at rest or stops it.
  if (!axisRunsOn_) EndGuard();
}

void KerrowControl::LookAtGuardian() {
  guardian_->Beat();
  if (guardian_->Guarded()) {
    unguardedSaid_ = false;
    return;
  }
  // The guardian of the motion under way was lost, and no new one could be
  // started: the panel stops the motion itself, as Stop does (a held jog
  // ends, a wait ends). A stop that does not go out is tried again at the
  // next look, as long as the axis runs unguarded.
  btnStop_Click();
  if (unguardedSaid_ || ending_) return;
  unguardedSaid_ = true;
  // From the event loop: this look may run inside the end-of-motion wait,
  // which must end first.
  QTimer::singleShot(0, this, [this] {
    if (!ending_) ShowMessage(QString::fromUtf8(kMotionStoppedNoGuardian));
  });
}

}  // namespace kerrow::ui
