#pragma once
// Whether a text shows whole in a control, measured with the control's own
// font and the room its style leaves for text (frame, indicator, arrow).

#include <QString>

class QFontMetrics;

class QWidget;

namespace kerrow::ui {

// Labels, push buttons, option buttons, frames (their title), drop-down
// lists (an entry) and text boxes. False for any other kind of control.
bool TextFits(const QWidget& control, const QString& text);

// The same, as it would be in another font: `metrics` stands for the
// control's own. Lets a font be tried on the controls without giving it to
// them, which would make every control relayout and repaint.
bool TextFits(const QWidget& control, const QString& text, const QFontMetrics& metrics);

}  // namespace kerrow::ui
