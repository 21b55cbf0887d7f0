#include "ui/hold/hold_watch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace kerrow::ui {

HoldWatch::HoldWatch(QWidget& window, std::function<void()> lost)
    : window_(window), lost_(std::move(lost)) {}

HoldWatch::~HoldWatch() { End(); }

void HoldWatch::Begin(QWidget& button) {
  End();
  button_ = &button;
  // The whole program: a release, a popup or a modal window may concern any
  // of its objects, and the main window's own events come through here too.
  QCoreApplication::instance()->installEventFilter(this);
}

void HoldWatch::End() {
  if (button_.isNull()) return;
  button_ = nullptr;
  QCoreApplication::instance()->removeEventFilter(this);
}

bool HoldWatch::eventFilter(QObject* watched, QEvent* event) {
  if (!button_.isNull() && EndsTheHold(watched, event)) {
    End();
    lost_();
  }
  // Every event goes on to its receiver as ever.
  return false;
}

bool HoldWatch::EndsTheHold(QObject* watched, QEvent* event) const {
  switch (event->type()) {
    case QEvent::WindowStateChange:
      return watched == &window_ && (window_.windowState() & Qt::WindowMinimized);
    case QEvent::Hide:
      return watched == &window_;
    case QEvent::WindowBlocked:
      // A modal window came up: the toolkit gives it the pointer, and the
      // release would never reach the button.
      return watched == &window_;
    case QEvent::Expose: {
      // Unmapped (minimised, hidden, another desktop, reparented,
      // destroyed): the window system has ended the pointer grab.
      QWindow* handle = window_.windowHandle();
      return handle != nullptr && watched == handle && !handle->isExposed();
    }
    case QEvent::Show: {
      // A popup takes the pointer from the button that holds it.
      auto* widget = qobject_cast<QWidget*>(watched);
      return widget != nullptr && widget->isWindow() && widget->windowType() == Qt::Popup;
    }
    case QEvent::MouseButtonRelease:
      // A release that the toolkit hands to another widget (one that took
      // the pointer, say) is the end of the press all the same.
      return watched->isWidgetType() && watched != button_.data();
    default:
      return false;
  }
}

}  // namespace kerrow::ui
