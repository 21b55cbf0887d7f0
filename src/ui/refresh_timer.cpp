/*
 * Passes a QTimer's timeouts on as Timer, with the clock running only while enabled and the
 * interval is above zero.
 */
#include "ui/refresh_timer.h"

namespace kerrow::ui {

RefreshTimer::RefreshTimer(QObject* parent) : QObject(parent) {
  connect(&clock_, &QTimer::timeout, this, &RefreshTimer::Timer);
}

void RefreshTimer::setEnabled(bool enabled) {
  // Without this, enabling twice would restart the period under way.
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
    // Restarts a running clock, so even an unchanged interval begins a full new period.
    clock_.start(interval_);
  } else {
    clock_.stop();
  }
}

}  // namespace kerrow::ui
