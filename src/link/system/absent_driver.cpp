/*
 * Answers every call with the error status and reaches no bus, so that callers go down their
 * ordinary failure path.
 */
#include "link/system/absent_driver.h"

namespace kerrow::link {

IbStatus AbsentDriver::ibconfig(std::int16_t, std::int16_t, std::int16_t) { return sta::ERR; }

IbStatus AbsentDriver::ibdev(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                             std::int16_t, std::int16_t& handle) {
  // The same -1 that LibraryDriver leaves on a refused open, so no stale handle stays with the
  // caller.
  handle = -1;
  return sta::ERR;
}

IbStatus AbsentDriver::ibln(std::int16_t, std::int16_t, std::int16_t, std::int16_t& listener) {
  // Nobody listens, the answer LibraryDriver too gives for a failed probe.
  listener = 0;
  return sta::ERR;
}

IbStatus AbsentDriver::ibonl(std::int16_t, std::int16_t) { return sta::ERR; }

IbStatus AbsentDriver::ibwrt(std::int16_t, const std::uint8_t*, std::int32_t) { return sta::ERR; }

IbStatus AbsentDriver::ibrd(std::int16_t, std::uint8_t*, std::int32_t) { return sta::ERR; }

// The poll was not answered: the caller keeps its last byte.
IbStatus AbsentDriver::ibrsp(std::int16_t, std::uint8_t&) { return sta::ERR; }

IbStatus AbsentDriver::ibwait(std::int16_t, std::int16_t) { return sta::ERR; }

}  // namespace kerrow::link
