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
};

}  // namespace kerrow::app
