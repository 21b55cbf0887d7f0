#pragma once
// Keeps a window that asks for a fixed place wholly on the screen.
//
// The place, like the size, is given in device-independent pixels, so a
// desktop scale factor scales both; on a small screen at 125 % the panel's
// place would put its lower edge, with the move buttons and Stop, below the
// screen. The window keeps its place whenever it fits there, and otherwise
// moves just as far as needed to lie within the screen's available area
// (the screen less its task bars and panels), its frame included.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kerrow::ui {

// The client area's top-left corner for a window whose client area of
// `client` size asks for its corner at `wanted`, with `frame` around it, on
// a screen whose available area is `available`. A window larger than the
// area keeps its frame's top-left corner, with the title bar, in it.
QPoint FitOnScreen(QPoint wanted, QSize client, QMargins frame, QRect available);

// The same for the window of a second, third... panel on the display (`slot`
// 1, 2...; 0 is the first, FitOnScreen's place), so that it never opens
// exactly over the first: `slot` steps of `step` pixels down and right of the
// first's place, or up or left instead on an axis where that would leave
// the area, then fitted as FitOnScreen fits.
QPoint FitOnScreenInSlot(QPoint wanted, int slot, int step, QSize client, QMargins frame,
                         QRect available);

// Places the top-level `window` (its size fixed) with its client area at
// `wanted`, or as near as FitOnScreen allows on the screen that `wanted`
// falls on, and keeps it so when it is shown and once the window manager
// has put its frame around it. A window in `slot` above 0 keeps
// FitOnScreenInSlot's place instead, by steps of the height of its title
// bar (of the style's until the window manager's frame is known).
void KeepOnScreen(QWidget& window, QPoint wanted, int slot = 0);

}  // namespace kerrow::ui
