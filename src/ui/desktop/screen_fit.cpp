#include "ui/desktop/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace kerrow::ui {

QPoint FitOnScreen(QPoint wanted, QSize client, QMargins frame, QRect available) {
  const int width = client.width() + frame.left() + frame.right();
  const int height = client.height() + frame.top() + frame.bottom();
  int left = wanted.x() - frame.left();
  int top = wanted.y() - frame.top();
  // The far edges first, then the near ones: a window too large for the
  // area keeps its top-left corner in it.
  left = std::min(left, available.x() + available.width() - width);
  top = std::min(top, available.y() + available.height() - height);
  left = std::max(left, available.x());
  top = std::max(top, available.y());
  return {left + frame.left(), top + frame.top()};
}

QPoint FitOnScreenInSlot(QPoint wanted, int slot, int step, QSize client, QMargins frame,
                         QRect available) {
  const QPoint first = FitOnScreen(wanted, client, frame, available);
  if (slot <= 0 || step <= 0) return first;
  const int shift = slot * step;
  const int width = client.width() + frame.left() + frame.right();
  const int height = client.height() + frame.top() + frame.bottom();
  const int right = available.x() + available.width();
  const int bottom = available.y() + available.height();
  int x = first.x() + shift;
  if (x - frame.left() + width > right) x = first.x() - shift;
  int y = first.y() + shift;
  if (y - frame.top() + height > bottom) y = first.y() - shift;
  return FitOnScreen(QPoint(x, y), client, frame, available);
}

namespace {

QRect AvailableAreaAt(QPoint point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// Fits the window when it is shown, and again once its frame is known: the
// window manager puts the frame around it only when it is mapped, keeping
// the client area where it is (so no move tells of it); the first paint, or
// the activation, comes after it.
class OnScreenKeeper : public QObject {
 public:
  OnScreenKeeper(QWidget& window, QPoint wanted, int slot)
      : QObject(&window), window_(window), wanted_(wanted), slot_(slot) {
    window.installEventFilter(this);
    Fit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    switch (event->type()) {
      case QEvent::Show:
        if (!event->spontaneous()) Fit();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Paint:
      case QEvent::WindowActivate:
        if (window_.isVisible() && FrameOf(window_) != fittedWith_) Fit();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  static QMargins FrameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
  }

  void Fit() {
    const QRect available = AvailableAreaAt(wanted_);
    if (available.isEmpty()) return;
    fittedWith_ = FrameOf(window_);
    const QPoint place =
        FitOnScreenInSlot(wanted_, slot_, Step(), window_.size(), fittedWith_, available);
    if (place != window_.geometry().topLeft()) window_.setGeometry(QRect(place, window_.size()));
  }

  // One title bar's height: the frame's top once the window manager has
  // framed the window, the style's title bar before.
  int Step() const {
    if (fittedWith_.top() > 0) return fittedWith_.top();
    return window_.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window_);
  }

  QWidget& window_;
  const QPoint wanted_;
  const int slot_;
  QMargins fittedWith_;
};

}  // namespace

void KeepOnScreen(QWidget& window, QPoint wanted, int slot) {
  window.setGeometry(QRect(wanted, window.size()));
  new OnScreenKeeper(window, wanted, slot);
}

}  // namespace kerrow::ui
