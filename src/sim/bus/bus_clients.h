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

#include "sim/bus/shared_board.h"

namespace kerrow::sim::bus {

inline constexpr auto kLinger = std::chrono::seconds(5);

class BusClients {
 public:
  void Came();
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
// each frame received is one call on the board, answered by one frame. When
// it returns, the client's devices are offline.
void ServeClient(SharedBoard& shared,
                 const std::function<bool(std::vector<std::uint8_t>&)>& receiveFrame,
                 const std::function<bool(const std::vector<std::uint8_t>&)>& sendFrame);

}  // namespace kerrow::sim::bus
