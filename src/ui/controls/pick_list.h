#pragma once
// A drop-down list from which the operator picks one entry and cannot type.
// Every entry carries an integer; nothing is selected (index -1) until the
// operator or the program picks an entry.

#include <QComboBox>
#include <QString>

class QEvent;
class QShowEvent;

namespace kerrow::ui {

class PickList : public QComboBox {
  Q_OBJECT

 public:
  explicit PickList(QWidget* parent = nullptr);

  // Appends an entry; the selection stays as it was (none for a new list).
  void addEntry(const QString& text, int integer);

  // The integer of the selected entry, `whenNone` while nothing is selected.
  int selectedInteger(int whenNone) const;

 signals:
  // The selection changed, picked by the operator or set by the program.
  void Click();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool shown_ = false;
};

}  // namespace kerrow::ui
