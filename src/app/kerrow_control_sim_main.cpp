// kerrow-control-sim: the panel on the built-in simulated controller, which
// sits at board 0, address 7. Its command line only asks for --help or
// --version (the toolkit's options are the toolkit's).

#include "app/run_panel.h"
#include "sim/simulated_board.h"
#include "ui/images/import_png_reader.h"

namespace {

constexpr kerrow::app::ProgramDescription kProgram{
    "kerrow-control-sim",
    "The operator's panel for a Kerrow four-axis stepping-motor stage controller\n"
    "on a GPIB (IEEE 488) bus, one axis at a time.\n"
    "\n"
    "It runs on the simulated controller built into it: no GPIB board, driver or\n"
    "controller needed. The simulated controller sits at board 0, address 7, so\n"
    "the panel opens it at start and shows \"停止\" and \"0\"; its axes move in\n"
    "real time. kerrow-control is the same panel on the system's GPIB driver."};

}  // namespace

int main(int argc, char* argv[]) {
  // The simulated controller lives in this process: a guardian outside it
  // cannot reach it.
  return kerrow::app::RunPanel(
      argc, argv, kProgram,
      [] {
        return kerrow::app::PanelDriver{kerrow::sim::MakeRealTimeBoard(), {}};
      },
      kerrow::guardian::Reach::None);
}
