#include "ui/desktop/window_destroyed_watch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <utility>

// Built with the X C binding, by a toolkit that has its X11 platform.
#if defined(KERROW_HAVE_XCB)
#include <QGuiApplication>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define KERROW_X11_DESTROY_NOTIFY 1
#endif
#endif

namespace kerrow::ui {

WindowDestroyedWatch::WindowDestroyedWatch(QWidget& window, std::function<void()> destroyed)
    : window_(window), destroyed_(std::move(destroyed)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowDestroyedWatch::~WindowDestroyedWatch() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeNativeEventFilter(this);
  }
}

bool WindowDestroyedWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                             qintptr* result) {
  Q_UNUSED(result);
#if defined(KERROW_X11_DESTROY_NOTIFY)
  if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
  const WId id = window_.internalWinId();
  if (id == 0 || destroyed->window != static_cast<xcb_window_t>(id)) return false;
  // Not from inside the toolkit's own event handling: from the loop, once
  // this event is through.
  QMetaObject::invokeMethod(
      &window_, [this] { destroyed_(); }, Qt::QueuedConnection);
#else
  Q_UNUSED(eventType);
  Q_UNUSED(message);
#endif
  // The toolkit sees the event as ever.
  return false;
}

}  // namespace kerrow::ui
