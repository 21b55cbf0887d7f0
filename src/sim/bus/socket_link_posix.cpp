#include "sim/bus/socket_link_posix.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "sim/bus/socket_io_posix.h"

namespace kerrow::sim::bus {

namespace {

// A signal has cut a wait for the bus short. A blocking call of linux-gpib's
// (an ioctl) is restarted when the signal's handler asked for SA_RESTART
// and fails with EINTR otherwise; poll, which the bounded exchange waits
// in, fails whatever the handler asked. Which signal came is not known
// here, so it counts as interrupting unless every handler the program has
// restarts calls: right for a program of either kind, and an interruption
// in a program that mixes them. The handlers of a program's own faults
// (a sanitizer's, a crash reporter's) play no part: no fault of the
// program's comes while it waits in poll.
bool IsFaultSignal(int s) {
  return s == SIGSEGV || s == SIGBUS || s == SIGFPE || s == SIGILL || s == SIGTRAP || s == SIGSYS;
}

void NoteUnlessEveryHandlerRestarts() {
  for (int s = 1; s < NSIG; ++s) {
    if (IsFaultSignal(s)) continue;
    struct sigaction a {};
    if (::sigaction(s, nullptr, &a) != 0) continue;
    const bool caught = (a.sa_flags & SA_SIGINFO) != 0
                            ? a.sa_sigaction != nullptr
                            : a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN;
    if (caught && (a.sa_flags & SA_RESTART) == 0) {
      NoteInterruption();
      return;
    }
  }
}

}  // namespace

SocketLink::~SocketLink() {
  if (fd_ >= 0) ::close(fd_);
}

bool SocketLink::ready(short events, Deadline deadline) const {
  for (;;) {
    int ms = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - BusClock::now());
      if (left.count() <= 0) return false;
      ms = left.count() > 60000 ? 60000 : static_cast<int>(left.count());
    }
    pollfd p{fd_, events, 0};
    const int n = ::poll(&p, 1, ms);
    // A hang-up or an error is for the transfer itself to report.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;
    // The exchange goes on; a wait in parts looks at the count between
    // its parts and ends where linux-gpib's would.
    if (n < 0) NoteUnlessEveryHandlerRestarts();
  }
}

BusLink::Io SocketLink::send(const std::uint8_t* bytes, std::size_t n, Deadline deadline,
                             std::size_t& sent) {
  sent = 0;
  while (sent < n) {
    const ssize_t r = ::send(fd_, bytes + sent, n - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      sent += static_cast<std::size_t>(r);
    } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!ready(POLLOUT, deadline)) return Io::TimedOut;
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      return Io::Broken;
    }
  }
  return Io::Done;
}

BusLink::Io SocketLink::receive(std::uint8_t* into, std::size_t n, Deadline deadline,
                                std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t r = ::recv(fd_, into, n, MSG_DONTWAIT);
    if (r > 0) {
      got = static_cast<std::size_t>(r);
      return Io::Done;
    }
    if (r == 0) return Io::Broken;  // the bus has gone
    if (errno == EINTR) {
      NoteUnlessEveryHandlerRestarts();
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Io::Broken;
    if (!ready(POLLIN, deadline)) return Io::TimedOut;
  }
}

}  // namespace kerrow::sim::bus
