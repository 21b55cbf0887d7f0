#pragma once
// The program's last words when it ends through exit() while its window
// still stands: the toolkit does so at once when it loses its display (the X
// server gone, a remote session dropped), and no event of the window runs
// then. While a guard is armed, its words run at exit, once.
//
// Arm it after the driver has been loaded: exit-time work runs in the
// reverse order of its registration, so the words then come before the
// driver library's own clean-up.

#include <functional>

namespace kerrow::app {

class ExitGuard {
 public:
  explicit ExitGuard(std::function<void()> lastWords);
  // Disarms: the program ends its own way from here.
  ~ExitGuard();

  ExitGuard(const ExitGuard&) = delete;
  ExitGuard& operator=(const ExitGuard&) = delete;

  // The words now, for an end that skips the exit-time hooks (the toolkit
  // ends the process with _exit when it loses a Wayland compositor); once
  // said they are not said again at exit. Nothing while no guard is armed.
  // On the thread that runs the window.
  static void SayNow();
};

}  // namespace kerrow::app
