#pragma once
// The panel's windows on a Wayland display.
//
// There the toolkit draws each window's decoration itself, with minimise and
// maximise buttons whatever the window asks for, and a title cut short to
// make room for them; and a window without an owner opens wherever the
// compositor likes. On Wayland the panel's windows draw a title bar of their
// own instead (the whole title and a close box, nothing else; dragging it
// moves the window), and the preset dialog is made transient for the panel,
// which the compositor opens it over. Elsewhere nothing changes.

class QWidget;

namespace kerrow::ui {

// True when the program runs on a Wayland display.
bool OnWayland();

// Gives the top-level `window`, whose controls are in place, a title bar of
// its own above them: the window loses the toolkit's decoration, its
// controls move down by the bar's height and the window grows by as much.
// Call before the window is first shown.
void GiveOwnTitleBar(QWidget& window);

// Makes the dialog transient for `owner` (on Wayland only; elsewhere the
// dialog keeps no owner). Call when the dialog is about to be shown.
void OpenOver(QWidget& dialog, const QWidget& owner);

}  // namespace kerrow::ui
