#pragma once
// ui/preset/: the position preset dialog. It is shown the desktop's way
// (ui/desktop/) and is given, rather than knowing, the number check and the
// message function it uses, so it builds on nothing of the window.
//
// dlgSetPosition: the small modal dialog in which the operator types the
// value to which the selected axis's position counter is preset.
//
// It lives for one click of the main window's preset button: created, shown
// modally, read and destroyed in that click, so every opening shows "0".
// Its OK button checks the typed value with the number check it was given;
// only a value that passes closes the dialog with OK, and a refused one
// shows its message through the message function it was given.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "protocol/controller_model.h"
#include "ui/desktop/message_shower.h"

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace kerrow::ui {

class dlgSetPositionTestAccess;

// The check of a typed number, as the main window's NumberCheck makes it:
// true when the text of ctlText is one whole number from lLow to lHigh;
// otherwise false, with the box focused where it can be and its text
// selected.
using NumberChecker =
    std::function<bool(QLineEdit& ctlText, std::int32_t lLow, std::int32_t lHigh)>;

class dlgSetPosition : public QDialog {
  Q_OBJECT

 public:
  // Lowest and highest value the dialog accepts.
  static constexpr std::int32_t kLowest = protocol::kPresetRange.low;
  static constexpr std::int32_t kHighest = protocol::kPresetRange.high;
  // The client area and its place on the screen, in twips.
  static constexpr int kLeftTwips = 7830;
  static constexpr int kTopTwips = 9240;
  static constexpr int kWidthTwips = 2910;
  static constexpr int kHeightTwips = 1215;

  // `numberCheck` checks the typed value, `showMessage` shows the message
  // for a refused one. The dialog has no owner window: it takes the font of
  // `panel`, and on Wayland, where a window without one opens wherever the
  // compositor likes, it is made transient for `panel`.
  dlgSetPosition(NumberChecker numberCheck, MessageShower showMessage, const QWidget& panel);

  // Shows the dialog modally, with no owner window, and returns the typed
  // text when OK was clicked on a value that passed the check; nothing when
  // the dialog was cancelled or closed in any other way.
  std::optional<QString> ShowModal();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A minimised dialog comes back at once: the panel is blocked under it.
  void changeEvent(QEvent* event) override;

 private:
  void Form_Load();
  void OKButton_Click();
  void CancelButton_Click();

  // True once OK was clicked on a value that passed the check.
  bool OK = false;

  QLineEdit* txtNewPosition = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

  NumberChecker numberCheck_;
  MessageShower showMessage_;
  const QWidget& panel_;

  friend class dlgSetPositionTestAccess;
};

}  // namespace kerrow::ui
