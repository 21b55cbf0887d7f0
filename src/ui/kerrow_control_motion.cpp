// The press and release of the move buttons.
//
// Not built yet: the buttons already report every press and release (any
// mouse button) with the member's index, and nothing is done with them, so
// the window moves nothing.

#include "ui/kerrow_control.h"

namespace kerrow::ui {

void KerrowControl::btnMove_MouseDown(std::int16_t /*index*/) {}

void KerrowControl::btnMove_MouseUp(std::int16_t /*index*/) {}

}  // namespace kerrow::ui
