#include "ui/tool_window.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include "ui/control_layout.h"

namespace kerrow::ui {

void SetTwipsGeometry(QWidget& widget, int left, int top, int width, int height) {
  widget.setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                     TwipsToPixels(height));
}

void FixClientArea(QWidget& window, int left, int top, int width, int height) {
  // Tool windows hide while the program is in the background on macOS; the
  // panel's are its only windows.
  window.setAttribute(Qt::WA_MacAlwaysShowToolWindow);
  // The client area, not the frame, is placed and sized.
  SetTwipsGeometry(window, left, top, width, height);
  window.setFixedSize(TwipsToPixels(width), TwipsToPixels(height));
}

void ExecWithoutOwner(QDialog& dialog) {
  const QPointer<QWidget> previous = QApplication::activeWindow();
  dialog.exec();
  if (previous != nullptr && previous->isVisible()) previous->activateWindow();
}

}  // namespace kerrow::ui
