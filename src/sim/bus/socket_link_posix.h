#pragma once
// The client's end of its Unix socket to the bus, with deadlines: no send or
// receive waits past the deadline of its call.

#include "sim/bus/client_exchange.h"

namespace kerrow::sim::bus {

class SocketLink final : public BusLink {
 public:
  explicit SocketLink(int fd) : fd_(fd) {}
  ~SocketLink() override;
  SocketLink(const SocketLink&) = delete;
  SocketLink& operator=(const SocketLink&) = delete;

  Io send(const std::uint8_t* bytes, std::size_t n, Deadline deadline, std::size_t& sent) override;
  Io receive(std::uint8_t* into, std::size_t n, Deadline deadline, std::size_t& got) override;

 private:
  // Ready for `events` before the deadline; false when the time ran out.
  bool ready(short events, Deadline deadline) const;
  int fd_;
};

}  // namespace kerrow::sim::bus
