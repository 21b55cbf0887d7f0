#include "ui/preset/set_position_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <utility>

#include "ui/desktop/come_back.h"
#include "ui/desktop/taskbar_hint.h"
#include "ui/desktop/tool_window.h"
#include "ui/desktop/wayland_window.h"

namespace kerrow::ui {

namespace {

constexpr const char* kCaption = "ポジション入力";
constexpr const char* kBadPosition = "ポジションの入力が間違っています。";

// Neither button is the dialog's default: Enter presses nothing.
QPushButton* NewButton(const char* name, const char* caption, QWidget& dialog) {
  auto* button = new QPushButton(QString::fromUtf8(caption), &dialog);
  button->setObjectName(QString::fromUtf8(name));
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

dlgSetPosition::dlgSetPosition(NumberChecker numberCheck, MessageShower showMessage,
                               const QWidget& panel)
    // As the main window: out of the task bar, a close box and no minimise
    // or maximise button, not resizable.
    : QDialog(nullptr, kToolWindowFlags),
      numberCheck_(std::move(numberCheck)),
      showMessage_(std::move(showMessage)),
      panel_(panel) {
  // A screen reader names the dialog by its title, the buttons by their
  // captions, and the box, which has no label, by the dialog's title.
  setObjectName(QStringLiteral("dlgSetPosition"));
  setWindowTitle(QString::fromUtf8(kCaption));
  setModal(true);
  setSizeGripEnabled(false);
  // The main window's font shows the half-width katakana of the caption.
  setFont(panel.font());
  FixClientArea(*this, kLeftTwips, kTopTwips, kWidthTwips, kHeightTwips);

  // Made in their focus order: OK, Cancel, the value.
  OKButton = NewButton("OKButton", "OK", *this);
  SetTwipsGeometry(*OKButton, 120, 720, 1215, 375);
  CancelButton = NewButton("CancelButton", "ｷｬﾝｾﾙ", *this);
  SetTwipsGeometry(*CancelButton, 1560, 720, 1215, 375);
  txtNewPosition = new QLineEdit(this);
  txtNewPosition->setObjectName(QStringLiteral("txtNewPosition"));
  txtNewPosition->setAccessibleName(QString::fromUtf8(kCaption));
  txtNewPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetTwipsGeometry(*txtNewPosition, 840, 240, 1335, 375);

  QWidget::setTabOrder(OKButton, CancelButton);
  QWidget::setTabOrder(CancelButton, txtNewPosition);
  OKButton->setFocus(Qt::OtherFocusReason);

  connect(OKButton, &QPushButton::clicked, this, &dlgSetPosition::OKButton_Click);
  connect(CancelButton, &QPushButton::clicked, this, &dlgSetPosition::CancelButton_Click);

  Form_Load();
  if (OnWayland()) GiveOwnTitleBar(*this);
}

std::optional<QString> dlgSetPosition::ShowModal() {
  ExecWithoutOwner(*this);
  if (!OK) return std::nullopt;
  return txtNewPosition->text();
}

void dlgSetPosition::Form_Load() {
  OK = false;
  txtNewPosition->setText(QStringLiteral("0"));
}

void dlgSetPosition::OKButton_Click() {
  if (numberCheck_(*txtNewPosition, kLowest, kHighest)) {
    OK = true;
    accept();
    return;
  }
  // The box has the focus with its text selected: the operator corrects the
  // value or cancels.
  showMessage_(QString::fromUtf8(kBadPosition));
}

void dlgSetPosition::CancelButton_Click() { reject(); }

void dlgSetPosition::keyPressEvent(QKeyEvent* event) {
  // No button is the dialog's cancel button: Escape closes nothing (the
  // close box and Cancel do).
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void dlgSetPosition::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    KeepOutOfTaskbar(*this);
    OpenOver(*this, panel_);
  }
  QDialog::showEvent(event);
}

void dlgSetPosition::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) ComeBackIfMinimised(*this);
}

}  // namespace kerrow::ui
