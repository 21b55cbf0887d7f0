#pragma once
// dlgSetPosition: the small modal dialog in which the operator types the
// value to which the selected axis's position counter is preset.
//
// It lives for one click of the main window's preset button: created, shown
// modally, read and destroyed in that click, so every opening shows "0".
// Its OK button checks the typed value with the main window's NumberCheck;
// only a value that passes sets `OK` and closes the dialog.

#include <QDialog>
#include <cstdint>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace kerrow::ui {

class KerrowControl;

class dlgSetPosition : public QDialog {
  Q_OBJECT

 public:
  // Lowest and highest value the dialog accepts.
  static constexpr std::int32_t kLowest = -9999999;
  static constexpr std::int32_t kHighest = 9999999;
  // The client area and its place on the screen, in twips.
  static constexpr int kLeftTwips = 7830;
  static constexpr int kTopTwips = 9240;
  static constexpr int kWidthTwips = 2910;
  static constexpr int kHeightTwips = 1215;

  // The dialog has no owner window; `mainWindow` checks the typed value and
  // shows the message for a refused one.
  explicit dlgSetPosition(KerrowControl& mainWindow);

  // True once OK was clicked on a value that passed the check.
  bool OK = false;

  QLineEdit* txtNewPosition = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A minimised dialog comes back at once: the panel is blocked under it.
  void changeEvent(QEvent* event) override;

 private:
  void Form_Load();
  void OKButton_Click();
  void CancelButton_Click();

  KerrowControl& mainWindow_;
};

}  // namespace kerrow::ui
