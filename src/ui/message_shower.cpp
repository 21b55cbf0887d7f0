#include "ui/message_shower.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace kerrow::ui {

void ShowMessageBox(const QString& title, const QString& text) {
  // No owner: the box is the application's, not one window's, and blocks
  // every window until it is answered. Its closing does not end the
  // program (the main window sees to that).
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setObjectName(QStringLiteral("MessageBox"));
  // Without an owner the window system need not hand the activation back
  // to the window the operator was in, where the focus has been put.
  const QPointer<QWidget> previous = QApplication::activeWindow();
  box.exec();
  if (previous != nullptr && previous->isVisible()) previous->activateWindow();
}

}  // namespace kerrow::ui
