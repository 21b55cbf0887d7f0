#pragma once
// A drop-down list from which the operator picks one entry and cannot type.
// Every entry carries an integer; nothing is selected (index -1) until the
// operator or the program picks an entry.
//
// A list can be frozen while a held jog runs: its selection then cannot
// change, and no selection event comes, however a change is tried (the
// wheel, the keys, the popup, an accessibility action, the program).

#include <QComboBox>
#include <QString>

class QEvent;
class QKeyEvent;
class QShowEvent;
class QWheelEvent;

namespace kerrow::ui {

class PickList : public QComboBox {
  Q_OBJECT

 public:
  explicit PickList(QWidget* parent = nullptr);

  // Appends an entry; the selection stays as it was (none for a new list).
  void addEntry(const QString& text, int integer);

  // The integer of the selected entry, `whenNone` while nothing is selected.
  int selectedInteger(int whenNone) const;

  // Holds the selection where it is until Thaw().
  void Freeze();
  void Thaw();
  bool frozen() const { return frozen_; }

  void showPopup() override;

 signals:
  // The selection changed, picked by the operator or set by the program.
  void Click();
  // The operator opened the list and picked the entry that was selected
  // already: no change, so no Click, but a choice made again.
  void Repicked();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SelectionChanged();

  bool shown_ = false;
  // The selected index when the operator opened the list, -2 once that
  // opening has ended in a pick or a change.
  int indexWhenOpened_ = -2;
  bool frozen_ = false;
  int frozenIndex_ = -1;
};

}  // namespace kerrow::ui
