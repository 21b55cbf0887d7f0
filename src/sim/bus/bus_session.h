#pragma once
// One client of the simulated bus: the descriptors it has opened, and its
// calls carried out on the shared board.
//
// Descriptors belong to the client that opened them, as they belong to the
// process on a real board: each client's first device is 16, whatever the
// others have open, and a client sees only its own. Board indexes 0..15 are
// the same for all. When the client goes (its program ended, or was
// killed), its devices are taken offline; the controller goes on as it is,
// an axis that moves keeps moving.

#include <cstdint>
#include <map>

#include "sim/bus/bus_wire.h"
#include "sim/bus/shared_board.h"

namespace kerrow::sim::bus {

class BusSession {
 public:
  explicit BusSession(SharedBoard& shared) : shared_(shared) {}
  ~BusSession();
  BusSession(const BusSession&) = delete;
  BusSession& operator=(const BusSession&) = delete;

  Reply execute(const Request& request);

  // Names ibfind knows, for the configuration the simulated bus stands for.
  static constexpr const char* kBoardName = "gpib0";
  static constexpr const char* kControllerName = "kerrow";

 private:
  struct Descriptor {
    bool board = false;        // a board descriptor from ibfind
    std::int16_t onBoard = 0;  // the board's handle (0 for a board descriptor)
  };
  static constexpr std::int16_t kFirst = 16;
  static constexpr std::int16_t kLast = 0x0FFF;

  // The board's descriptor for one of this client's; false when the client
  // has no such descriptor (a board index 0..15 passes as it is).
  bool translate(std::int16_t ud, std::int16_t& onBoard, bool* isBoard = nullptr) const;
  std::int16_t freeDescriptor() const;
  Reply call(SharedBoard::Call& c, const Request& r);
  Reply open(SharedBoard::Call& c, const Request& r);
  Reply find(SharedBoard::Call& c, const Request& r);

  SharedBoard& shared_;
  std::map<std::int16_t, Descriptor> descriptors_;
  // The own settings of each of this client's board descriptors (a board
  // index, or a descriptor from ibfind), kept while its calls are not on.
  std::map<std::int16_t, SimulatedBoard::OwnSettings> boardSettings_;
};

}  // namespace kerrow::sim::bus
