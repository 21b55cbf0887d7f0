#pragma once
// A program's way to the simulated bus: one call and its reply. On Linux
// the bus is a process of its own that every program shares
// (bus_client_posix.cpp); on Windows it is in the program's own process
// (bus_client_in_process.cpp).

#include <string>

#include "sim/bus/bus_wire.h"

namespace kerrow::sim::bus {

// One call and its reply; false, with a reason in `error`, when there is no
// bus or it went away during the call (the next call connects afresh).
bool Exchange(const Request& request, Reply& reply, std::string& error);

}  // namespace kerrow::sim::bus
