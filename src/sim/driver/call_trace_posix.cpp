/*
 * Gives trace lines their process id on POSIX systems, through getpid.
 */
#include <unistd.h>

#include "sim/driver/call_trace.h"

namespace kerrow::sim::trace {

long ProcessId() { return static_cast<long>(::getpid()); }

}  // namespace kerrow::sim::trace
