#include "ui/kerrow_control.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>
#include <utility>
#include <vector>

#include "protocol/command_lines.h"
#include "protocol/replies.h"
#include "ui/caption_fit.h"
#include "ui/come_back.h"
#include "ui/control_colours.h"
#include "ui/control_layout.h"
#include "ui/move_button.h"
#include "ui/pick_list.h"
#include "ui/refresh_timer.h"
#include "ui/status_texts.h"
#include "ui/taskbar_hint.h"
#include "ui/tool_window.h"
#include "ui/ui_fonts.h"
#include "ui/wayland_window.h"

namespace kerrow::ui {

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// What each move style shows, in the order in which it is set.
struct MoveStyleLook {
  const char* plusCaption;   // btnMove(0)
  const char* minusCaption;  // btnMove(1)
  bool stepEnabled;
  SystemColour stepColour;
  bool originEnabled;
  SystemColour originColour;
};

constexpr MoveStyleLook kMoveStyles[] = {
    // continuous move
    {"移動（＋）＞", "＜（－）移動", false, SystemColour::ButtonFace, false,
     SystemColour::ButtonFace},
    // step move
    {"移動（＋）＞", "＜（－）移動", true, SystemColour::WindowBackground, false,
     SystemColour::ButtonFace},
    // origin return
    {"原点復帰開始", "原点復帰開始", false, SystemColour::ButtonFace, true,
     SystemColour::WindowBackground},
};

// The widest position of the 32-bit counter.
constexpr const char* kWidestPosition = "-2147483648";

constexpr const char* kAxisEntries[] = {"Axis1(X)", "Axis2(Y)", "Axis3(Z)", "Axis4(W)"};
constexpr const char* kOriginEntries[] = {"ORG 1", "ORG 2", "ORG 3", "ORG 4"};
constexpr int kBoardEntries = 6;     // "0" to "5"
constexpr int kAddressEntries = 32;  // "0" to "31"

QString ObjectName(const ControlPlace& place) {
  QString name = Utf8(place.name);
  if (place.index >= 0) name += QLatin1Char('_') + QString::number(place.index);
  return name;
}

Qt::Alignment AlignmentOf(TextAlign align) {
  switch (align) {
    case TextAlign::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlign::Centre:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlign::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// A control that BuildControls made from the table.
template <class T>
T* Find(QWidget& window, const char* name, int index = -1) {
  const ControlPlace* place = FindControlPlace(name, index);
  // The names asked for all stand in the table; a miss is a fault here.
  Q_ASSERT(place != nullptr);
  T* control = window.findChild<T*>(ObjectName(*place));
  Q_ASSERT(control != nullptr);
  return control;
}

}  // namespace

KerrowControl::KerrowControl(link::GpibDriver& driver, link::Sleeper& sleeper, QWidget* parent)
    : QWidget(parent, kToolWindowFlags),
      connection_(driver, sleeper),
      axisLink_(connection_),
      holdWatch_(*this, [this] { LoseHold(); }),
      destroyedWatch_(*this, [this] { EndProgram(0); }) {
  setObjectName(QStringLiteral("KerrowControl"));
  // A screen reader names the window by its title.
  setWindowTitle(Utf8(kWindowTitle));
  // The toolkit does not count a tool window as a window of the program's
  // own, so the closing of any other window (a message box without an
  // owner) would end the program under this one. It ends when this window
  // has closed, and only then (closeEvent).
  QGuiApplication::setQuitOnLastWindowClosed(false);
  FixClientArea(*this, kClientLeftTwips, kClientTopTwips, kClientWidthTwips, kClientHeightTwips);

  idleWake_.setSingleShot(true);
  idleWake_.setTimerType(Qt::PreciseTimer);
  idleWake_.setInterval(1);

  // The controls are born with the panel's largest font, not the
  // toolkit's default one, which would be loaded for nothing (a frame
  // measures its title at once).
  setFont(PanelFont(kLargestFontPixels));
  BuildControls();
  ChooseFont();
  SetTabOrder();
  ConnectHandlers();
  Form_Load();
  if (OnWayland()) GiveOwnTitleBar(*this);
}

KerrowControl::~KerrowControl() = default;

QString KerrowControl::MessageTitle() { return Utf8(kWindowTitle); }

// ---- building the window

void KerrowControl::Place(QWidget& control, const ControlPlace& place) {
  control.setObjectName(ObjectName(place));
  // A captioned control is named by its caption, as the toolkit does by
  // itself; the name follows when the caption changes.
  SetTwipsGeometry(control, place.left, place.top, place.width, place.height);
}

void KerrowControl::NameBoxesByTheirLabels() {
  for (const ControlLabel& entry : ControlLabels()) {
    auto* control = Find<QWidget>(*this, entry.control);
    auto* label = Find<QWidget>(*this, entry.label, entry.labelIndex);
    control->setAccessibleName(Utf8(FindControlPlace(entry.label, entry.labelIndex)->caption));
    // A label's buddy is the control it labels (the labelled-by relation a
    // screen reader follows). The toolkit names a drop-down list by its
    // entry on Linux whatever name it is given, and reads its label from
    // this relation; on Windows the name above serves.
    if (auto* text = qobject_cast<QLabel*>(label)) text->setBuddy(control);
  }
}

QWidget* KerrowControl::FrameOf(const ControlPlace& place) {
  if (place.frame == nullptr) return this;
  QGroupBox* frame = findChild<QGroupBox*>(Utf8(place.frame), Qt::FindDirectChildrenOnly);
  Q_ASSERT(frame != nullptr);
  return frame;
}

void KerrowControl::BuildControls() {
  for (const ControlPlace& place : ControlTable()) {
    QWidget* holder = FrameOf(place);
    QWidget* control = nullptr;
    switch (place.kind) {
      case ControlKind::Frame:
        control = new QGroupBox(Utf8(place.caption), holder);
        break;
      case ControlKind::Label: {
        auto* label = new QLabel(Utf8(place.caption), holder);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        control = label;
        break;
      }
      case ControlKind::TextBox: {
        auto* box = new QLineEdit(holder);
        box->setAlignment(AlignmentOf(place.align));
        box->setReadOnly(place.readOnly);
        control = box;
        break;
      }
      case ControlKind::DropDownList:
        control = new PickList(holder);
        break;
      case ControlKind::OptionButton:
        control = new QRadioButton(Utf8(place.caption), holder);
        break;
      case ControlKind::PushButton:
        control = std::string(place.name) == "btnMove"
                      ? new MoveButton(static_cast<std::int16_t>(place.index), holder)
                      : new QPushButton(holder);
        static_cast<QPushButton*>(control)->setText(Utf8(place.caption));
        break;
    }
    Place(*control, place);
  }

  Frame1 = Find<QGroupBox>(*this, "Frame1");
  Label1 = Find<QLabel>(*this, "Label1");
  cmbBoardNumber = Find<PickList>(*this, "cmbBoardNumber");
  Label2 = Find<QLabel>(*this, "Label2");
  cmbAddress = Find<PickList>(*this, "cmbAddress");
  Label3 = Find<QLabel>(*this, "Label3");
  cmbAxis = Find<PickList>(*this, "cmbAxis");
  Frame2 = Find<QGroupBox>(*this, "Frame2");
  Label4 = Find<QLabel>(*this, "Label4");
  txtLSpeed = Find<QLineEdit>(*this, "txtLSpeed");
  Label8 = Find<QLabel>(*this, "Label8");
  Label5 = Find<QLabel>(*this, "Label5");
  txtRate = Find<QLineEdit>(*this, "txtRate");
  Label6 = Find<QLabel>(*this, "Label6");
  txtSpeed = Find<QLineEdit>(*this, "txtSpeed");
  Label9 = Find<QLabel>(*this, "Label9");
  Frame3 = Find<QGroupBox>(*this, "Frame3");
  for (int i = 0; i < 3; ++i) {
    optMoveStyle[i] = Find<QRadioButton>(*this, "optMoveStyle", i);
  }
  txtStep = Find<QLineEdit>(*this, "txtStep");
  Label10 = Find<QLabel>(*this, "Label10");
  cmbOrg = Find<PickList>(*this, "cmbOrg");
  btnClose = Find<QPushButton>(*this, "btnClose");
  Label11 = Find<QLabel>(*this, "Label11");
  txtPosition = Find<QLineEdit>(*this, "txtPosition");
  btnSetPosition = Find<QPushButton>(*this, "btnSetPosition");
  Label12 = Find<QLabel>(*this, "Label12");
  txtStatus = Find<QLineEdit>(*this, "txtStatus");
  for (int i = 0; i < 2; ++i) btnMove[i] = Find<MoveButton>(*this, "btnMove", i);
  btnStop = Find<QPushButton>(*this, "btnStop");
  // Enter, like Space, clicks Stop when it has the focus.
  btnStop->setAutoDefault(true);

  for (int board = 0; board < kBoardEntries; ++board) {
    cmbBoardNumber->addEntry(QString::number(board), board);
  }
  for (int address = 0; address < kAddressEntries; ++address) {
    cmbAddress->addEntry(QString::number(address), address);
  }
  for (int i = 0; i < 4; ++i) cmbAxis->addEntry(Utf8(kAxisEntries[i]), i + 1);
  for (int i = 0; i < 4; ++i) cmbOrg->addEntry(Utf8(kOriginEntries[i]), i);

  // The two read-only boxes show the button face; every other box and list
  // the window background until the move style says otherwise.
  SetBackColour(*txtPosition, SystemColour::ButtonFace);
  SetBackColour(*txtStatus, SystemColour::ButtonFace);
  // Styles paint a pick-only list like a button unless it is told its
  // colour.
  for (PickList* list : {cmbBoardNumber, cmbAddress, cmbAxis}) {
    SetBackColour(*list, SystemColour::WindowBackground);
  }

  Timer1 = new RefreshTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));

  NameBoxesByTheirLabels();
}

void KerrowControl::SetTabOrder() {
  std::vector<std::pair<int, QWidget*>> order;
  for (const ControlPlace& place : ControlTable()) {
    if (place.kind == ControlKind::Frame || place.kind == ControlKind::Label) continue;
    order.emplace_back(place.tab, findChild<QWidget*>(ObjectName(place)));
  }
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order[i - 1].second, order[i].second);
  }
  // Frames and labels take no focus, so the first in the order holds it
  // when the window appears.
  order.front().second->setFocus(Qt::OtherFocusReason);
}

std::vector<std::pair<const QWidget*, QString>> KerrowControl::TextsToFit() const {
  std::vector<std::pair<const QWidget*, QString>> texts;
  for (const ControlPlace& place : ControlTable()) {
    const QWidget* control = findChild<const QWidget*>(ObjectName(place));
    if (place.caption != nullptr && std::string(place.name) != "btnMove") {
      texts.emplace_back(control, Utf8(place.caption));
    }
  }
  for (const MoveStyleLook& look : kMoveStyles) {
    texts.emplace_back(btnMove[0], Utf8(look.plusCaption));
    texts.emplace_back(btnMove[1], Utf8(look.minusCaption));
  }
  for (const PickList* list : {cmbBoardNumber, cmbAddress, cmbAxis, cmbOrg}) {
    for (int i = 0; i < list->count(); ++i) texts.emplace_back(list, list->itemText(i));
  }
  for (const char* status : AllStatusBoxTexts()) texts.emplace_back(txtStatus, Utf8(status));
  texts.emplace_back(txtPosition, Utf8(kWidestPosition));
  for (const QLineEdit* box : {txtLSpeed, txtRate, txtSpeed}) {
    texts.emplace_back(box, QStringLiteral("240000"));
  }
  texts.emplace_back(txtStep, QStringLiteral("9999999"));
  return texts;
}

bool KerrowControl::EveryTextFits() const {
  const auto texts = TextsToFit();
  return std::all_of(texts.begin(), texts.end(),
                     [](const auto& entry) { return TextFits(*entry.first, entry.second); });
}

void KerrowControl::ChooseFont() {
  // A font given to the window goes to every control, each of which then
  // lays itself out again: the sizes are tried on the metrics alone and only
  // the one that fits is given.
  const auto texts = TextsToFit();
  // The text that ran over at one size is the likeliest to run over at the
  // next; it is tried first.
  std::size_t tightest = 0;
  for (int pixels = kLargestFontPixels; pixels >= kSmallestFontPixels; --pixels) {
    const QFontMetrics metrics(PanelFont(pixels).resolve(font()));
    const auto fits = [&metrics](const std::pair<const QWidget*, QString>& entry) {
      return TextFits(*entry.first, entry.second, metrics);
    };
    if (!fits(texts[tightest])) continue;
    const auto over = std::find_if_not(texts.begin(), texts.end(), fits);
    if (over != texts.end()) {
      tightest = static_cast<std::size_t>(over - texts.begin());
      continue;
    }
    setFont(PanelFont(pixels));
    // The controls' own metrics have the last word (a style may measure a
    // control's text in a font of its own).
    if (EveryTextFits()) return;
  }
  // Nothing fits whole: the smallest size cuts the least.
  setFont(PanelFont(kSmallestFontPixels));
}

void KerrowControl::ConnectHandlers() {
  connect(cmbBoardNumber, &PickList::Click, this, &KerrowControl::cmbBoardNumber_Click);
  connect(cmbAddress, &PickList::Click, this, &KerrowControl::cmbAddress_Click);
  connect(cmbAxis, &PickList::Click, this, &KerrowControl::cmbAxis_Click);
  for (int i = 0; i < 3; ++i) {
    // An option button's Click: it has become the selected one, by the
    // operator or by the program.
    connect(optMoveStyle[i], &QRadioButton::toggled, this, [this, i](bool checked) {
      if (checked) optMoveStyle_Click(static_cast<std::int16_t>(i));
    });
  }
  connect(btnStop, &QPushButton::clicked, this, &KerrowControl::btnStop_Click);
  connect(btnClose, &QPushButton::clicked, this, &KerrowControl::btnClose_Click);
  connect(btnSetPosition, &QPushButton::clicked, this, &KerrowControl::btnSetPosition_Click);
  for (MoveButton* button : btnMove) {
    connect(button, &MoveButton::mouseDown, this, &KerrowControl::btnMove_MouseDown);
    connect(button, &MoveButton::mouseUp, this, &KerrowControl::btnMove_MouseUp);
  }
  connect(Timer1, &RefreshTimer::Timer, this, &KerrowControl::Timer1_Timer);
}

void KerrowControl::SetMoveCaption(MoveButton& button, const char* caption) {
  button.setText(Utf8(caption));
}

// ---- start-up

void KerrowControl::Form_Load() {
  // The connection starts with no device open (hDevice 0).
  bStopRequest = false;
  bMoving = false;

  // No device is open yet, so this selects the axis without a word on the
  // bus.
  cmbAxis->setCurrentIndex(0);
  // The address list has no selection yet: this open is made with address
  // -1, which the driver refuses.
  cmbBoardNumber->setCurrentIndex(0);
  // Board 0, address 7: the controller's place.
  cmbAddress->setCurrentIndex(7);

  txtLSpeed->setText(QStringLiteral("100"));
  txtRate->setText(QStringLiteral("200"));
  txtSpeed->setText(QStringLiteral("1000"));
  optMoveStyle[0]->setChecked(true);
  txtStep->setText(QStringLiteral("100"));
  cmbOrg->setCurrentIndex(0);
  Timer1->setEnabled(false);
}

// ---- selections

void KerrowControl::BoardOrAddressSelected() {
  // Each entry's index is its number. A failed open says why; the refresh
  // after a good one writes the box.
  const link::OpenOutcome outcome =
      connection_.OpenDevice(static_cast<std::int16_t>(cmbBoardNumber->currentIndex()),
                             static_cast<std::int16_t>(cmbAddress->currentIndex()));
  if (const char* failure = OpenFailureText(outcome)) ShowStatusText(failure);
  cmbAxis_Click();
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
  const MoveStyleLook& look = kMoveStyles[index];
  SetMoveCaption(*btnMove[0], look.plusCaption);
  SetMoveCaption(*btnMove[1], look.minusCaption);
  txtStep->setEnabled(look.stepEnabled);
  SetBackColour(*txtStep, look.stepColour);
  cmbOrg->setEnabled(look.originEnabled);
  SetBackColour(*cmbOrg, look.originColour);
}

void KerrowControl::EnableControls(bool bEnable) {
  cmbBoardNumber->setEnabled(bEnable);
  cmbAddress->setEnabled(bEnable);
  cmbAxis->setEnabled(bEnable);
  optMoveStyle[0]->setEnabled(bEnable);
  optMoveStyle[1]->setEnabled(bEnable);
  optMoveStyle[2]->setEnabled(bEnable);
  txtStep->setEnabled(bEnable);
  cmbOrg->setEnabled(bEnable);
  btnMove[0]->setEnabled(bEnable);
  btnMove[1]->setEnabled(bEnable);
  btnSetPosition->setEnabled(bEnable);
}

// ---- Stop and closing

void KerrowControl::btnStop_Click() {
  // With no device open nothing goes out; the flags and the timer are set
  // all the same, and the refresh then shows the send error.
  connection_.SendCommand(protocol::StopCommand());
  bStopRequest = true;
  bMoving = false;
  Timer1->setEnabled(false);
  Refresh();
}

void KerrowControl::btnClose_Click() {
  btnStop_Click();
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
  connection_.CloseDevice();
  event->accept();
  emit unloaded();
  // A tool window does not count as the program's last window, so its
  // closing does not end the program by itself.
  QCoreApplication::quit();
}

void KerrowControl::LoseHold() {
  holdWatch_.End();
  if (!hold_.Lose()) return;
  // The button that took the press would stay drawn pressed.
  for (MoveButton* button : btnMove) button->setDown(false);
  btnStop_Click();
}

void KerrowControl::EndProgram(int exitStatus) {
  if (ending_) return;
  ending_ = true;
  if (hold_.Held()) {
    LoseHold();
  } else if (bMoving) {
    // The wait below this call, if one runs, ends with the stop request.
    btnStop_Click();
  }
  connection_.CloseDevice();
  emit unloaded();
  // Not quit(): that asks every window to close, which the closing check
  // refuses while a wait is under way, and a window destroyed from outside
  // cannot close any more.
  QCoreApplication::exit(exitStatus);
}

void KerrowControl::StopBeforeExit() {
  if (hold_.Held() || bMoving) connection_.SendCommand(protocol::StopCommand());
  connection_.CloseDevice();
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

// ---- what the refresh and the wait reach

void KerrowControl::Timer1_Timer() { Refresh(); }

std::string KerrowControl::AxisName() const {
  return protocol::AxisName(cmbAxis->selectedInteger(0));
}

void KerrowControl::Refresh() {
  const protocol::RefreshReading reading = axisLink_.Refresh(AxisName());
  ShowStatus(reading.status);
  // Whatever the status showed, the position box receives a number.
  ShowPosition(reading.position);
}

void KerrowControl::ShowStatus(protocol::StatusReading reading) {
  ShowStatusText(StatusBoxText(reading));
}

void KerrowControl::ShowStatusText(const char* utf8) {
  txtStatus->setText(QString::fromUtf8(utf8));
  txtStatus->setCursorPosition(0);
}

void KerrowControl::ShowPosition(const protocol::PositionReading& reading) {
  txtPosition->setText(QString::fromStdString(protocol::PositionBoxText(reading)));
  txtPosition->setCursorPosition(0);
}

void KerrowControl::WaitMoveEnd() {
  btnClose->setEnabled(false);
  connection_.WaitMoveEnd(SelectedBoard(), *this);
  btnClose->setEnabled(true);
}

std::int16_t KerrowControl::SelectedBoard() const {
  return static_cast<std::int16_t>(cmbBoardNumber->selectedInteger(-1));
}

void KerrowControl::ProcessPendingEvents() {
  QEventLoop loop;
  if (loop.processEvents(QEventLoop::AllEvents)) return;
  // Nothing was pending: sleep until something comes, a millisecond at
  // most, so that a long wait does not keep a processor busy.
  idleWake_.start();
  loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  idleWake_.stop();
}

}  // namespace kerrow::ui
