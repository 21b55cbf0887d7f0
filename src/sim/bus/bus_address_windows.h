#pragma once
// Where a simulated bus is reached on Windows: the named pipe
// \\.\pipe\kerrow-sim-<user>-bus-<name>, one for each user and bus name.
//
// The bus's name is KERROW_SIM_BUS when set and not empty, else "default":
// one bus per user and machine. The user's and the bus's names stand in
// the pipe's name as bus_name.h says (a digest when they are not plain).

#include <string>

namespace kerrow::sim::bus {

std::wstring PipeName();

// The one argument the library starts kerrow-sim-bus.exe with; a bus
// started without it was started by hand.
inline constexpr const char* kStartedByLibrary = "--started-by-library";

}  // namespace kerrow::sim::bus
