#pragma once
// While a jog is held, watches the whole program for what ends the hold
// without the button's release: the window minimised, hidden or no longer on
// the screen (unmapped, moved to another desktop, reparented by a window
// manager that restarts, destroyed: the window system then ends the press's
// pointer grab, and the release goes to another window or nowhere), a modal
// window or a popup taking the pointer, or the release delivered to another
// widget. Watching costs nothing while no jog is held.

#include <QObject>
#include <QPointer>
#include <functional>

class QEvent;
class QWidget;

namespace kerrow::ui {

class HoldWatch : public QObject {
 public:
  // `lost` runs, once per hold, when the hold ends without its release.
  HoldWatch(QWidget& window, std::function<void()> lost);
  ~HoldWatch() override;

  HoldWatch(const HoldWatch&) = delete;
  HoldWatch& operator=(const HoldWatch&) = delete;

  // The hold of a press on `button` begins; it is watched until End().
  void Begin(QWidget& button);
  void End();
  bool Watching() const { return !button_.isNull(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool EndsTheHold(QObject* watched, QEvent* event) const;

  QWidget& window_;
  std::function<void()> lost_;
  QPointer<QWidget> button_;
};

}  // namespace kerrow::ui
