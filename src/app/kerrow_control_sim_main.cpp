// kerrow-control-sim: the panel on the built-in simulated controller, which
// sits at board 0, address 7. It takes no command line of its own (the
// toolkit's options are the toolkit's).

#include "app/run_panel.h"
#include "sim/simulated_board.h"

int main(int argc, char* argv[]) {
  return kerrow::app::RunPanel(argc, argv, [] { return kerrow::sim::MakeRealTimeBoard(); });
}
