#include "ui/controls/move_button.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kerrow::ui {

namespace {

// Keys with which a push button can be worked from the keyboard.
bool IsActivationKey(int key) {
  return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Enter ||
         key == Qt::Key_Return;
}

}  // namespace

MoveButton::MoveButton(std::int16_t index, QWidget* parent) : QPushButton(parent), index_(index) {}

void MoveButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // A second button while the first is held. (Had the first one's release
  // gone elsewhere, this press would be the only button down, and a new
  // press.)
  if (pressedWith_ != Qt::NoButton && (event->buttons() & ~event->button()) != Qt::NoButton) {
    return;
  }
  pressedWith_ = event->button();
  // The toolkit's own handling first, so the button looks pressed while the
  // press is handled; it ignores buttons other than the left one.
  QPushButton::mousePressEvent(event);
  event->accept();
  emit mouseDown(index_);
}

void MoveButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != pressedWith_) return;
  pressedWith_ = Qt::NoButton;
  // Up again before the release is handled: a step move keeps the handler
  // busy until the motion has ended.
  QPushButton::mouseReleaseEvent(event);
  event->accept();
  emit mouseUp(index_);
}

}  // namespace kerrow::ui

namespace kerrow::ui {

void MoveButton::keyPressEvent(QKeyEvent* event) {
  // A move made from the keyboard could not be stopped by letting go of the
  // mouse; the buttons work with the mouse only.
  if (IsActivationKey(event->key())) {
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void MoveButton::keyReleaseEvent(QKeyEvent* event) {
  if (IsActivationKey(event->key())) {
    event->accept();
    return;
  }
  QPushButton::keyReleaseEvent(event);
}

bool MoveButton::event(QEvent* event) {
  // A mnemonic or shortcut would click the button.
  if (event->type() == QEvent::Shortcut) {
    event->accept();
    return true;
  }
  return QPushButton::event(event);
}

}  // namespace kerrow::ui
