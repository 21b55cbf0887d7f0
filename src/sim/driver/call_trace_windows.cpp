/*
 * Gives trace lines their process id on Windows, through GetCurrentProcessId.
 */
#include <windows.h>

#include "sim/driver/call_trace.h"

namespace kerrow::sim::trace {

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

}  // namespace kerrow::sim::trace
