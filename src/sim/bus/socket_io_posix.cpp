#include "sim/bus/socket_io_posix.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "sim/bus/bus_wire.h"

namespace kerrow::sim::bus {

namespace {

thread_local unsigned long long interruptions = 0;

bool ReceiveAll(int fd, std::uint8_t* into, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::recv(fd, into + got, n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      ++interruptions;
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

unsigned long long ReceiveInterruptions() { return interruptions; }

bool SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t r = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (r > 0) {
      sent += static_cast<std::size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

bool ReceiveFrame(int fd, std::vector<std::uint8_t>& body) {
  std::uint8_t header[4];
  if (!ReceiveAll(fd, header, sizeof header)) return false;
  const std::uint32_t length = FrameLength(header);
  if (length > kMaxFrame) return false;
  body.resize(length);
  return length == 0 || ReceiveAll(fd, body.data(), length);
}

bool PeerIsSameUser(int fd) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return size == sizeof peer && peer.uid == ::geteuid();
}

}  // namespace kerrow::sim::bus
