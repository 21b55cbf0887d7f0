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
#include <mutex>
#include <thread>

#include "sim/bus/bus_address_posix.h"
#include "sim/bus/socket_io_posix.h"

extern char** environ;

namespace kerrow::sim::bus {

namespace {

using Steady = std::chrono::steady_clock;

// How long a program waits for a bus it has started to answer.
constexpr auto kStartPatience = std::chrono::seconds(10);

struct Connection {
  std::mutex lock;
  int fd = -1;
  pid_t owner = 0;  // the process that connected: a child after fork() has to connect anew
  // At the end of the process, or when the library is unloaded: the bus takes
  // this program's devices offline.
  ~Connection() {
    if (fd >= 0 && owner == ::getpid()) ::close(fd);
    fd = -1;
  }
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

int ConnectTo(const BusAddress& address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::strncpy(sa.sun_path, address.socket.c_str(), sizeof sa.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int Connect(std::string& error) {
  const auto address = LocateBus(error);
  if (!address) return -1;
  int fd = ConnectTo(*address);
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

bool Roundtrip(int fd, const Request& request, Reply& reply) {
  std::vector<std::uint8_t> body;
  if (!SendAll(fd, Encode(request)) || !ReceiveFrame(fd, body)) return false;
  auto decoded = DecodeReply(body);
  if (!decoded) return false;
  reply = std::move(*decoded);
  return true;
}

}  // namespace

unsigned long long Interruptions() { return ReceiveInterruptions(); }

bool Exchange(const Request& request, Reply& reply, std::string& error) {
  Connection& c = TheConnection();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.fd >= 0 && c.owner != ::getpid()) {
    ::close(c.fd);  // the parent's connection, inherited through fork()
    c.fd = -1;
  }
  bool fresh = false;
  if (c.fd < 0) {
    c.fd = Connect(error);
    if (c.fd < 0) return false;
    c.owner = ::getpid();
    fresh = true;
  }
  if (Roundtrip(c.fd, request, reply)) return true;
  ::close(c.fd);
  c.fd = -1;
  // A bus that ended just as this program connected never read the call:
  // one more try, on a bus started afresh.
  if (fresh) {
    c.fd = Connect(error);
    if (c.fd >= 0) {
      c.owner = ::getpid();
      if (Roundtrip(c.fd, request, reply)) return true;
      ::close(c.fd);
      c.fd = -1;
    }
  }
  error = "the simulated bus went away";
  return false;
}

}  // namespace kerrow::sim::bus
