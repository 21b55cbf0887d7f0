#include "ui/desktop/tool_window.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include "ui/desktop/screen_fit.h"
#include "ui/desktop/twips.h"

namespace kerrow::ui {

void SetTwipsGeometry(QWidget& widget, int left, int top, int width, int height) {
  widget.setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                     TwipsToPixels(height));
}

void FixClientArea(QWidget& window, int left, int top, int width, int height, int slot) {
  // Tool windows hide while the program is in the background on macOS; the
  // panel's are its only windows.
  window.setAttribute(Qt::WA_MacAlwaysShowToolWindow);
  // The client area, not the frame, is placed and sized; the place yields
  // as far as needed to keep the window wholly on the screen.
  window.setFixedSize(TwipsToPixels(width), TwipsToPixels(height));
  KeepOnScreen(window, QPoint(TwipsToPixels(left), TwipsToPixels(top)), slot);
}

void ExecWithoutOwner(QDialog& dialog) {
  const QPointer<QWidget> previous = QApplication::activeWindow();
  dialog.exec();
  if (previous != nullptr && previous->isVisible()) previous->activateWindow();
}

}  // namespace kerrow::ui
