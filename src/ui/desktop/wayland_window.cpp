#include "ui/desktop/wayland_window.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

namespace kerrow::ui {

namespace {

constexpr int kBarHeight = 26;
constexpr int kCloseBoxSize = 22;

// The bar itself: a press on it (not on the close box) moves the window,
// the compositor following the pointer.
class TitleBar : public QWidget {
 public:
  explicit TitleBar(QWidget& window) : QWidget(&window) {
    setObjectName(QStringLiteral("titleBar"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Active, QPalette::Mid));
    setPalette(colours);
    setGeometry(0, 0, window.width(), kBarHeight);

    // The title, whole: the bar has no other buttons to make room for.
    auto* title = new QLabel(window.windowTitle(), this);
    title->setObjectName(QStringLiteral("titleBarTitle"));
    title->setGeometry(6, 0, window.width() - kCloseBoxSize - 12, kBarHeight);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* close = new QPushButton(QString::fromUtf8("×"), this);
    close->setObjectName(QStringLiteral("titleBarClose"));
    close->setAccessibleName(QString::fromUtf8("閉じる"));
    close->setFlat(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setGeometry(window.width() - kCloseBoxSize - 2, (kBarHeight - kCloseBoxSize) / 2,
                       kCloseBoxSize, kCloseBoxSize);
    // The same way as the close box of any title bar: the window's closing
    // check decides.
    QObject::connect(close, &QPushButton::clicked, &window, [&window] { window.close(); });
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QWindow* handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle != nullptr) handle->startSystemMove();
    event->accept();
  }
};

}  // namespace

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void GiveOwnTitleBar(QWidget& window) {
  // The controls first, so that the bar, made last, comes last among them.
  for (QWidget* control : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!control->isWindow()) control->move(control->x(), control->y() + kBarHeight);
  }
  // The title-bar hints would keep the toolkit's decoration: the window's
  // type alone, without a frame.
  window.setWindowFlags((window.windowFlags() & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
  window.setFixedSize(window.width(), window.height() + kBarHeight);
  new TitleBar(window);
}

void OpenOver(QWidget& dialog, const QWidget& owner) {
  if (!OnWayland() || dialog.windowHandle() == nullptr) return;
  dialog.windowHandle()->setTransientParent(owner.windowHandle());
}

}  // namespace kerrow::ui
