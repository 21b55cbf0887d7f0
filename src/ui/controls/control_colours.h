#pragma once
// The two system colours the window uses by role, and the background colour
// of its text boxes and drop-down lists.
//
// Button face is the palette's Button colour, window background its Base
// colour (the background of text fields), both taken from the
// application's palette. A control's background colour is its own Base
// colour, kept in every colour group so that a disabled box keeps it too.

#include <QColor>

class QWidget;

namespace kerrow::ui {

enum class SystemColour { ButtonFace, WindowBackground };

QColor SystemColourValue(SystemColour colour);

void SetBackColour(QWidget& control, SystemColour colour);
QColor BackColour(const QWidget& control);

}  // namespace kerrow::ui
