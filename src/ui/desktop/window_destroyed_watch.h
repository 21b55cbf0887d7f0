#pragma once
// Tells when another program destroys the panel's window (on X11 any client
// may: `xdotool windowclose`, a window manager's "destroy"). The toolkit does
// not notice, and the program would live on with no window at all, the axis
// still in its hands. Where the window system has no such thing, it never
// tells.

#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

namespace kerrow::ui {

class WindowDestroyedWatch : public QAbstractNativeEventFilter {
 public:
  // `destroyed` runs from the event loop, after the event that told it.
  WindowDestroyedWatch(QWidget& window, std::function<void()> destroyed);
  ~WindowDestroyedWatch() override;

  WindowDestroyedWatch(const WindowDestroyedWatch&) = delete;
  WindowDestroyedWatch& operator=(const WindowDestroyedWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QWidget& window_;
  std::function<void()> destroyed_;
};

}  // namespace kerrow::ui
