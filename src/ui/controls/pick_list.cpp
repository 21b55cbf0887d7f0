#include "ui/controls/pick_list.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVariant>
#include <QWheelEvent>

namespace kerrow::ui {

PickList::PickList(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  // The selection event must also come when the program sets the selected
  // index, not only when the operator picks an entry: start-up relies on it.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) { SelectionChanged(); });
}

void PickList::addEntry(const QString& text, int integer) {
  // The toolkit selects the first entry of an empty list by itself; that is
  // no choice of anyone's and must raise no selection event.
  const QSignalBlocker quiet(this);
  const int before = currentIndex();
  addItem(text, QVariant(integer));
  setCurrentIndex(before);
}

int PickList::selectedInteger(int whenNone) const {
  if (currentIndex() < 0) return whenNone;
  bool ok = false;
  const int value = currentData().toInt(&ok);
  return ok ? value : whenNone;
}

void PickList::Freeze() {
  frozen_ = true;
  frozenIndex_ = currentIndex();
}

void PickList::Thaw() { frozen_ = false; }

void PickList::SelectionChanged() {
  if (!frozen_) {
    emit Click();
    return;
  }
  // Whatever got past the refusals below (the program setting the index):
  // put back at once, without a selection event, before anything can act
  // on it.
  if (currentIndex() != frozenIndex_) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(frozenIndex_);
  }
}

// While frozen, the ways the operator changes a selection do nothing: the
// change is refused before it is made, so nothing reads a selection that is
// then taken back.

void PickList::showPopup() {
  if (frozen_) return;
  QComboBox::showPopup();
}

void PickList::wheelEvent(QWheelEvent* event) {
  if (frozen_) {
    event->accept();
    return;
  }
  QComboBox::wheelEvent(event);
}

void PickList::keyPressEvent(QKeyEvent* event) {
  // Tab and Backtab never come here: the focus still moves on.
  if (frozen_) {
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

}  // namespace kerrow::ui
