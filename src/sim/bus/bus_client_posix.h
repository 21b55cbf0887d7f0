#pragma once
// A program's one connection to the simulated bus, made on its first call:
// to the running bus of the name the environment gives (bus_address_posix.h),
// or to one it starts itself, the kerrow-sim-bus beside the library that
// holds this code. Calls from the program's threads take turns on it.

#include <string>

#include "sim/bus/bus_wire.h"

namespace kerrow::sim::bus {

// One call and its reply; false, with a reason in `error`, when there is no
// bus or it went away during the call (the next call connects afresh).
bool Exchange(const Request& request, Reply& reply, std::string& error);

}  // namespace kerrow::sim::bus
