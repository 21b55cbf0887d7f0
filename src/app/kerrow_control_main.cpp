// kerrow-control: the panel on the system's NI-488.2 compatible GPIB driver.
// It takes no command line of its own (the toolkit's options are the
// toolkit's).

#include <QApplication>
#include <iostream>
#include <memory>

#include "link/gpib_driver.h"
#include "link/panel_hooks.h"
#include "link/system/system_driver.h"
#include "ui/kerrow_control.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // Always a driver: without a usable library every call fails, and the
  // window says so in its status box.
  const std::unique_ptr<kerrow::link::GpibDriver> driver =
      kerrow::link::LoadSystemDriver(std::cerr);
  kerrow::link::SystemSleeper sleeper;
  kerrow::ui::KerrowControl window(*driver, sleeper);
  window.show();
  return QApplication::exec();
}
