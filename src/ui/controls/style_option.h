#pragma once
// An option button of the move style group. Like the pick lists it can be
// frozen while a held jog runs: a click on it, the Space key, the arrow keys
// that move through the group and an accessibility action then leave the
// selection as it is. (The window puts back a selection the program makes
// meanwhile.)

#include <QRadioButton>

namespace kerrow::ui {

class StyleOption : public QRadioButton {
  Q_OBJECT

 public:
  using QRadioButton::QRadioButton;

  void Freeze() {
    frozen_ = true;
    wasChecked_ = isChecked();
  }
  void Thaw() { frozen_ = false; }
  bool frozen() const { return frozen_; }
  // Selected when it was frozen.
  bool wasChecked() const { return wasChecked_; }

 protected:
  // Every way of working the button ends here (QAbstractButton::click).
  void nextCheckState() override {
    if (!frozen_) QRadioButton::nextCheckState();
  }

 private:
  bool frozen_ = false;
  bool wasChecked_ = false;
};

}  // namespace kerrow::ui
