#include "sim/bus/bus_client_posix.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/bus/bus_address_posix.h"
#include "sim/bus/client_exchange.h"
#include "sim/bus/socket_io_posix.h"
#include "sim/bus/socket_link_posix.h"

extern char** environ;

namespace kerrow::sim::bus {

namespace {

using Steady = std::chrono::steady_clock;

// How long a program waits for a bus it has started to answer.
constexpr auto kStartPatience = std::chrono::seconds(10);

struct Connection {
  std::mutex lock;
  std::unique_ptr<ClientExchange> bus;  // closed at the end of the process: the
                                        // bus takes this program's devices offline
  pid_t owner = 0;         // the process that connected: a child after fork() has to connect anew
  bool answering = false;  // the last call had the bus's answer
};

Connection& TheConnection() {
  static Connection c;
  return c;
}

// kerrow-sim-bus in the folder of the library (or program) this code is in.
std::string BusProgram() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&Exchange), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  const std::string self = info.dli_fname;
  const auto slash = self.rfind('/');
  if (slash == std::string::npos) return {};
  return self.substr(0, slash + 1) + "kerrow-sim-bus";
}

bool StartBus(std::string& error) {
  const std::string program = BusProgram();
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    error = "no bus program " + (program.empty() ? std::string("kerrow-sim-bus") : program);
    return false;
  }
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&files);
  for (const int fd : {0, 1, 2}) {
    ::posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  ::posix_spawnattr_init(&attributes);
  // Whatever the program blocks or ignores, the bus takes its signals as
  // usual.
  sigset_t none;
  sigset_t usual;
  ::sigemptyset(&none);
  ::sigemptyset(&usual);
  for (const int signum : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::sigaddset(&usual, signum);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &usual);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--detach"), nullptr};
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, program.c_str(), &files, &attributes, argv, environ);
  ::posix_spawn_file_actions_destroy(&files);
  ::posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    error = program + ": " + std::strerror(failed);
    return false;
  }
  // It forks the bus off and ends at once.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// A connection to the bus at `address`; -1 with errno when there is none
// (EAGAIN: a bus is there but takes no more connections just now).
int ConnectTo(const BusAddress& address) {
  // Non-blocking: a bus whose queue of new connections is full (frozen, or
  // flooded) refuses at once instead of holding the caller.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::strncpy(sa.sun_path, address.socket.c_str(), sizeof sa.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return -1;
  }
  return fd;
}

// A bus that is there but takes no connection: tried again this long.
constexpr auto kBusyPatience = std::chrono::seconds(1);

int Connect(std::string& error) {
  const auto address = LocateBus(error);
  if (!address) return -1;
  int fd = ConnectTo(*address);
  const auto busyUntil = Steady::now() + kBusyPatience;
  while (fd < 0 && errno == EAGAIN && Steady::now() < busyUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fd = ConnectTo(*address);
  }
  if (fd < 0 && errno == EAGAIN) {
    error = address->socket + ": the bus takes no more connections";
    return -1;
  }
  if (fd < 0) {
    // No bus yet: start one, and wait for it (or for the one another program
    // started at the same moment: only one of them stays).
    const auto giveUp = Steady::now() + kStartPatience;
    auto startAgain = Steady::now();
    while (fd < 0 && Steady::now() < giveUp) {
      if (Steady::now() >= startAgain) {
        if (!StartBus(error)) return -1;
        // A bus on its way out still holds the lock; the next start is then
        // the one that stays.
        startAgain = Steady::now() + std::chrono::seconds(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      fd = ConnectTo(*address);
    }
    if (fd < 0) {
      error = address->socket + ": the bus did not start";
      return -1;
    }
  }
  if (!PeerIsSameUser(fd)) {
    ::close(fd);
    error = address->socket + ": the bus there is another user's";
    return -1;
  }
  return fd;
}

}  // namespace

unsigned long long Interruptions() { return ReceiveInterruptions(); }

bool Exchange(const Request& request, Reply& reply, std::string& error) {
  Connection& c = TheConnection();
  std::lock_guard<std::mutex> guard(c.lock);
  // The parent's connection, inherited through fork(), is the parent's.
  if (c.bus && c.owner != ::getpid()) c.bus.reset();
  return CallOnConnection(
      c.bus,
      [&c](std::string& why) -> std::unique_ptr<BusLink> {
        const int fd = Connect(why);
        if (fd < 0) return nullptr;
        c.owner = ::getpid();
        return std::make_unique<SocketLink>(fd);
      },
      request, reply, c.answering, error);
}

bool BusKeepsTrace() {
  Connection& c = TheConnection();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.answering && c.bus && c.bus->busTraces();
}

}  // namespace kerrow::sim::bus
