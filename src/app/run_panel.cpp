#include "app/run_panel.h"

#include <QApplication>

#include "link/panel_hooks.h"
#include "ui/kerrow_control.h"

namespace kerrow::app {

int RunPanel(int argc, char* argv[], const DriverFactory& makeDriver) {
  QApplication application(argc, argv);
  const std::unique_ptr<link::GpibDriver> driver = makeDriver();
  link::SystemSleeper sleeper;
  ui::KerrowControl window(*driver, sleeper);
  window.show();
  return QApplication::exec();
}

}  // namespace kerrow::app
