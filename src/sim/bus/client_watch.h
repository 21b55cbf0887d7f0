#pragma once
// Whether the client whose call a thread of the bus serves is still there.
// A call that waits out a time-out while it holds the bus (a read, a serial
// poll) looks at it now and then and ends when the client's connection has
// closed, as the kernel ends the call of a process that was killed: nobody
// waits for its answer, and the other programs on the bus go on at once.

#include <functional>

namespace kerrow::sim::bus {

// From now on the calls of this thread are for the client `gone` tells of
// (an empty function: no client).
void WatchClient(std::function<bool()> gone);
// The client of this thread's calls has gone.
bool ClientGone();

}  // namespace kerrow::sim::bus
