#include "ui/controls/refresh_timer.h"

namespace kerrow::ui {

RefreshTimer::RefreshTimer(QObject* parent) : QObject(parent) {
  // Owned as a child as well, so that it can be found from the timer.
  clock_.setParent(this);
  clock_.setObjectName(QStringLiteral("clock"));
  connect(&clock_, &QTimer::timeout, this, &RefreshTimer::Timer);
}

void RefreshTimer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  apply();
}

void RefreshTimer::setInterval(int milliseconds) {
  interval_ = milliseconds;
  apply();
}

void RefreshTimer::apply() {
  if (enabled_ && interval_ > 0) {
    clock_.start(interval_);
  } else {
    clock_.stop();
  }
}

}  // namespace kerrow::ui
