#pragma once
// What both programs do from their first line to their last: the toolkit,
// the driver, the main window, the event loop. They differ only in the
// driver the panel is given.

#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "guardian/launch.h"
#include "link/gpib_driver.h"

namespace kerrow::app {

// The driver the panel runs on, and what the window says once it is first
// on screen (UTF-8; nothing when empty): the advice when no driver library
// could be loaded.
struct PanelDriver {
  std::unique_ptr<link::GpibDriver> driver;
  std::string startupMessage;
};

// Makes the driver the panel runs on; called once, after the toolkit has
// started and before the window is made.
using DriverFactory = std::function<PanelDriver()>;

// Answers the command line (`program` tells what --help and --version say),
// then runs the panel until its window has closed, with its guardian, which
// reaches the panel's controller as `guardianReach` says; returns the
// program's exit status.
int RunPanel(int argc, char* argv[], const ProgramDescription& program,
             const DriverFactory& makeDriver, guardian::Reach guardianReach);

}  // namespace kerrow::app
