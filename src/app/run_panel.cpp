#include "app/run_panel.h"

#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "app/display_session.h"
#include "link/panel_hooks.h"
#include "ui/kerrow_control.h"

namespace kerrow::app {

int RunPanel(int argc, char* argv[], const DriverFactory& makeDriver) {
  const DisplaySession display =
      ChooseDisplaySession(ProcessEnvironment, std::vector<std::string>(argv, argv + argc));
  if (!display.refusal.empty()) {
    std::cerr << display.refusal << '\n';
    return 1;
  }
  if (!display.platform.empty()) qputenv("QT_QPA_PLATFORM", display.platform.c_str());
  QApplication application(argc, argv);
  const std::unique_ptr<link::GpibDriver> driver = makeDriver();
  link::SystemSleeper sleeper;
  ui::KerrowControl window(*driver, sleeper);
  window.show();
  return QApplication::exec();
}

}  // namespace kerrow::app
