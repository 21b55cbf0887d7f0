/*
 * Counts the connected clients and runs each one's calls until its connection ends. Came and Left
 * are paired around a client's stay and NoLongerWanted reads the same count, all under lock_.
 * ServeClient touches no count: its caller calls Left after it returns.
 */
#include "sim/bus/bus_clients.h"

#include "sim/bus/bus_session.h"
#include "sim/bus/bus_wire.h"
#include "sim/bus/client_watch.h"

namespace kerrow::sim::bus {

bool BusClients::Came() {
  std::lock_guard<std::mutex> guard(lock_);
  if (connected_ >= kMostClients) return false;
  ++connected_;
  return true;
}

void BusClients::Left() {
  std::lock_guard<std::mutex> guard(lock_);
  --connected_;
  lastLeft_ = Steady::now();
}

bool BusClients::NoLongerWanted(SharedBoard& shared) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // lastLeft_ starts at construction, so a new bus also waits kLinger for its first client.
    if (connected_ != 0 || Steady::now() - lastLeft_ < kLinger) return false;
  }
  // lock_ is free again here, so Came and Left need not wait for the board.
  SharedBoard::Call c(shared);
  for (int i = 0; i < kAxisCount; ++i) {
    if (c.board().controller().moving(static_cast<Axis>(i))) return false;
  }
  return true;
}

void ServeClient(SharedBoard& shared,
                 const std::function<bool(std::vector<std::uint8_t>&)>& receiveFrame,
                 const std::function<bool(const std::vector<std::uint8_t>&)>& sendFrame,
                 std::function<bool()> gone, BusTrace* trace) {
  // A buffer grown for a big transfer is given back after it, not kept for
  // the client's life.
  constexpr std::size_t kKeptBuffer = 64 * 1024;
  WatchClient(std::move(gone));
  {
    // The inner block ends the session, taking its devices offline, before the watch is lifted.
    BusSession session(shared);
    std::vector<std::uint8_t> body;
    while (receiveFrame(body)) {
      auto request = DecodeRequest(body);
      if (!request) break;
      if (body.capacity() > kKeptBuffer) std::vector<std::uint8_t>().swap(body);
      Reply reply;
      if (request->call == Call::Trace) {
        if (trace) trace->add(std::string(request->data.begin(), request->data.end()));
      } else {
        reply = session.execute(*request);
      }
      request.reset();
      if (trace) reply.status |= kBusTraces;
      if (!sendFrame(Encode(reply))) break;
    }
  }
  WatchClient({});
}

}  // namespace kerrow::sim::bus
