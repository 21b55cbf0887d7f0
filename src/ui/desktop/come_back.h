#pragma once
// Brings a minimised window straight back.
//
// The panel has no task-bar entry (it asks to be left out of the task bar),
// so a minimised panel could not be brought back: the program would look
// gone while it may be driving the stage, and a minimised preset dialog
// would leave the panel blocked with nothing to click. The windows ask for
// no minimise button, but some window managers offer one all the same
// (openbox by policy, KWin), so a minimise that happens is undone at once.

class QWidget;

namespace kerrow::ui {

// Call from the window's changeEvent on QEvent::WindowStateChange. When the
// window has become minimised, it is restored, raised and activated from
// the event loop's next pass (also when that pass runs inside the wait for
// the end of a motion, which goes on undisturbed).
void ComeBackIfMinimised(QWidget& window);

}  // namespace kerrow::ui
