#pragma once
// A program's way to the simulated bus: one call and its reply. The bus is
// a process of its own that every program of the user shares, over a Unix
// socket on Linux (bus_client_posix.cpp), over a named pipe on Windows
// (bus_client_windows.cpp).

#include <string>

#include "sim/bus/bus_wire.h"

namespace kerrow::sim::bus {

// One call and its reply; false, with a reason in `error`, when there is no
// bus or it went away during the call (the next call connects afresh).
// A call the bus does not answer within its bound (call_bounds.h) gets the
// reply of a time-out (client_exchange.h) and returns true.
bool Exchange(const Request& request, Reply& reply, std::string& error);

// The bus answered this program's last call and keeps a trace: every
// program on it sends its calls there (bus_trace.h).
bool BusKeepsTrace();
// How many times a signal has interrupted this thread's wait for a reply
// of the bus (the exchange went on: its reply still came). A call that a
// signal ends, as a wait on a real board, looks at it between its parts.
unsigned long long Interruptions();

}  // namespace kerrow::sim::bus
