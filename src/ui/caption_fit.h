#pragma once
// Whether a text shows whole in a control, measured with the control's own
// font and the room its style leaves for text (frame, indicator, arrow).

#include <QString>

class QWidget;

namespace kerrow::ui {

// Labels, push buttons, option buttons, frames (their title), drop-down
// lists (an entry) and text boxes. False for any other kind of control.
bool TextFits(const QWidget& control, const QString& text);

}  // namespace kerrow::ui
