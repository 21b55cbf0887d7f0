#pragma once
// A member of the move button group. It acts on the press and the release of
// any mouse button, the right one included, and reports the member's index;
// a click does nothing of its own, and the keyboard (Space, Enter, Return, a
// shortcut) does not even push the button down.
//
// The release reaches the pressed button also when the pointer has left it:
// the toolkit keeps the mouse with the widget that took the press until the
// last button is up.
//
// One press at a time: only the first mouse button that goes down on it
// makes a press, and only that button's release its release. Another
// button pressed and let go meanwhile does nothing at all (it would
// otherwise start the move again, or end it twice).

#include <QPushButton>
#include <cstdint>

namespace kerrow::ui {

class MoveButton : public QPushButton {
  Q_OBJECT

 public:
  MoveButton(std::int16_t index, QWidget* parent = nullptr);

  std::int16_t index() const { return index_; }

 signals:
  void mouseDown(std::int16_t index);
  void mouseUp(std::int16_t index);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::int16_t index_;
  // The mouse button of the press under way; NoButton when none is.
  Qt::MouseButton pressedWith_ = Qt::NoButton;
};

}  // namespace kerrow::ui
