// The simulated bus in the program's own process, for Windows' ni4882.dll:
// the same session and shared board as the bus process's, with this program
// as its only client. Calls from the program's threads follow one another on
// the board as on a real one; a wait for an event lets go of it meanwhile.

#include "sim/bus/bus_client.h"
#include "sim/bus/bus_session.h"
#include "sim/bus/shared_board.h"

namespace kerrow::sim::bus {

namespace {

struct InProcessBus {
  SharedBoard board;
  BusSession session{board};
};

InProcessBus& TheBus() {
  static InProcessBus bus;
  return bus;
}

}  // namespace

bool Exchange(const Request& request, Reply& reply, std::string&) {
  reply = TheBus().session.execute(request);
  return true;
}

}  // namespace kerrow::sim::bus
