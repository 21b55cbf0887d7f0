#pragma once
// The client's end of its named pipe to the bus, with deadlines: no write or
// read waits past the deadline of its call. The pipe is opened for
// overlapped I/O; a transfer still running at its deadline is cancelled,
// and what it moved before is counted.

#include <windows.h>

#include "sim/bus/client_exchange.h"

namespace kerrow::sim::bus {

class PipeLink final : public BusLink {
 public:
  explicit PipeLink(HANDLE pipe);
  ~PipeLink() override;
  PipeLink(const PipeLink&) = delete;
  PipeLink& operator=(const PipeLink&) = delete;

  Io send(const std::uint8_t* bytes, std::size_t n, Deadline deadline, std::size_t& sent) override;
  Io receive(std::uint8_t* into, std::size_t n, Deadline deadline, std::size_t& got) override;

 private:
  // One transfer of up to `n` bytes, ended at the deadline.
  Io transfer(std::uint8_t* data, std::size_t n, bool write, Deadline deadline, std::size_t& done);
  HANDLE pipe_;
  HANDLE event_;
};

}  // namespace kerrow::sim::bus
