#include "ui/move_button.h"

#include <QMouseEvent>

namespace kerrow::ui {

MoveButton::MoveButton(std::int16_t index, QWidget* parent) : QPushButton(parent), index_(index) {}

void MoveButton::mousePressEvent(QMouseEvent* event) {
  // The toolkit's own handling first, so the button looks pressed while the
  // press is handled; it ignores buttons other than the left one.
  QPushButton::mousePressEvent(event);
  event->accept();
  emit mouseDown(index_);
}

void MoveButton::mouseReleaseEvent(QMouseEvent* event) {
  // Up again before the release is handled: a step move keeps the handler
  // busy until the motion has ended.
  QPushButton::mouseReleaseEvent(event);
  event->accept();
  emit mouseUp(index_);
}

}  // namespace kerrow::ui
