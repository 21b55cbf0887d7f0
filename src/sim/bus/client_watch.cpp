/*
 * Keeps one check per thread for whether its client has gone; none set means no.
 */
#include "sim/bus/client_watch.h"

namespace kerrow::sim::bus {

namespace {
thread_local std::function<bool()> watched;
}  // namespace

void WatchClient(std::function<bool()> gone) { watched = std::move(gone); }

bool ClientGone() { return watched && watched(); }

}  // namespace kerrow::sim::bus
