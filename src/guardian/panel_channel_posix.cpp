// The panel's connection on POSIX: one end of a socket pair.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "guardian/messages.h"

#include "guardian/panel_channel.h"

namespace kerrow::guardian {

namespace {

int Descriptor(std::uintptr_t connection) {
  return connection > static_cast<std::uintptr_t>(INT_MAX) ? -1 : static_cast<int>(connection);
}

}  // namespace

PanelChannel::PanelChannel(std::uintptr_t connection, std::uintptr_t /*answers*/)
    : connection_(connection), answers_(connection) {}

PanelChannel::~PanelChannel() {
  const int fd = Descriptor(connection_);
  if (fd >= 0) ::close(fd);
}

bool PanelChannel::IsOpen() const {
  const int fd = Descriptor(connection_);
  // Never standard input, output or error: a connection there is one the
  // panel did not mean to give (it puts it on 3), and would be closed or
  // written over by whatever else uses those.
  if (fd <= 2) return false;
  int type = 0;
  socklen_t length = sizeof type;
  // A socket, not a terminal or a file someone passed by hand.
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

PanelChannel::Result PanelChannel::Wait(std::string& bytes,
                                        std::optional<std::chrono::milliseconds> timeout) {
  const int fd = Descriptor(connection_);
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    int wait = -1;
    if (timeout) {
      const auto left = *timeout - std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - started);
      wait = left.count() <= 0 ? 0 : static_cast<int>(left.count());
    }
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Result::Ended;
    }
    if (ready == 0) return Result::TimedOut;
    char buffer[256];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      bytes.assign(buffer, static_cast<std::size_t>(got));
      return Result::Bytes;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // 0: the panel's end has closed (its process ended). An error: the
    // connection is gone all the same.
    return Result::Ended;
  }
}

void PanelChannel::Answer(std::size_t lines) {
  const int fd = Descriptor(answers_);
  std::string answers;
  for (std::size_t i = 0; i < lines; ++i) answers += AnswerLine();
  if (fd < 0 || answers.empty()) return;
  [[maybe_unused]] const ssize_t sent =
      ::send(fd, answers.data(), answers.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace kerrow::guardian
