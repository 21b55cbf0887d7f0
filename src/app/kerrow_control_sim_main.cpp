// kerrow-control-sim: the panel on the built-in simulated controller, which
// sits at board 0, address 7. It takes no command line of its own (the
// toolkit's options are the toolkit's).

#include <QApplication>
#include <memory>

#include "link/gpib_driver.h"
#include "link/panel_hooks.h"
#include "sim/simulated_board.h"
#include "ui/kerrow_control.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const std::unique_ptr<kerrow::link::GpibDriver> driver = kerrow::sim::MakeRealTimeBoard();
  kerrow::link::SystemSleeper sleeper;
  kerrow::ui::KerrowControl window(*driver, sleeper);
  window.show();
  return QApplication::exec();
}
