// kerrow-control: the panel on the system's NI-488.2 compatible GPIB driver.
// It takes no command line of its own (the toolkit's options are the
// toolkit's).

#include <iostream>

#include "app/run_panel.h"
#include "link/system/system_driver.h"

int main(int argc, char* argv[]) {
  // Always a driver: without a usable library every call fails, and the
  // window says so in its status box.
  return kerrow::app::RunPanel(argc, argv,
                               [] { return kerrow::link::LoadSystemDriver(std::cerr); });
}
