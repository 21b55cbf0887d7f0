#pragma once
// Where every control of the main window sits, as data: kind, frame,
// caption, place and size in twips, and its place in the focus order.
//
// Places and sizes are kept in twips (ui/desktop/twips.h), the unit the
// panel was laid out in.

#include <vector>

#include "ui/desktop/twips.h"

namespace kerrow::ui {

// The window.
inline constexpr const char* kWindowTitle = "Kerrowｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ";
inline constexpr int kClientWidthTwips = 6750;
inline constexpr int kClientHeightTwips = 5145;
// Top-left corner of the client area on the screen when first shown.
inline constexpr int kClientLeftTwips = 4740;
inline constexpr int kClientTopTwips = 4545;

enum class ControlKind {
  Frame,
  Label,
  TextBox,
  DropDownList,
  OptionButton,
  PushButton,
  // A member of the move button group: a push button that acts on the press
  // and the release of the mouse, its caption set by the move style.
  MoveButton,
};

enum class TextAlign { Left, Right, Centre };

struct ControlPlace {
  const char* name;  // "btnMove" for the members of a group, with `index`
  int index;         // member of an indexed group, -1 for a lone control
  ControlKind kind;
  const char* frame;    // the frame that holds it, nullptr for the window
  const char* caption;  // caption of frames, labels, buttons; nullptr if none
  // Relative to the frame's top-left corner, or to the client area's.
  int left, top, width, height;
  int tab;  // place in the keyboard focus order
  TextAlign align;
  bool readOnly;
};

// Every control, in the order in which the window creates them (a frame
// before what it holds).
const std::vector<ControlPlace>& ControlTable();

// The entry of a control; nullptr when there is none of that name.
const ControlPlace* FindControlPlace(const char* name, int index = -1);

// The captioned control beside a text box or drop-down list that tells the
// operator what it holds: a label, or for the step amount and the origin
// mode the option button of their move style. A screen reader names the box
// by that caption.
struct ControlLabel {
  const char* control;
  const char* label;
  int labelIndex;  // member of an indexed group, -1 for a lone control
};

// Every text box and drop-down list of the main window, with its label.
const std::vector<ControlLabel>& ControlLabels();

}  // namespace kerrow::ui
