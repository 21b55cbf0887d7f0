// The check of a typed number, made before the number goes into a command
// line (the speeds, the step amount) or into the position preset.

#include <QLineEdit>
#include <QLocale>
#include <string>

#include "ui/number_check/number_text_rules.h"
#include "ui/window/kerrow_control.h"

namespace kerrow::ui {

namespace {

std::string Utf8Of(const QString& text) { return text.toUtf8().toStdString(); }

// The notation of the user's locale, read anew at every check: the default
// locale of the program, which is the user's unless the program set another.
NumberFormat UserNumberFormat() {
  const QLocale locale;
  NumberFormat format;
  format.decimalSeparator = Utf8Of(locale.decimalPoint());
  if (!(locale.numberOptions() & QLocale::RejectGroupSeparator)) {
    format.groupSeparator = Utf8Of(locale.groupSeparator());
  }
  format.negativeSign = Utf8Of(locale.negativeSign());
  format.positiveSign = Utf8Of(locale.positiveSign());
  format.exponent = Utf8Of(locale.exponential());
  return format;
}

}  // namespace

bool KerrowControl::NumberCheck(QLineEdit& ctlText, std::int32_t lLow, std::int32_t lHigh) {
  const QString sText = ctlText.text();
  if (CheckNumberText(Utf8Of(sText), lLow, lHigh, UserNumberFormat()).Passed()) return true;

  // The step amount box is disabled in origin-return style and is checked
  // all the same: it cannot take the focus then, so the focus stays where it
  // is, and the text is still selected for when the box is enabled again.
  if (ctlText.isEnabled()) ctlText.setFocus(Qt::OtherFocusReason);
  ctlText.setSelection(0, static_cast<int>(sText.length()));
  return false;
}

}  // namespace kerrow::ui
