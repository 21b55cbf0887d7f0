#pragma once
// The three move styles, as the option buttons optMoveStyle(0) to (2) index
// them, and what the window shows in each.

#include "ui/controls/control_colours.h"

namespace kerrow::ui {

// What a move style shows, in the order in which its selection sets it.
struct MoveStyleLook {
  const char* plusCaption;   // btnMove(0)
  const char* minusCaption;  // btnMove(1)
  bool stepEnabled;
  SystemColour stepColour;
  bool originEnabled;
  SystemColour originColour;
};

inline constexpr MoveStyleLook kMoveStyleLooks[] = {
    // 0: continuous move
    {"移動（＋）＞", "＜（－）移動", false, SystemColour::ButtonFace, false,
     SystemColour::ButtonFace},
    // 1: step move
    {"移動（＋）＞", "＜（－）移動", true, SystemColour::WindowBackground, false,
     SystemColour::ButtonFace},
    // 2: origin return
    {"原点復帰開始", "原点復帰開始", false, SystemColour::ButtonFace, true,
     SystemColour::WindowBackground},
};

}  // namespace kerrow::ui
