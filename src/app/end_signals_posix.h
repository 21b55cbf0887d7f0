#pragma once
// Which POSIX signals end the program from outside, and what the program
// does with each one that arrives. Free of Qt and of any state, so that the
// signal handler can ask it and a test can ask it anything.
//
// Every signal whose default action ends the process is a request to end
// the program: the window stops a held jog or an awaited motion, takes the
// device offline, and the program then ends by that same signal. Two kinds
// of arrival are no request, though:
// - a fault of the program's own (a bad memory access, an abort, a trap):
//   the kernel or the program itself raised it, and nothing may run in a
//   process that is no longer sound: the signal's default action, at once;
// - SIGPIPE from the program's own write to a pipe or socket whose reader
//   has gone (a network GPIB driver's connection dropped): the write fails
//   with EPIPE, the driver reports the failure, and the window shows it. The
//   program stays, as the one place where the operator still sees the axis
//   and can try again.
// The same fault signals sent by another process (kill, sigqueue) are
// requests like any other.
//
// The stop signals (Ctrl+Z in a terminal, a background job that touches the
// terminal) suspend the program once the window has stopped a held jog or an
// awaited motion; the device stays online, and the program goes on after it
// is continued.

#include <vector>

namespace kerrow::app {

enum class SignalAnswer {
  // The window stops what moves, takes the device offline, and the program
  // ends by the signal.
  End,
  // The window stops what moves; then the program stops as the signal's
  // default action stops it.
  Suspend,
  // The program's own fault: the default action at once, nothing else runs.
  Fault,
  // The program's own write to a closed pipe: nothing; the write fails.
  Ignore,
};

// The signals whose default action ends the process, on this system: the
// termination signals, the fault signals, the timers and limits, and every
// real-time signal. SIGKILL is not among them: it cannot be handled.
std::vector<int> EndSignals();
// The signals whose default action stops the process and that can be
// handled: SIGTSTP, SIGTTIN, SIGTTOU.
std::vector<int> SuspendSignals();

// What to do with `signalNumber` as it arrived: `siCode` and `senderPid` are
// the si_code and si_pid of its siginfo_t, `ownPid` this process's id. A
// signal of neither list is answered End. Async-signal-safe: the handler
// calls it.
SignalAnswer AnswerTo(int signalNumber, int siCode, long senderPid, long ownPid);

// For a Fault: true when returning from the handler runs the faulting
// instruction again (a bad memory access, an illegal instruction, a bad
// division), which then ends the process with the kernel's own account of
// the fault; false when the signal must be raised again. Async-signal-safe.
bool FaultRepeatsOnReturn(int signalNumber, int siCode);

}  // namespace kerrow::app
