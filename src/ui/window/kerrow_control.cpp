// The main window's start-up: the controls built, the handlers wired, the
// defaults set and the controller opened before the window is first shown;
// and the window's first show and its coming back when minimised.

#include "ui/window/kerrow_control.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "ui/controls/control_layout.h"
#include "ui/controls/move_button.h"
#include "ui/controls/pick_list.h"
#include "ui/controls/refresh_timer.h"
#include "ui/controls/style_option.h"
#include "ui/desktop/come_back.h"
#include "ui/desktop/taskbar_hint.h"
#include "ui/desktop/tool_window.h"
#include "ui/desktop/wayland_window.h"

namespace kerrow::ui {

namespace {

// The event loop's beat to the guardian, and its look at the guardian's
// answers. The driver calls beat too (each one may take its whole
// time-out), and the link spaces the beats it sends; this one keeps a panel
// that makes no driver call audible, and hears a lost guardian between
// motions.
constexpr int kGuardianBeatMs = 100;

}  // namespace

KerrowControl::KerrowControl(link::GpibDriver& driver, link::Sleeper& sleeper, QWidget* parent)
    : QWidget(parent, kToolWindowFlags),
      countedDriver_(driver),
      connection_(countedDriver_, sleeper),
      axisLink_(connection_),
      holdWatch_(*this, [this] { LoseHold(); }),
      destroyedWatch_(*this, [this] { EndProgram(0); }) {
  setObjectName(QStringLiteral("KerrowControl"));
  // The simulated controller says so in the title bar. A screen reader
  // names the window by its title; the name is set with it, so that no
  // platform reads the plain one.
  const QString title = QString::fromUtf8(kWindowTitle) +
                        (driver.IsSimulator() ? QString::fromUtf8(kSimulatorMark) : QString());
  setWindowTitle(title);
  setAccessibleName(title);
  // The toolkit does not count a tool window as a window of the program's
  // own, so the closing of any other window (a message box without an
  // owner) would end the program under this one. It ends when this window
  // has closed, and only then (closeEvent).
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // A second panel on the display opens a title bar away from the first,
  // never exactly over it.
  windowSlot_ = WindowSlot::Take(ThisDisplay());
  FixClientArea(*this, kClientLeftTwips, kClientTopTwips, kClientWidthTwips, kClientHeightTwips,
                windowSlot_.index());

  idleWake_.setSingleShot(true);
  idleWake_.setTimerType(Qt::PreciseTimer);
  idleWake_.setInterval(1);
  guardianBeat_.setInterval(kGuardianBeatMs);
  connect(&guardianBeat_, &QTimer::timeout, this, [this] { LookAtGuardian(); });

  controls_ = BuildPanelControls(*this);
  ConnectHandlers();
  Form_Load();
  if (OnWayland()) GiveOwnTitleBar(*this);
}

KerrowControl::~KerrowControl() = default;

void KerrowControl::ConnectHandlers() {
  const PanelControls& c = controls_;
  connect(c.cmbBoardNumber, &PickList::Click, this, &KerrowControl::cmbBoardNumber_Click);
  connect(c.cmbAddress, &PickList::Click, this, &KerrowControl::cmbAddress_Click);
  // The board or address picked again while no controller is open: the
  // operator tries once more (the other panel may have let go of it).
  for (PickList* list : {c.cmbBoardNumber, c.cmbAddress}) {
    connect(list, &PickList::Repicked, this, [this] {
      if (hDevice() == 0) BoardOrAddressSelected();
    });
  }
  connect(c.cmbAxis, &PickList::Click, this, &KerrowControl::cmbAxis_Click);
  for (int i = 0; i < 3; ++i) {
    // An option button's Click: it has become the selected one, by the
    // operator or by the program.
    connect(c.optMoveStyle[i], &QRadioButton::toggled, this, [this, i](bool checked) {
      if (!checked) return;
      // Frozen during a held jog: the style selected at the press comes
      // back at once, and nothing follows the change.
      if (controls_.optMoveStyle[i]->frozen()) {
        for (StyleOption* option : controls_.optMoveStyle) {
          if (option->wasChecked()) {
            const QSignalBlocker quiet(option);
            option->setChecked(true);
          }
        }
        return;
      }
      optMoveStyle_Click(static_cast<std::int16_t>(i));
    });
  }
  connect(c.btnStop, &QPushButton::clicked, this, &KerrowControl::btnStop_Click);
  connect(c.btnClose, &QPushButton::clicked, this, &KerrowControl::btnClose_Click);
  connect(c.btnSetPosition, &QPushButton::clicked, this, &KerrowControl::btnSetPosition_Click);
  for (MoveButton* button : c.btnMove) {
    connect(button, &MoveButton::mouseDown, this, &KerrowControl::btnMove_MouseDown);
    connect(button, &MoveButton::mouseUp, this, &KerrowControl::btnMove_MouseUp);
  }
  connect(c.Timer1, &RefreshTimer::Timer, this, &KerrowControl::Timer1_Timer);
}

void KerrowControl::Form_Load() {
  // The connection starts with no device open (hDevice 0).
  bStopRequest = false;
  bMoving = false;

  // No device is open yet, so this selects the axis without a word on the
  // bus.
  controls_.cmbAxis->setCurrentIndex(0);
  // The address list has no selection yet: this open is made with address
  // -1, which the driver refuses.
  controls_.cmbBoardNumber->setCurrentIndex(0);
  // Board 0, address 7: the controller's place.
  controls_.cmbAddress->setCurrentIndex(7);

  controls_.txtLSpeed->setText(QStringLiteral("100"));
  controls_.txtRate->setText(QStringLiteral("200"));
  controls_.txtSpeed->setText(QStringLiteral("1000"));
  controls_.optMoveStyle[0]->setChecked(true);
  controls_.txtStep->setText(QStringLiteral("100"));
  controls_.cmbOrg->setCurrentIndex(0);
  controls_.Timer1->setEnabled(false);
}

void KerrowControl::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) KeepOutOfTaskbar(*this);
  QWidget::showEvent(event);
  // A tool window is not given the keyboard by every window manager on its
  // own; without it the focus on btnMove(1) would be no focus at all.
  if (!event->spontaneous()) activateWindow();
}

void KerrowControl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) ComeBackIfMinimised(*this);
}

}  // namespace kerrow::ui
