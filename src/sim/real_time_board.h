#pragma once
// The simulated board on the real clock, as kerrow-control-sim uses it.

#include <memory>

#include "link/gpib_driver.h"

namespace kerrow::sim {

// A simulated GPIB board 0 with one simulated Kerrow controller at primary
// address 7 (see simulated_board.h), its time taken from the system's steady
// clock: moves take real time and a read with nothing to answer really
// waits for the device's time-out.
std::unique_ptr<kerrow::link::GpibDriver> MakeRealTimeBoard();

}  // namespace kerrow::sim
