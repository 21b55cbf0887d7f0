#pragma once
// ui/desktop/: how the panel's windows behave on the desktop, whatever the
// window manager, scale or session: placed in twips, out of the task bar yet
// reachable, straight back when minimised, wholly on a screen, with a title
// bar of their own on Wayland, noticed when another program destroys them,
// and the message box shown the same way. It builds on the toolkit alone
// (and the X C binding where there is one) and knows nothing of the
// controller.
//
// What the panel's two windows (the main window and the preset dialog) have
// in common: a fixed dialog border out of the task bar, places given in
// twips, and a modal show with no owner window.

#include <QWidget>
#include <Qt>

class QDialog;

namespace kerrow::ui {

// A tool window stays out of the task bar; with these hints its title bar
// has a close box and no minimise or maximise button, and it cannot be
// resized.
inline constexpr Qt::WindowFlags kToolWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint;

// Places a control (or a window's client area) at a place given in twips.
void SetTwipsGeometry(QWidget& widget, int left, int top, int width, int height);

// A top-level window of kToolWindowFlags with its client area fixed at a
// place given in twips, or as near to it as keeps the window wholly on the
// screen; a window in `slot` above 0 (the second panel on the display...)
// that many title bars away from it (FitOnScreenInSlot).
void FixClientArea(QWidget& window, int left, int top, int width, int height, int slot = 0);

// Shows a dialog modally with no owner window and hands the activation back
// to the window that had it: without an owner the window system need not,
// and the keyboard would reach nothing.
void ExecWithoutOwner(QDialog& dialog);

}  // namespace kerrow::ui
