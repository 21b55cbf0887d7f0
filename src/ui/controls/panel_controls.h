#pragma once
// ui/controls/: the main window's controls and their looks. The control
// table says what each control is and where it sits; from it this folder
// builds the controls, with the window's own kinds of control (the pick-only
// list, the move button, the refresh timer), what each move style shows, the
// system colours, the font at which every text fits, and the fixed texts of
// the status box. It builds on the desktop's twips and places (ui/desktop/)
// and on the link's and the protocol's readings, never on the window.
//
// The main window's controls, built from the control table.
//
// Every control of the table is made in the window, named, placed and given
// its caption; the lists get their entries, the boxes and lists their
// colours, each text box and list the caption of its label as its name for a
// screen reader; the font is the largest size of the panel's font at which
// every text the window can show fits whole; the focus order is the table's.
// The frames and labels stay the window's children and are not handed back:
// nothing reads them again.
//
// Controls carry their names as object names, the members of a group as
// name_index ("btnMove_0", "optMoveStyle_2"). A screen reader reads what the
// operator sees: a captioned control by its caption, a text box or list by
// the caption of the label (or option button) beside it; no identifier is
// read aloud.

class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kerrow::ui {

class MoveButton;
class PickList;
class StyleOption;
class RefreshTimer;

// The controls that the window's handlers and operations read and write.
struct PanelControls {
  PickList* cmbBoardNumber = nullptr;
  PickList* cmbAddress = nullptr;
  PickList* cmbAxis = nullptr;
  QLineEdit* txtLSpeed = nullptr;
  QLineEdit* txtRate = nullptr;
  QLineEdit* txtSpeed = nullptr;
  StyleOption* optMoveStyle[3] = {nullptr, nullptr, nullptr};
  QLineEdit* txtStep = nullptr;
  PickList* cmbOrg = nullptr;
  QPushButton* btnClose = nullptr;
  QLineEdit* txtPosition = nullptr;
  QPushButton* btnSetPosition = nullptr;
  QLineEdit* txtStatus = nullptr;
  MoveButton* btnMove[2] = {nullptr, nullptr};
  QPushButton* btnStop = nullptr;
  // The refresh timer, which has no presence on the screen.
  RefreshTimer* Timer1 = nullptr;
};

// Builds every control of the table into `window`, whose client area is
// already fixed, and gives the window its font. The keyboard focus is on
// the first control of the focus order afterwards.
PanelControls BuildPanelControls(QWidget& window);

}  // namespace kerrow::ui
