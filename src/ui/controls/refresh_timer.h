#pragma once
// The window's periodic refresh timer. Its enabled flag and its interval are
// set apart, as the motion operations need: it ticks only while it is
// enabled and its interval is above 0, so a timer left enabled with interval
// 0 is silent until an interval is set again.

#include <QObject>
#include <QTimer>

namespace kerrow::ui {

class RefreshTimer : public QObject {
  Q_OBJECT

 public:
  explicit RefreshTimer(QObject* parent = nullptr);

  bool isEnabled() const { return enabled_; }
  // Enabling a timer that is already enabled does not restart its period.
  void setEnabled(bool enabled);

  int interval() const { return interval_; }
  // Milliseconds; 0 or less keeps it silent. A new interval starts a new
  // period.
  void setInterval(int milliseconds);

  bool isTicking() const { return clock_.isActive(); }

 signals:
  // One tick.
  void Timer();

 private:
  void apply();

  QTimer clock_;
  bool enabled_ = false;
  int interval_ = 0;
};

}  // namespace kerrow::ui
