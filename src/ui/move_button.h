#pragma once
// A member of the move button group. It acts on the press and the release of
// any mouse button, the right one included, and reports the member's index;
// a click (or Space or Enter from the keyboard) does nothing of its own.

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

 private:
  std::int16_t index_;
};

}  // namespace kerrow::ui
