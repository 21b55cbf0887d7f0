// The termination signals, through a socket pair that the event loop
// watches: the handler writes one byte and does nothing else.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "app/end_requests.h"

namespace kerrow::app {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];

// [0] is read by the event loop, [1] written by the handler.
int wakePair[2] = {-1, -1};
// The first signal that asked for the end.
volatile std::sig_atomic_t requestedBy = 0;

struct sigaction previous[kSignalCount];
bool installed[kSignalCount] = {};

extern "C" void NoteEndSignal(int signalNumber) {
  if (requestedBy == 0) requestedBy = signalNumber;
  const int savedErrno = errno;
  const char byte = 1;
  // Non-blocking: with the pair full a wake-up is pending already.
  [[maybe_unused]] const ssize_t written = ::write(wakePair[1], &byte, 1);
  errno = savedErrno;
}

void KeepFromChildrenAndNeverBlock(int fd) {
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wakePair) != 0) {
    wakePair[0] = wakePair[1] = -1;
    return;
  }
  KeepFromChildrenAndNeverBlock(wakePair[0]);
  KeepFromChildrenAndNeverBlock(wakePair[1]);
  notifier_ = new QSocketNotifier(static_cast<qintptr>(wakePair[0]), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    Drain();
    emit requested();
  });

  struct sigaction action = {};
  action.sa_handler = NoteEndSignal;
  sigemptyset(&action.sa_mask);
  // A driver call that a signal interrupts goes on.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    if (::sigaction(kEndSignals[i], nullptr, &previous[i]) != 0) continue;
    if (previous[i].sa_handler == SIG_IGN) continue;
    installed[i] = ::sigaction(kEndSignals[i], &action, nullptr) == 0;
  }
}

EndRequests::~EndRequests() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (installed[i]) ::sigaction(kEndSignals[i], &previous[i], nullptr);
    installed[i] = false;
  }
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : wakePair) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void EndRequests::Drain() {
  char bytes[64];
  while (::read(wakePair[0], bytes, sizeof bytes) > 0) {
  }
}

int EndRequests::ExitStatus() const {
  // The shells' status of a program ended by a signal, should raising it
  // again not end the program.
  return requestedBy == 0 ? 0 : 128 + requestedBy;
}

void EndRequests::EndAsRequested() {
  const int signalNumber = requestedBy;
  if (signalNumber == 0) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
}

}  // namespace kerrow::app
