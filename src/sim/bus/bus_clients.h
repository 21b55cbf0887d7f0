#pragma once
// What the bus process keeps of its clients, the same on every system: one
// session of per-program descriptors for each connected client, served
// call by call on the shared board, and whether the bus is still wanted. A
// bus ends kLinger after its last client has gone once no axis moves, so
// that a program started again finds the controller as it left it and a
// motion left by a program that ended (or was killed) outlives it, as on a
// real controller.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sim/bus/bus_trace.h"
#include "sim/bus/shared_board.h"

namespace kerrow::sim::bus {

inline constexpr auto kLinger = std::chrono::seconds(5);

class BusClients {
 public:
  // False, and nothing counted, when kMostClients are connected already.
  bool Came();
  void Left();
  // No client for kLinger and no axis of the board moving.
  bool NoLongerWanted(SharedBoard& shared);

 private:
  using Steady = std::chrono::steady_clock;
  std::mutex lock_;
  int connected_ = 0;
  Steady::time_point lastLeft_ = Steady::now();
};

// Serves one client until its connection ends or sends what is no request:
// each frame received is one call on the board, answered by one frame; a
// line for the trace goes to `trace` (when the bus keeps one). `gone` tells
// whether the client's connection has closed (client_watch.h). When it
// returns, the client's devices are offline.
void ServeClient(SharedBoard& shared,
                 const std::function<bool(std::vector<std::uint8_t>&)>& receiveFrame,
                 const std::function<bool(const std::vector<std::uint8_t>&)>& sendFrame,
                 std::function<bool()> gone = {}, BusTrace* trace = nullptr);

// The clients a bus serves at once; the connection of one more is closed
// at once (the newest refused, every other served as before).
inline constexpr int kMostClients = 128;

}  // namespace kerrow::sim::bus
