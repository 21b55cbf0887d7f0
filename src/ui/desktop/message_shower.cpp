#include "ui/desktop/message_shower.h"

#include <QMessageBox>

#include "ui/desktop/tool_window.h"

namespace kerrow::ui {

void ShowMessageBox(const QString& title, const QString& text) {
  // No owner: the box is the application's, not one window's, and blocks
  // every window until it is answered. Its closing does not end the
  // program (the main window sees to that).
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setObjectName(QStringLiteral("MessageBox"));
  ExecWithoutOwner(box);
}

}  // namespace kerrow::ui
