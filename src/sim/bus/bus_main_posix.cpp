// kerrow-sim-bus: the simulated GPIB bus that every program using the
// simulator's libgpib.so.0 shares, as programs share a real board: one
// simulated board 0 with the Kerrow controller at address 7.
//
// The drop-in library starts it by itself when it finds no bus to talk to
// (with --detach, so that the bus is nobody's child); nobody needs to run it
// by hand. It listens on the socket of bus_address_posix.h, talks only to
// processes of its own user, keeps the controller (positions, motions,
// service requests) for as long as it runs, and ends 5 seconds after its
// last client has gone once no axis moves, or on SIGTERM, SIGINT or SIGHUP; a
// program killed
// in the middle of a jog leaves the axis running, as on a real board, for
// another program's "E" to stop. One bus per name: a second one started
// meanwhile finds the first holding the bus's lock file and ends at once.

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "sim/bus/bus_address_posix.h"
#include "sim/bus/bus_clients.h"
#include "sim/bus/bus_trace.h"
#include "sim/bus/shared_board.h"
#include "sim/bus/socket_io_posix.h"

namespace {

using namespace kerrow::sim::bus;

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

// Nothing the starting program had open stays open here: a pipe another
// program waits to see closed, for one.
void CloseInheritedFiles() {
  const long limit = ::sysconf(_SC_OPEN_MAX);
  const int last = limit > 0 && limit < 65536 ? static_cast<int>(limit) : 65536;
  for (int fd = 3; fd < last; ++fd) ::close(fd);
}

void Serve(int fd, SharedBoard& shared, BusClients& clients, BusTrace* trace) {
  ServeClient(
      shared, [fd](std::vector<std::uint8_t>& body) { return ReceiveFrame(fd, body); },
      [fd](const std::vector<std::uint8_t>& frame) { return SendAll(fd, frame); },
      [fd] { return PeerHasGone(fd); }, trace);
  ::close(fd);
  clients.Left();
}

// A descriptor kept free for the moment the process has no other: with it
// the newest connection is taken and closed, instead of staying ready to
// accept, and so waking the bus's loop, for ever.
class SpareDescriptor {
 public:
  SpareDescriptor() { take(); }
  // Accepts the pending connection with the spare and closes it.
  void refuseOne(int listener) {
    if (spare_ >= 0) ::close(spare_);
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ::close(fd);
    take();
  }

 private:
  void take() { spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC); }
  int spare_ = -1;
};

int Listen(const BusAddress& address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::strncpy(sa.sun_path, address.socket.c_str(), sizeof sa.sun_path - 1);
  // A socket left by a bus that was killed; the lock says none runs now.
  ::unlink(address.socket.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  bool detach = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--detach") == 0) {
      detach = true;
    } else {
      std::fprintf(stderr, "usage: kerrow-sim-bus [--detach]\n");
      return 2;
    }
  }
  CloseInheritedFiles();
  std::string error;
  const auto address = LocateBus(error);
  if (!address) {
    std::fprintf(stderr, "kerrow-sim-bus: %s\n", error.c_str());
    return 1;
  }
  if (detach) {
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child > 0) return 0;  // the starting program waits for this one only
    ::setsid();
  }

  const int lock = ::open(address->lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) {
    std::fprintf(stderr, "kerrow-sim-bus: %s: %s\n", address->lock.c_str(), std::strerror(errno));
    return 1;
  }
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) return 0;  // this bus runs already
  // A bus on its way out removes the lock file after its socket; a lock
  // taken on the file it removed is no lock on the bus.
  struct stat held {};
  struct stat named {};
  if (::fstat(lock, &held) != 0 || ::stat(address->lock.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    return 0;
  }

  struct sigaction stop {};
  stop.sa_handler = RequestStop;
  ::sigemptyset(&stop.sa_mask);
  for (const int signum : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signum, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const int listener = Listen(*address);
  if (listener < 0) {
    std::fprintf(stderr, "kerrow-sim-bus: %s: %s\n", address->socket.c_str(), std::strerror(errno));
    return 1;
  }

  // Big buffers (a 1 MiB transfer) go back to the system when freed,
  // whatever sizes came before: the bus's size follows its clients'.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);

  // Live as long as the process: client threads may still hold them at exit.
  auto* shared = new SharedBoard;
  auto* clients = new BusClients;
  std::string traceError;
  std::unique_ptr<TraceFile> traceFile = OpenTraceFile(traceError);
  if (!traceError.empty())
    std::fprintf(stderr, "kerrow-sim-bus: no trace: %s\n", traceError.c_str());
  auto* trace = traceFile ? new BusTrace(std::move(traceFile)) : nullptr;
  SpareDescriptor spare;
  while (stopRequested == 0) {
    pollfd p{listener, POLLIN, 0};
    const int ready = ::poll(&p, 1, 200);
    if (ready > 0) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          spare.refuseOne(listener);
        }
        continue;
      }
      if (!PeerIsSameUser(fd) || !clients->Came()) {
        ::close(fd);
        continue;
      }
      try {
        std::thread(Serve, fd, std::ref(*shared), std::ref(*clients), trace).detach();
      } catch (const std::system_error&) {
        // No thread to be had: this one refused, the others go on.
        ::close(fd);
        clients->Left();
      }
      continue;
    }
    if (clients->NoLongerWanted(*shared)) break;
  }
  if (trace) trace->flush();
  // The socket first, then the lock file (the lock itself goes as the
  // process ends): a program that comes now starts a new bus.
  ::unlink(address->socket.c_str());
  ::unlink(address->lock.c_str());
  ::_exit(0);
}
