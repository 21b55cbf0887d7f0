/*
 * Filters the application's events and turns a Quit sent to the application object into the
 * window's EndProgram, until the window reports itself unloaded.
 */
#include "app/session_end.h"

#include <QCoreApplication>
#include <QEvent>

#include "ui/window/kerrow_control.h"

namespace kerrow::app {

SessionEnd::SessionEnd(ui::KerrowControl& window) : window_(window) {
  connect(&window_, &ui::KerrowControl::unloaded, this, [this] { windowGone_ = true; });
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installEventFilter(this);
  }
}

SessionEnd::~SessionEnd() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeEventFilter(this);
  }
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
  // A filter on the application sees events for other objects too, so the receiver is checked as
  // well as the type.
  if (event->type() != QEvent::Quit || watched != QCoreApplication::instance() || windowGone_) {
    return QObject::eventFilter(watched, event);
  }
  // Not closed, which a wait would refuse: ended.
  window_.EndProgram(0);
  // Consumes the Quit, so the toolkit's own handling never runs.
  return true;
}

}  // namespace kerrow::app
