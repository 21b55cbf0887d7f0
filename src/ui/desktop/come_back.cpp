#include "ui/desktop/come_back.h"

#include <QTimer>
#include <QWidget>

namespace kerrow::ui {

void ComeBackIfMinimised(QWidget& window) {
  if (!window.windowState().testFlag(Qt::WindowMinimized)) return;
  // Not from inside the state change: the window system is still telling
  // the toolkit about it. The window is the timer's context, so a window
  // closed meanwhile is left alone.
  QTimer::singleShot(0, &window, [&window] {
    if (!window.isVisible() || !window.windowState().testFlag(Qt::WindowMinimized)) return;
    // Restoring maps the window again, which the window manager takes as
    // the request to bring it back (on X11 the way out of the iconic state).
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
  });
}

}  // namespace kerrow::ui
