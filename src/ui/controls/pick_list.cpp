#include "ui/controls/pick_list.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVariant>
#include <QWheelEvent>

namespace kerrow::ui {

PickList::PickList(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  // The selection event must also come when the program sets the selected
  // index, not only when the operator picks an entry: start-up relies on it.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
    indexWhenOpened_ = -2;
    SelectionChanged();
  });
  // A pick from the open list comes after the change it made, if any.
  connect(this, &QComboBox::activated, this, [this](int index) {
    const bool again = index == indexWhenOpened_;
    indexWhenOpened_ = -2;
    if (again) emit Repicked();
  });
}

void PickList::showPopup() {
  // Frozen: see below.
  if (frozen_) return;
  indexWhenOpened_ = currentIndex();
  QComboBox::showPopup();
}

void PickList::addEntry(const QString& text, int integer) {
  // The toolkit selects the first entry of an empty list by itself; that is
  // no choice of anyone's and must raise no selection event.
  const QSignalBlocker quiet(this);
  const int before = currentIndex();
  addItem(text, QVariant(integer));
  setCurrentIndex(before);
}

void PickList::changeEvent(QEvent* event) {
  // The toolkit answers a change of font by building the list's pop-up (its
  // view, delegate and selection model) to give it the font, and the
  // window's font is chosen after its lists are made: four pop-ups built
  // at every start that the operator may never open. Until the list is
  // first shown it waits: the pop-up built when it first opens takes the
  // list's font from the list, and the toolkit makes the list's size hint
  // anew at its first show.
  if (event->type() == QEvent::FontChange && !shown_ &&
      findChild<QAbstractItemView*>() == nullptr) {
    QWidget::changeEvent(event);
    return;
  }
  QComboBox::changeEvent(event);
}

void PickList::showEvent(QShowEvent* event) {
  shown_ = true;
  QComboBox::showEvent(event);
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
