/*
 * Moves a connection's bytes over a pipe in overlapped I/O, so that each transfer can be given up
 * at its deadline. send repeats transfer under one deadline until all has gone; receive calls it
 * once and may give fewer bytes than asked for. Both use the same event, so a link carries one
 * transfer at a time.
 */
#include "sim/bus/pipe_link_windows.h"

namespace kerrow::sim::bus {

PipeLink::PipeLink(HANDLE pipe)
    : pipe_(pipe), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

PipeLink::~PipeLink() {
  if (event_ != nullptr) ::CloseHandle(event_);
  ::CloseHandle(pipe_);
}

BusLink::Io PipeLink::transfer(std::uint8_t* data, std::size_t n, bool write, Deadline deadline,
                               std::size_t& done) {
  done = 0;
  if (event_ == nullptr) return Io::Broken;
  OVERLAPPED o{};
  o.hEvent = event_;
  ::ResetEvent(event_);
  const DWORD chunk = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
  DWORD moved = 0;
  const BOOL started = write ? ::WriteFile(pipe_, data, chunk, &moved, &o)
                             : ::ReadFile(pipe_, data, chunk, &moved, &o);
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return Io::Broken;
  DWORD wait = INFINITE;
  if (deadline) {
    // Rounded up, so that 0.4 ms left waits 1 ms and not 0. A deadline already past waits 0, which
    // still accepts a transfer that has finished.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - BusClock::now());
    wait = left.count() <= 0 ? 0 : static_cast<DWORD>(left.count());
  }
  bool timedOut = false;
  // Cancelling only asks: the system may use `o` and the buffer until the transfer has ended, so
  // the result below is waited for in either case.
  if (::WaitForSingleObject(event_, wait) != WAIT_OBJECT_0) {
    ::CancelIoEx(pipe_, &o);
    timedOut = true;
  }
  // Whatever moved before a cancel still counts.
  const BOOL finished = ::GetOverlappedResult(pipe_, &o, &moved, TRUE);
  done = moved;
  if (finished && moved > 0) return Io::Done;
  if (timedOut || ::GetLastError() == ERROR_OPERATION_ABORTED) return Io::TimedOut;
  return Io::Broken;
}

BusLink::Io PipeLink::send(const std::uint8_t* bytes, std::size_t n, Deadline deadline,
                           std::size_t& sent) {
  sent = 0;
  while (sent < n) {
    std::size_t done = 0;
    const Io io = transfer(const_cast<std::uint8_t*>(bytes + sent), n - sent, true, deadline, done);
    sent += done;
    if (io != Io::Done && sent < n) return io;
  }
  return Io::Done;
}

BusLink::Io PipeLink::receive(std::uint8_t* into, std::size_t n, Deadline deadline,
                              std::size_t& got) {
  return transfer(into, n, false, deadline, got);
}

}  // namespace kerrow::sim::bus
