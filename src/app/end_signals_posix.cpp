#include "app/end_signals_posix.h"

#include <signal.h>

namespace kerrow::app {

namespace {

// Raised by a faulting instruction, by abort(), or by the kernel for a bad
// system call; from another process they are requests like the rest.
bool IsFaultSignal(int signalNumber) {
  switch (signalNumber) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS:
    case SIGABRT:
      return true;
    default:
      return false;
  }
}

// Sent with kill, sigqueue or tgkill by another process. si_code above 0
// comes from the kernel (a fault, a terminal, a limit); SI_TIMER and the
// like are the process's own.
bool SentByAnotherProcess(int siCode, long senderPid, long ownPid) {
  const bool sent = siCode == SI_USER || siCode == SI_QUEUE || siCode == SI_TKILL;
  return sent && senderPid != ownPid;
}

}  // namespace

std::vector<int> EndSignals() {
  std::vector<int> signals = {// Asked for by a user, a terminal or a session.
                              SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                              // Limits and timers.
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                              // Faults, when another process sends them.
                              SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
  // Linux's own, which also end a process by default.
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#if defined(SIGPOLL) && defined(__linux__)
  signals.push_back(SIGPOLL);
#endif
  // The C library keeps the real-time signals below SIGRTMIN for its own
  // threads; from SIGRTMIN up they are the program's, and none of them is
  // used by the toolkit.
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    signals.push_back(signalNumber);
  }
  return signals;
}

std::vector<int> SuspendSignals() { return {SIGTSTP, SIGTTIN, SIGTTOU}; }

SignalAnswer AnswerTo(int signalNumber, int siCode, long senderPid, long ownPid) {
  switch (signalNumber) {
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
      // From the terminal (Ctrl+Z, a background read or write) or sent:
      // both suspend.
      return SignalAnswer::Suspend;
    case SIGPIPE:
      // The kernel signals a write to a broken pipe as sent by the writer.
      return SentByAnotherProcess(siCode, senderPid, ownPid) ? SignalAnswer::End
                                                             : SignalAnswer::Ignore;
    default:
      break;
  }
  if (IsFaultSignal(signalNumber) && !SentByAnotherProcess(siCode, senderPid, ownPid)) {
    return SignalAnswer::Fault;
  }
  return SignalAnswer::End;
}

bool FaultRepeatsOnReturn(int signalNumber, int siCode) {
  // A trap or a bad system call is not repeated: the program would go on.
  const bool fromInstruction = signalNumber == SIGSEGV || signalNumber == SIGBUS ||
                               signalNumber == SIGFPE || signalNumber == SIGILL;
  return fromInstruction && siCode > 0;
}

}  // namespace kerrow::app
