// The program's messages, all through one shower.

#include <utility>

#include "ui/kerrow_control.h"

namespace kerrow::ui {

void KerrowControl::ShowMessage(const QString& text) {
  if (messageShower_) {
    messageShower_(text);
  } else {
    ShowMessageBox(MessageTitle(), text);
  }
}

void KerrowControl::setMessageShower(MessageShower shower) { messageShower_ = std::move(shower); }

}  // namespace kerrow::ui
