#pragma once
// What both programs do from their first line to their last: the toolkit,
// the driver, the main window, the event loop. They differ only in the
// driver the panel is given.

#include <functional>
#include <memory>

#include "link/gpib_driver.h"

namespace kerrow::app {

// Makes the driver the panel runs on; called once, after the toolkit has
// started and before the window is made.
using DriverFactory = std::function<std::unique_ptr<link::GpibDriver>()>;

// Runs the panel until its window has closed and returns the program's exit
// status.
int RunPanel(int argc, char* argv[], const DriverFactory& makeDriver);

}  // namespace kerrow::app
