#pragma once
// Where a simulated bus is reached: a Unix socket in a folder of the user's
// own, named after the bus.
//
// The bus's name is KERROW_SIM_BUS when set and not empty, else "default":
// one bus per user and machine. The folder is kerrow-sim in
// $XDG_RUNTIME_DIR when that is an absolute path to a folder of the user's
// own, else /tmp/kerrow-sim-<uid>, made with mode 0700. Either must be a
// real folder (no link) owned by the user, with no access for anybody else,
// or no bus is used at all. A name of letters, digits, ".", "_" and "-" (at
// most 64, not beginning with ".") is the socket's file name as it stands;
// any other name is replaced by a digest of it, so that no name can lead
// outside the folder.

#include <optional>
#include <string>

#include "sim/bus/bus_name.h"

namespace kerrow::sim::bus {

struct BusAddress {
  std::string folder;
  std::string socket;  // the socket's path
  std::string lock;    // the bus process holds this file locked for its life
};

// The address of the bus the environment names, making the folder when it
// is missing; an error text instead when there is no safe folder for it.
std::optional<BusAddress> LocateBus(std::string& error);

// The folder is a folder, no link, the user's, with no access for others.
bool IsPrivateFolder(const std::string& path, std::string& error);

}  // namespace kerrow::sim::bus
