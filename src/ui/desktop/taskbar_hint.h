#pragma once
// Keeps a top-level window out of the task bar.
//
// The window flags do this on Windows (a tool window has no task-bar
// button). On X11 the flags make a utility window, which most task bars
// leave out, but only the window's _NET_WM_STATE_SKIP_TASKBAR state says so
// for certain, and the toolkit offers no flag for it; it is set here on the
// native window, before the window is mapped. Elsewhere this does nothing.

class QWidget;

namespace kerrow::ui {

// Call when the window is about to be shown (its native window exists and
// is not mapped yet).
void KeepOutOfTaskbar(QWidget& window);

}  // namespace kerrow::ui
