#include "ui/controls/panel_controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "protocol/controller_model.h"
#include "ui/controls/caption_fit.h"
#include "ui/controls/control_colours.h"
#include "ui/controls/control_layout.h"
#include "ui/controls/move_button.h"
#include "ui/controls/move_styles.h"
#include "ui/controls/pick_list.h"
#include "ui/controls/refresh_timer.h"
#include "ui/controls/status_texts.h"
#include "ui/controls/style_option.h"
#include "ui/controls/ui_fonts.h"
#include "ui/desktop/tool_window.h"

namespace kerrow::ui {

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The widest position of the 32-bit counter.
constexpr const char* kWidestPosition = "-2147483648";
// The widest values the speed boxes and the step amount box take.
constexpr std::int32_t kWidestSpeed = protocol::kDriveSpeedRange.high;
constexpr std::int32_t kWidestStep = protocol::kStepRange.high;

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

// A control that MakeControls made from the table.
template <class T>
T* Find(QWidget& window, const char* name, int index = -1) {
  const ControlPlace* place = FindControlPlace(name, index);
  // The names asked for all stand in the table; a miss is a fault here.
  Q_ASSERT(place != nullptr);
  T* control = window.findChild<T*>(ObjectName(*place));
  Q_ASSERT(control != nullptr);
  return control;
}

QWidget* FrameOf(QWidget& window, const ControlPlace& place) {
  if (place.frame == nullptr) return &window;
  QGroupBox* frame = window.findChild<QGroupBox*>(Utf8(place.frame), Qt::FindDirectChildrenOnly);
  Q_ASSERT(frame != nullptr);
  return frame;
}

QWidget* MakeControl(QWidget& holder, const ControlPlace& place) {
  switch (place.kind) {
    case ControlKind::Frame:
      return new QGroupBox(Utf8(place.caption), &holder);
    case ControlKind::Label: {
      auto* label = new QLabel(Utf8(place.caption), &holder);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::TextBox: {
      auto* box = new QLineEdit(&holder);
      box->setAlignment(AlignmentOf(place.align));
      box->setReadOnly(place.readOnly);
      return box;
    }
    case ControlKind::DropDownList:
      return new PickList(&holder);
    case ControlKind::OptionButton:
      return new StyleOption(Utf8(place.caption), &holder);
    case ControlKind::PushButton:
    case ControlKind::MoveButton: {
      QPushButton* button = place.kind == ControlKind::MoveButton
                                ? new MoveButton(static_cast<std::int16_t>(place.index), &holder)
                                : new QPushButton(&holder);
      button->setText(Utf8(place.caption));
      return button;
    }
  }
  return nullptr;
}

// Every control of the table, named, placed and sized; a frame before what
// it holds.
void MakeControls(QWidget& window) {
  for (const ControlPlace& place : ControlTable()) {
    QWidget* control = MakeControl(*FrameOf(window, place), place);
    control->setObjectName(ObjectName(place));
    // A captioned control is named by its caption, as the toolkit does by
    // itself; the name follows when the caption changes.
    SetTwipsGeometry(*control, place.left, place.top, place.width, place.height);
  }
}

PanelControls FindControls(QWidget& window) {
  PanelControls controls;
  controls.cmbBoardNumber = Find<PickList>(window, "cmbBoardNumber");
  controls.cmbAddress = Find<PickList>(window, "cmbAddress");
  controls.cmbAxis = Find<PickList>(window, "cmbAxis");
  controls.txtLSpeed = Find<QLineEdit>(window, "txtLSpeed");
  controls.txtRate = Find<QLineEdit>(window, "txtRate");
  controls.txtSpeed = Find<QLineEdit>(window, "txtSpeed");
  for (int i = 0; i < 3; ++i) {
    controls.optMoveStyle[i] = Find<StyleOption>(window, "optMoveStyle", i);
  }
  controls.txtStep = Find<QLineEdit>(window, "txtStep");
  controls.cmbOrg = Find<PickList>(window, "cmbOrg");
  controls.btnClose = Find<QPushButton>(window, "btnClose");
  controls.txtPosition = Find<QLineEdit>(window, "txtPosition");
  controls.btnSetPosition = Find<QPushButton>(window, "btnSetPosition");
  controls.txtStatus = Find<QLineEdit>(window, "txtStatus");
  for (int i = 0; i < 2; ++i) controls.btnMove[i] = Find<MoveButton>(window, "btnMove", i);
  controls.btnStop = Find<QPushButton>(window, "btnStop");
  return controls;
}

void FillAndColour(const PanelControls& controls) {
  // Enter, like Space, clicks Stop when it has the focus.
  controls.btnStop->setAutoDefault(true);

  for (int board = 0; board < kBoardEntries; ++board) {
    controls.cmbBoardNumber->addEntry(QString::number(board), board);
  }
  for (int address = 0; address < kAddressEntries; ++address) {
    controls.cmbAddress->addEntry(QString::number(address), address);
  }
  for (const protocol::AxisModel& axis : protocol::kAxes) {
    controls.cmbAxis->addEntry(Utf8(axis.entry), axis.number);
  }
  for (const protocol::OriginModeModel& origin : protocol::kOriginModes) {
    controls.cmbOrg->addEntry(Utf8(origin.entry), origin.mode);
  }

  // The two read-only boxes show the button face; every other box and list
  // the window background until the move style says otherwise.
  SetBackColour(*controls.txtPosition, SystemColour::ButtonFace);
  SetBackColour(*controls.txtStatus, SystemColour::ButtonFace);
  // Styles paint a pick-only list like a button unless it is told its
  // colour.
  for (PickList* list : {controls.cmbBoardNumber, controls.cmbAddress, controls.cmbAxis}) {
    SetBackColour(*list, SystemColour::WindowBackground);
  }
}

// Names each text box and list for a screen reader by its label's caption
// and ties the label to it.
void NameBoxesByTheirLabels(QWidget& window) {
  for (const ControlLabel& entry : ControlLabels()) {
    auto* control = Find<QWidget>(window, entry.control);
    auto* label = Find<QWidget>(window, entry.label, entry.labelIndex);
    control->setAccessibleName(Utf8(FindControlPlace(entry.label, entry.labelIndex)->caption));
    // A label's buddy is the control it labels (the labelled-by relation a
    // screen reader follows). The toolkit names a drop-down list by its
    // entry on Linux whatever name it is given, and reads its label from
    // this relation; on Windows the name above serves.
    if (auto* text = qobject_cast<QLabel*>(label)) text->setBuddy(control);
  }
}

// Every text that a control must show whole, with its control: captions,
// entries, the texts the move style and the status box can show, the
// widest numbers of the boxes.
TextsToFit PanelTextsToFit(const QWidget& window, const PanelControls& controls) {
  TextsToFit texts;
  for (const ControlPlace& place : ControlTable()) {
    // A move button's caption from the table never shows: the move style
    // replaces it before the window appears.
    if (place.caption == nullptr || place.kind == ControlKind::MoveButton) continue;
    texts.push_back({window.findChild<const QWidget*>(ObjectName(place)), Utf8(place.caption)});
  }
  for (const MoveStyleLook& look : kMoveStyleLooks) {
    texts.push_back({controls.btnMove[0], Utf8(look.plusCaption)});
    texts.push_back({controls.btnMove[1], Utf8(look.minusCaption)});
  }
  for (const PickList* list :
       {controls.cmbBoardNumber, controls.cmbAddress, controls.cmbAxis, controls.cmbOrg}) {
    for (int i = 0; i < list->count(); ++i) texts.push_back({list, list->itemText(i)});
  }
  for (const char* status : AllStatusBoxTexts()) {
    texts.push_back({controls.txtStatus, Utf8(status)});
  }
  texts.push_back({controls.txtPosition, Utf8(kWidestPosition)});
  for (const QLineEdit* box : {controls.txtLSpeed, controls.txtRate, controls.txtSpeed}) {
    texts.push_back({box, QString::number(kWidestSpeed)});
  }
  texts.push_back({controls.txtStep, QString::number(kWidestStep)});
  return texts;
}

void SetTabOrder(QWidget& window) {
  std::vector<std::pair<int, QWidget*>> order;
  for (const ControlPlace& place : ControlTable()) {
    if (place.kind == ControlKind::Frame || place.kind == ControlKind::Label) continue;
    order.emplace_back(place.tab, window.findChild<QWidget*>(ObjectName(place)));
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

}  // namespace

PanelControls BuildPanelControls(QWidget& window) {
  // The controls are born with the panel's largest font, not the toolkit's
  // default one, which would be loaded for nothing (a frame measures its
  // title at once).
  window.setFont(PanelFont(kLargestFontPixels));
  MakeControls(window);
  PanelControls controls = FindControls(window);
  FillAndColour(controls);

  controls.Timer1 = new RefreshTimer(&window);
  controls.Timer1->setObjectName(QStringLiteral("Timer1"));

  NameBoxesByTheirLabels(window);
  ChooseFont(window, PanelTextsToFit(window, controls));
  SetTabOrder(window);
  return controls;
}

}  // namespace kerrow::ui
