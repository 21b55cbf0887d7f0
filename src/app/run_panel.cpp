#include "app/run_panel.h"

#include <QApplication>
#include <iostream>

#include "link/panel_hooks.h"
#include "ui/kerrow_control.h"

namespace kerrow::app {

int RunPanel(int argc, char* argv[], const ProgramDescription& program,
             const DriverFactory& makeDriver) {
  // Before the toolkit: --help and --version need no display.
  if (const std::optional<int> status =
          AnswerCommandLine(program, argc, argv, std::cout, std::cerr)) {
    return *status;
  }
  QApplication application(argc, argv);
  const std::unique_ptr<link::GpibDriver> driver = makeDriver();
  link::SystemSleeper sleeper;
  ui::KerrowControl window(*driver, sleeper);
  window.show();
  return QApplication::exec();
}

}  // namespace kerrow::app
