#pragma once
// Frames over a connected Unix stream socket, and the check that the other
// end belongs to the same user.

#include <cstdint>
#include <vector>

namespace kerrow::sim::bus {

// Writes all of `bytes`; false when the other end has gone. Never raises
// SIGPIPE.
bool SendAll(int fd, const std::vector<std::uint8_t>& bytes);
// One frame's body; false at the end of the stream, on an error or on a
// frame longer than the bus allows.
bool ReceiveFrame(int fd, std::vector<std::uint8_t>& body);
// The other end has closed the connection (its process ended or was killed).
bool PeerHasGone(int fd);
// How many times a signal interrupted a wait for the bus on this thread
// (ReceiveFrame here, the client's bounded exchange in socket_link_posix).
unsigned long long ReceiveInterruptions();
void NoteInterruption();
// The process at the other end runs as this process's user.
bool PeerIsSameUser(int fd);

}  // namespace kerrow::sim::bus
