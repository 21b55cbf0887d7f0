#pragma once
// ui/window/: the main window, KerrowControl, and its handlers, one file
// per kind of operator action. It is where the parts meet: it builds its
// controls from ui/controls/, shows itself and its preset dialog the
// desktop's way (ui/desktop/, ui/preset/), keeps a held jog under the
// dead-man rule of ui/hold/, checks typed numbers with ui/number_check/, and
// reaches the controller through the link and the protocol, which know
// nothing of it.
//
// KerrowControl: the panel's main window and its only permanent one.
//
// It holds every control the operator uses (built from the control
// table, ui/controls/panel_controls.h), the refresh timer `Timer1`, the
// connection to the controller (and with it `hDevice`) and the two flags
// `bMoving` and `bStopRequest`. Constructing it runs the start-up, which opens the
// controller at board 0, address 7, so the window is ready before it is
// first shown. The program ends when it has closed.
//
// One class, its code in rooms of its own: start-up and the window on the
// desktop (kerrow_control.cpp), the selections, Stop and closing
// (kerrow_control_selections.cpp), the motion operations
// (kerrow_control_motion.cpp), the position preset
// (kerrow_control_preset.cpp), the number check
// (kerrow_control_number_check.cpp), the guardian's arming and heartbeat
// (kerrow_control_guardian.cpp), and what the link and the protocol reach
// of the window and what it shows of their results, with its messages
// (kerrow_control_adapters.cpp).

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "link/call_counting_driver.h"
#include "link/connection.h"
#include "link/gpib_driver.h"
#include "link/guardian_link.h"
#include "link/open_failure.h"
#include "link/sleeper.h"
#include "link/wait_events.h"
#include "protocol/refresh.h"
#include "ui/controls/panel_controls.h"
#include "ui/desktop/message_shower.h"
#include "ui/desktop/window_destroyed_watch.h"
#include "ui/desktop/window_slot.h"
#include "ui/hold/hold_watch.h"
#include "ui/hold/jog_hold.h"

class QCloseEvent;
class QLineEdit;
class QShowEvent;

namespace kerrow::ui {

class KerrowControlTestAccess;

// Refresh periods: while the axis runs under the operator's hand, and while
// a step move or origin return is awaited.
inline constexpr int kContinuousRefreshMs = 50;
inline constexpr int kWaitRefreshMs = 200;

// After the window's title on the simulated controller, so that nobody
// takes it for a real stage.
inline constexpr const char* kSimulatorMark = "（シミュレータ）";

class KerrowControl : public QWidget, public link::WaitEvents {
  Q_OBJECT

 public:
  KerrowControl(link::GpibDriver& driver, link::Sleeper& sleeper, QWidget* parent = nullptr);
  ~KerrowControl() override;

  KerrowControl(const KerrowControl&) = delete;
  KerrowControl& operator=(const KerrowControl&) = delete;

  // Handle of the open controller, 0 while none is open.
  std::int16_t hDevice() const { return connection_.hDevice(); }

  // Enables or disables every control that could start another operation.
  // No colour changes, whatever the move style.
  void EnableControls(bool bEnable);

  // The title of the program's message boxes.
  static QString MessageTitle();

  // Ends the program when it is asked to from outside (a signal, the end of
  // the desktop session, the window destroyed by another program): a jog
  // held or a motion awaited is stopped first, as Stop stops it, then the
  // device goes offline and the event loop ends with `exitStatus`. Closing
  // is not asked for, so a wait under way cannot refuse it. Runs once.
  void EndProgram(int exitStatus);
  // The last thing to do when the program ends before the window could (the
  // toolkit exits at once when it loses its display): the stop command when
  // a jog is held or a motion awaited, then the device offline. Uses the
  // link alone, no control: it runs from an exit-time hook.
  void StopBeforeExit();
  // The program is about to be suspended (Ctrl+Z in its terminal): a jog
  // held or a motion awaited is stopped, as Stop stops it, and a wait under
  // way then ends by that Stop. The device stays online: the window works
  // again when the program goes on.
  void StopBeforeSuspend();

  // True when the text of ctlText is one whole number from lLow to lHigh
  // (both included). Otherwise the box gets the focus, where it can take
  // it, with its whole text selected, and the result is False; nothing is
  // shown.
  bool NumberCheck(QLineEdit& ctlText, std::int32_t lLow, std::int32_t lHigh);

  // Replaces the message box (by a recorder, in tests); an empty shower
  // brings the real message box back.
  void setMessageShower(MessageShower shower);
  // What the program has to say at start (no driver library loaded), asked
  // for right after the window is first shown: one of the window's messages,
  // shown from the event loop (the start-up's calls to the driver are all
  // done by then), unless the window is hidden or the program ending by
  // then.
  void ShowMessageOnceShown(const QString& text);

  // The guardian that stops a moving axis when this panel no longer can; it
  // must outlive the window. Without one, nothing is guarded.
  void setGuardian(link::GuardianLink& guardian);

  // link::WaitEvents: what runs nested in the end-of-motion wait.
  void ProcessPendingEvents() override;
  bool StopRequested() const override { return bStopRequest; }

 signals:
  // The window has closed; the program is asked to end.
  void unloaded();
  // An open was refused for a reason the driver could tell, the first time
  // in this run: the window's message about it is on its way. Raised from
  // the event loop, right before the message.
  void refusalExplained(kerrow::link::OpenFailure failure, int board);

 protected:
  // The closing check, whichever way the window is asked to close. A jog
  // held then ends with Stop before the device goes offline.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A minimised panel comes back at once.
  void changeEvent(QEvent* event) override;

 private:
  // ---- start-up (kerrow_control.cpp)
  void ConnectHandlers();
  void Form_Load();

  // ---- selections, Stop and closing (kerrow_control_selections.cpp)
  void cmbBoardNumber_Click();
  void cmbAddress_Click();
  // The board and address selections share one handler.
  void BoardOrAddressSelected();
  // After a refused open: the message that says why, the first time the
  // driver could tell.
  void ExplainRefusal();
  void cmbAxis_Click();
  void optMoveStyle_Click(std::int16_t index);
  // The Stop operation. It also ends a jog held meanwhile (Stop worked
  // from the keyboard while the mouse holds the jog): the release then sends
  // nothing more. When not one write of the stop goes out and the
  // controller still reports the axis moving, the axis is not left
  // unwatched: the refresh goes on, a wait goes on, the status box says the
  // stop was not sent, the selections stay frozen and the guardian armed
  // (axisRunsOn_).
  void btnStop_Click();
  void btnClose_Click();

  // ---- motion (kerrow_control_motion.cpp)
  void btnMove_MouseDown(std::int16_t index);
  void btnMove_MouseUp(std::int16_t index);
  // The checks of the three speed boxes, in their order, each failure with
  // its message; true when all three pass.
  bool SpeedSettingsPass();
  // The release in step or origin-return style, once its checks passed:
  // the commands, then the wait for the end of the motion.
  void StartMoveAndWait(std::int16_t index);
  // The hold of a continuous move ended without its release: Stop, once.
  void LoseHold();
  // The hold is over (stopped now, stopped before, or let go): no more
  // watching, the button drawn up, the selections free again.
  void EndHold();
  // While a jog is held, and while an axis whose stop did not go out is
  // watched, nothing may change the board, the address, the axis, the move
  // style or the origin mode.
  void FreezeSelections(bool frozen);
  // Sets axisRunsOn_, the selections frozen while it is set.
  void SetAxisRunsOn(bool runsOn);

  // ---- the guardian (kerrow_control_guardian.cpp)
  // An axis may move from now on (a jog held, a step move or origin return
  // about to start): the guardian is told which controller and how it
  // stops. False, with the window's message, when no guardian could be had:
  // the motion must not start.
  bool GuardMotion();
  // The motion is over, or the panel has stopped it itself.
  void EndGuard();
  void EndGuardUnlessRunningOn();
  // The beats' timer: the guardian hears the panel, the panel its guardian;
  // a motion left unguarded is stopped, and the window says why.
  void LookAtGuardian();

  // ---- the position preset (kerrow_control_preset.cpp)
  void btnSetPosition_Click();

  // ---- adapters (kerrow_control_adapters.cpp)
  // A tick of Timer1: the refresh, its calls one at a time, with the
  // operator's input answered before the first, between any two and after
  // the last.
  void Timer1_Timer();
  // Runs what input and posted events are pending, no timer. True when
  // nothing of that used the bus and the program goes on: a tick's refresh
  // may make its next call.
  bool AnswerPendingInput();
  // The designator of the axis selected in cmbAxis.
  std::string AxisName() const;
  // The status and position queries, their readings shown in txtStatus and
  // txtPosition. Returns the status reading.
  protocol::StatusReading Refresh();
  // Shows a refresh's readings; returns the status reading.
  protocol::StatusReading ShowRefresh(const protocol::RefreshReading& reading);
  // After a stop that did not go out: whether the controller still reports
  // the axis moving, and the refresh's end once it reports it at rest.
  void WatchAxisRunningOn(protocol::StatusReading reading);
  void ShowStatus(protocol::StatusReading reading);
  void ShowStatusText(const char* utf8);
  void ShowPosition(const protocol::PositionReading& reading);
  // The end-of-motion wait on the board selected now, with btnClose disabled
  // for the whole of it.
  void WaitMoveEnd();
  // -1 while no board entry is selected.
  std::int16_t SelectedBoard() const;
  // Shows one of the program's messages: modal, that text, OK only, the
  // program's title. Returns when the operator has answered it.
  void ShowMessage(const QString& text);

  // The driver the connection calls: its count of calls tells a tick's
  // refresh whether the input it let run used the bus.
  link::CallCountingDriver countedDriver_;
  link::Connection connection_;
  protocol::AxisLink axisLink_;

  // True while a step move or origin return is awaited.
  bool bMoving = false;
  // True once Stop was clicked; cleared by every press of a move button.
  bool bStopRequest = false;

  // The press of a continuous move, and what ends it without its release.
  JogHold hold_;
  HoldWatch holdWatch_;
  WindowDestroyedWatch destroyedWatch_;
  // EndProgram has run.
  bool ending_ = false;
  // The message on a refused open has been asked for (once per run).
  bool refusalExplained_ = false;
  // Not one write of the last stop went out, and the controller has been
  // reporting the axis moving since. Cleared when the controller reports
  // it at rest, when a stop goes out and when a new motion starts. Set
  // through SetAxisRunsOn.
  bool axisRunsOn_ = false;
  // A tick's refresh is answering input: a tick delivered inside that
  // (Windows' event loop hands out timer messages whatever the flags say)
  // starts no refresh of its own. A wait nested there ticks as usual.
  bool tickAnswering_ = false;

  // Which of this user's panels on the display this window is, for its place.
  WindowSlot windowSlot_;

  // Every control the code uses, Timer1 among them.
  PanelControls controls_;

  // Wakes an idle wait for events after at most a millisecond.
  QTimer idleWake_;

  MessageShower messageShower_;

  link::NoGuardian noGuardian_;
  link::GuardianLink* guardian_ = &noGuardian_;
  // Beats and looks at the guardian from the event loop, for the whole run.
  QTimer guardianBeat_;
  // The operator has been told that a motion was stopped for want of a
  // guardian; cleared once a guardian watches again.
  bool unguardedSaid_ = false;

  friend class KerrowControlTestAccess;
};

}  // namespace kerrow::ui
