#pragma once
// Whether a text shows whole in a control, measured with the control's own
// font and the room its style leaves for text (frame, indicator, arrow); and
// the choice of a window's font by that measure.

#include <QString>
#include <vector>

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

// A text that a control must show whole: a caption, an entry, a text that
// the program writes into it.
struct TextToFit {
  const QWidget* control;
  QString text;
};
using TextsToFit = std::vector<TextToFit>;

// Whether each text fits its control, in the controls' own fonts.
bool EveryTextFits(const TextsToFit& texts);

// Gives `window` the largest size of the panel's font at which every text
// fits its control (the window's controls take the window's font), or the
// smallest size when none does: that one cuts the least.
void ChooseFont(QWidget& window, const TextsToFit& texts);

}  // namespace kerrow::ui
