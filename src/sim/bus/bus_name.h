#pragma once
// The name a bus goes by in the system (its socket's file name on Linux, its
// pipe's on Windows): a name of letters, digits, ".", "_" and "-" (at most
// 64, not beginning with ".") as it stands, behind "bus-"; any other name is
// replaced by a digest of it, so that no name can lead anywhere else.

#include <string>

namespace kerrow::sim::bus {

// The file name of the bus named `name` (its socket; the lock adds ".lock").
std::string BusFileName(const std::string& name);

}  // namespace kerrow::sim::bus
