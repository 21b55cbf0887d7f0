// The preset of the selected axis's position counter.
//
// Not built yet: the button is in place and its click reaches this handler,
// which does nothing.

#include "ui/kerrow_control.h"

namespace kerrow::ui {

void KerrowControl::btnSetPosition_Click() {}

}  // namespace kerrow::ui
