/*
 * Moves whole frames over a stream socket that may hand over bytes in pieces of any size.
 * ReceiveFrame reads a 4-byte header and then the body, both through ReceiveAll, which loops until
 * its count is complete; SendAll loops likewise. A signal only restarts a transfer, and those that
 * cut a receive are counted per thread.
 */
#include "sim/bus/socket_io_posix.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sim/bus/bus_wire.h"

namespace kerrow::sim::bus {

namespace {

thread_local unsigned long long interruptions = 0;

// A recv of 0 is the end of the stream and fails, even after part of the bytes came.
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
void NoteInterruption() { ++interruptions; }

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
  // Grown as the bytes come, not as the header announces them: a client
  // that announces a big frame and sends nothing costs nothing.
  constexpr std::size_t kChunk = 64 * 1024;
  body.clear();
  // 150000 bytes come in steps of 65536, 65536 and 18928; a length of 0 gives an empty body and
  // true.
  while (body.size() < length) {
    const std::size_t at = body.size();
    body.resize(at + std::min<std::size_t>(kChunk, length - at));
    if (!ReceiveAll(fd, body.data() + at, body.size() - at)) return false;
  }
  return true;
}

bool PeerHasGone(int fd) {
  // POLLRDHUP has to be asked for, the other flags come unasked; the time-out of 0 makes this a
  // look, not a wait.
  pollfd p{fd, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

bool PeerIsSameUser(int fd) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return size == sizeof peer && peer.uid == ::geteuid();
}

}  // namespace kerrow::sim::bus
