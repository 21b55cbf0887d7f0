#pragma once
// How the program shows its messages (a rejected number): a modal message
// box with one text, an OK button only and the program's title. The window
// shows every message through one replaceable shower, so that tests can see
// the messages without a modal box holding them up.

#include <QString>
#include <functional>

namespace kerrow::ui {

// Shows `text` and returns once the operator has answered.
using MessageShower = std::function<void(const QString& text)>;

// The real message box: application-modal, with no owner window, no icon,
// plain text and the one button OK.
void ShowMessageBox(const QString& title, const QString& text);

}  // namespace kerrow::ui
