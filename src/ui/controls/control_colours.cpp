#include "ui/controls/control_colours.h"

#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QWidget>

namespace kerrow::ui {

QColor SystemColourValue(SystemColour colour) {
  const QPalette system = QApplication::palette();
  return colour == SystemColour::ButtonFace ? system.color(QPalette::Active, QPalette::Button)
                                            : system.color(QPalette::Active, QPalette::Base);
}

void SetBackColour(QWidget& control, SystemColour colour) {
  const QColor value = SystemColourValue(colour);
  QPalette palette = control.palette();
  palette.setColor(QPalette::Base, value);
  // A list that cannot be typed into is drawn like a button by most styles,
  // from the Button colour; give it the same colour, or the change would not
  // show.
  if (qobject_cast<QComboBox*>(&control) != nullptr) palette.setColor(QPalette::Button, value);
  control.setPalette(palette);
}

QColor BackColour(const QWidget& control) { return control.palette().color(QPalette::Base); }

}  // namespace kerrow::ui
