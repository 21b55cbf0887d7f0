/*
 * Counts connected clients and answers each one's calls in a loop. Every Came needs one Left, or
 * NoLongerWanted judges by a wrong count. lock_ guards only the count and leave time, and is
 * released before the board is used.
 */
#include "sim/bus/bus_clients.h"

#include "sim/bus/bus_session.h"
#include "sim/bus/bus_wire.h"

namespace kerrow::sim::bus {

void BusClients::Came() {
  std::lock_guard<std::mutex> guard(lock_);
  ++connected_;
}

void BusClients::Left() {
  std::lock_guard<std::mutex> guard(lock_);
  --connected_;
  lastLeft_ = Steady::now();
}

bool BusClients::NoLongerWanted(SharedBoard& shared) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // lastLeft_ starts at construction, so a bus still without clients also waits kLinger.
    if (connected_ != 0 || Steady::now() - lastLeft_ < kLinger) return false;
  }
  SharedBoard::Call c(shared);
  for (int i = 0; i < kAxisCount; ++i) {
    if (c.board().controller().moving(static_cast<Axis>(i))) return false;
  }
  return true;
}

void ServeClient(SharedBoard& shared,
                 const std::function<bool(std::vector<std::uint8_t>&)>& receiveFrame,
                 const std::function<bool(const std::vector<std::uint8_t>&)>& sendFrame) {
  BusSession session(shared);
  std::vector<std::uint8_t> body;
  while (receiveFrame(body)) {
    const auto request = DecodeRequest(body);
    // A body that does not decode ends the service without a reply.
    if (!request) break;
    if (!sendFrame(Encode(session.execute(*request)))) break;
  }
}

}  // namespace kerrow::sim::bus
