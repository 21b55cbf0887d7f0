#pragma once
// Which of this user's panels on one display a window is: the first takes
// slot 0, a second panel started while the first runs slot 1, and so on, so
// that each window opens a title bar away from the others instead of
// exactly over them (FitOnScreenInSlot). A slot is an operating system lock
// of the user's own session, named after the display, held for as long as
// the window lives: a panel that ends, however it ends, frees its slot for
// the next.

#include <string>

#include "link/lock/process_lock.h"

namespace kerrow::ui {

// How many panels' windows are told apart; further ones share the last.
inline constexpr int kWindowSlots = 8;

class WindowSlot {
 public:
  WindowSlot() = default;

  // The first free slot on `display` (a name of letters, digits, ".", "-"
  // and "_"); slot 0, held by nobody, for an empty display or when no slot
  // can be had.
  static WindowSlot Take(const std::string& display);

  int index() const { return index_; }

 private:
  link::ProcessLock lock_;
  int index_ = 0;
};

// The display this program's windows go to, as a name for Take: the X
// server's on X11, the session's on Windows (whose Local\ name space is the
// session's own); empty where the program places no window itself (Wayland,
// where the compositor does) or where no other program's window can meet it
// (the offscreen platform of the tests).
std::string ThisDisplay();

}  // namespace kerrow::ui
