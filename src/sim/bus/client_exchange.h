#pragma once
// A program's conversation with the bus process over one connection, the
// same on every system: one request, one reply, each within the bound of
// its call (call_bounds.h). A call whose reply does not come in time ends as
// a real driver's call ends at its time-out (ERR, TIMO, iberr EABO); its
// reply, should the bus still send it, is passed over when it comes, so
// that the connection and the program's descriptors on it stay usable.
// Only a request cut off in the middle, or too many replies owed, end the
// connection.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/bus/bus_wire.h"
#include "sim/bus/call_bounds.h"

namespace kerrow::sim::bus {

using BusClock = std::chrono::steady_clock;
// No deadline: wait for as long as it takes.
using Deadline = std::optional<BusClock::time_point>;

// The bytes of one connection, as each system moves them.
class BusLink {
 public:
  virtual ~BusLink() = default;
  enum class Io { Done, TimedOut, Broken };
  // All of `bytes`, or as many as went before the deadline (`sent`).
  virtual Io send(const std::uint8_t* bytes, std::size_t n, Deadline deadline,
                  std::size_t& sent) = 0;
  // Up to `n` bytes that have come (`got` > 0), waiting up to the deadline.
  virtual Io receive(std::uint8_t* into, std::size_t n, Deadline deadline, std::size_t& got) = 0;
};

class ClientExchange {
 public:
  explicit ClientExchange(std::unique_ptr<BusLink> link) : link_(std::move(link)) {}

  enum class Outcome { Answered, TimedOut, Broken };
  // Answered: `reply` is the bus's. TimedOut: `reply` is the time-out's
  // (the connection stays). Broken: the connection is of no more use.
  Outcome exchange(const Request& request, Reply& reply);
  // Whether the bus said, in its last reply, that it keeps a trace.
  bool busTraces() const { return busTraces_; }

  // Replies owed before the connection is given up as lost.
  static constexpr int kMostOwed = 16;

 private:
  // The next frame's body, by the deadline.
  BusLink::Io receiveFrame(Deadline deadline, std::vector<std::uint8_t>& body);

  std::unique_ptr<BusLink> link_;
  CallBounds bounds_;
  int owed_ = 0;                     // replies of calls that timed out, still to come
  std::vector<std::uint8_t> inbox_;  // bytes of a frame begun
  bool busTraces_ = false;
};

// The reply a call gets at its time-out.
Reply TimedOutReply();

// One call of the program's on its connection to the bus (`bus`), which
// `connect` makes anew when there is none (a null link, with `error`, when
// it cannot). A bus that ended just as this program connected never read
// the call: one more try, on a bus started afresh. True when the call had
// the bus's reply (`answered`) or the time-out's.
bool CallOnConnection(std::unique_ptr<ClientExchange>& bus,
                      const std::function<std::unique_ptr<BusLink>(std::string& error)>& connect,
                      const Request& request, Reply& reply, bool& answered, std::string& error);

}  // namespace kerrow::sim::bus
