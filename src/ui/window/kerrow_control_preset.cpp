// The preset of the selected axis's position counter through dlgSetPosition.

#include <QLineEdit>
#include <memory>
#include <optional>

#include "protocol/numbers.h"
#include "ui/preset/set_position_dialog.h"
#include "ui/window/kerrow_control.h"

namespace kerrow::ui {

void KerrowControl::btnSetPosition_Click() {
  if (hDevice() == 0) return;

  // A new dialog for this click alone, destroyed before the click returns,
  // so that the next one opens with "0" again.
  const auto dialog = std::make_unique<dlgSetPosition>(
      [this](QLineEdit& ctlText, std::int32_t lLow, std::int32_t lHigh) {
        return NumberCheck(ctlText, lLow, lHigh);
      },
      [this](const QString& text) { ShowMessage(text); }, *this);
  const std::optional<QString> typed = dialog->ShowModal();
  if (!typed) return;

  // A value that passed the check lies within +-9999999, so it always
  // rounds into 32 bits; anything else presets nothing.
  const std::optional<std::int32_t> lPosition =
      protocol::RoundToInt32(protocol::LeadingNumber(typed->toStdString()));
  if (!lPosition) return;
  axisLink_.SetPosition(AxisName(), *lPosition);
  Refresh();
}

}  // namespace kerrow::ui
