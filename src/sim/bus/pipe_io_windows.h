#pragma once
// Frames of bus_wire.h over a named pipe, and the check that the program at
// the pipe's other end runs as this program's user.

#include <windows.h>

#include <cstdint>
#include <vector>

namespace kerrow::sim::bus {

bool SendAll(HANDLE pipe, const std::vector<std::uint8_t>& bytes);
// False when the pipe broke or the frame is too long.
bool ReceiveFrame(HANDLE pipe, std::vector<std::uint8_t>& body);

// The bus's side: the client at the other end has closed the pipe (its
// process ended or was killed).
bool ClientHasGone(HANDLE pipe);
// The bus's side: the client that connected is of this process's user.
bool ClientIsSameUser(HANDLE pipe);
// The client's side: the process that made the pipe is of this user (no
// other user's program stands in for the bus).
bool ServerIsSameUser(HANDLE pipe);

}  // namespace kerrow::sim::bus
