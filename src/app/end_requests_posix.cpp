// The signals that end or suspend the program, through a socket pair that
// the event loop watches: the handler takes note, writes one byte and does
// nothing else, but for a fault of the program's own, which it hands back
// to the signal's default action at once.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <vector>

#include "app/end_requests.h"
#include "app/end_signals_posix.h"

namespace kerrow::app {

namespace {

// [0] is read by the event loop, [1] written by the handler.
int wakePair[2] = {-1, -1};
// The first signal that asked for the end.
volatile std::sig_atomic_t requestedBy = 0;
// The last stop signal not yet answered.
volatile std::sig_atomic_t suspendBy = 0;

// What the handlers replaced, to put back; one entry a signal number.
constexpr int kMostSignals = 65;
struct sigaction previous[kMostSignals];
bool installed[kMostSignals] = {};

void Wake() {
  const char byte = 1;
  // Non-blocking: with the pair full a wake-up is pending already.
  [[maybe_unused]] const ssize_t written = ::write(wakePair[1], &byte, 1);
}

void SetAction(int signalNumber, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
}

extern "C" void NoteSignal(int signalNumber, siginfo_t* info, void*) {
  const int savedErrno = errno;
  switch (AnswerTo(signalNumber, info->si_code, static_cast<long>(info->si_pid),
                   static_cast<long>(::getpid()))) {
    case SignalAnswer::End:
      if (requestedBy == 0) requestedBy = signalNumber;
      Wake();
      break;
    case SignalAnswer::Suspend:
      suspendBy = signalNumber;
      // Until the window has stopped the axis and the program suspends
      // itself: a write to the terminal from the background would otherwise
      // raise this signal again at once, and be restarted, for ever.
      SetAction(signalNumber, SIG_IGN);
      Wake();
      break;
    case SignalAnswer::Fault:
      SetAction(signalNumber, SIG_DFL);
      // Either the faulting instruction runs again on return, or the signal
      // comes again once this handler is left.
      if (!FaultRepeatsOnReturn(signalNumber, info->si_code)) ::raise(signalNumber);
      break;
    case SignalAnswer::Ignore:
      // The write that raised it fails with EPIPE, and says so.
      break;
  }
  errno = savedErrno;
}

bool Install(int signalNumber) {
  struct sigaction action = {};
  action.sa_sigaction = NoteSignal;
  sigemptyset(&action.sa_mask);
  // A driver call that a signal interrupts goes on.
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  return ::sigaction(signalNumber, &action, nullptr) == 0;
}

// Only over the default action: a signal ignored by whoever started the
// program stays ignored, and one that another part of the process handles
// (a sanitizer, a crash reporter) stays with it.
bool IsDefault(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

void KeepFromChildrenAndNeverBlock(int fd) {
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void Unblock(int signalNumber) {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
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
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });

  std::vector<int> handled = EndSignals();
  for (const int signalNumber : SuspendSignals()) handled.push_back(signalNumber);
  for (const int signalNumber : handled) {
    if (signalNumber <= 0 || signalNumber >= kMostSignals) continue;
    if (::sigaction(signalNumber, nullptr, &previous[signalNumber]) != 0) continue;
    if (!IsDefault(previous[signalNumber])) continue;
    installed[signalNumber] = Install(signalNumber);
  }
}

EndRequests::~EndRequests() {
  for (int signalNumber = 0; signalNumber < kMostSignals; ++signalNumber) {
    if (installed[signalNumber]) ::sigaction(signalNumber, &previous[signalNumber], nullptr);
    installed[signalNumber] = false;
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
  if (requestedBy != 0) {
    // An end asked for wins over a suspension: the program goes.
    emit requested();
    return;
  }
  const int signalNumber = suspendBy;
  if (signalNumber == 0) return;
  suspendBy = 0;
  emit suspending();
  // Stopped here, as the signal's default action stops a process, until it
  // is continued; a process group without a terminal's job control (an
  // orphaned one) is not stopped, and goes on at once.
  SetAction(signalNumber, SIG_DFL);
  Unblock(signalNumber);
  ::raise(signalNumber);
  if (installed[signalNumber]) Install(signalNumber);
}

int EndRequests::ExitStatus() const {
  // The shells' status of a program ended by a signal, should raising it
  // again not end the program.
  return requestedBy == 0 ? 0 : 128 + requestedBy;
}

void EndRequests::EndAsRequested() {
  const int signalNumber = requestedBy;
  if (signalNumber == 0) return;
  SetAction(signalNumber, SIG_DFL);
  Unblock(signalNumber);
  ::raise(signalNumber);
}

}  // namespace kerrow::app
