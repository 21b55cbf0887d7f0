// Which signals end or suspend the program, and the answer to each arrival:
// sent by another process, raised by the kernel for a fault, raised by the
// program itself.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/end_signals_posix.h"

using kerrow::app::AnswerTo;
using kerrow::app::EndSignals;
using kerrow::app::FaultRepeatsOnReturn;
using kerrow::app::SignalAnswer;
using kerrow::app::SuspendSignals;

namespace {

constexpr long kOwn = 4242;
constexpr long kOther = 77;

bool Contains(const std::vector<int>& signals, int signalNumber) {
  return std::find(signals.begin(), signals.end(), signalNumber) != signals.end();
}

}  // namespace

TEST(EndSignals, EveryOneThatEndsTheProcessByDefault) {
  const std::vector<int> ends = EndSignals();
  for (const int signalNumber :
       {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ,
        SIGVTALRM, SIGPROF, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    EXPECT_TRUE(Contains(ends, signalNumber)) << "signal " << signalNumber;
  }
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    EXPECT_TRUE(Contains(ends, signalNumber)) << "real-time signal " << signalNumber;
  }
}

TEST(EndSignals, NoneThatCannotBeHandledOrDoesNotEndTheProcess) {
  const std::vector<int> ends = EndSignals();
  const std::vector<int> suspends = SuspendSignals();
  for (const int signalNumber :
       {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGWINCH, SIGURG, SIGTSTP, SIGTTIN, SIGTTOU}) {
    EXPECT_FALSE(Contains(ends, signalNumber)) << "signal " << signalNumber;
  }
  // The C library's own real-time signals, below SIGRTMIN, stay its own.
  // (On Linux the real-time signals begin at 32; glibc takes 32 and 33.)
  for (int signalNumber = 32; signalNumber < SIGRTMIN; ++signalNumber) {
    EXPECT_FALSE(Contains(ends, signalNumber)) << "the C library's signal " << signalNumber;
  }
  EXPECT_EQ(suspends, (std::vector<int>{SIGTSTP, SIGTTIN, SIGTTOU}));
  // Each once.
  std::vector<int> sorted = ends;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

struct Arrival {
  const char* what;
  int signalNumber;
  int siCode;
  long sender;
  SignalAnswer answer;
};

class AnswerToArrival : public testing::TestWithParam<Arrival> {};

TEST_P(AnswerToArrival, IsTheOneExpected) {
  const Arrival& arrival = GetParam();
  EXPECT_EQ(AnswerTo(arrival.signalNumber, arrival.siCode, arrival.sender, kOwn), arrival.answer)
      << arrival.what;
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, AnswerToArrival,
    testing::Values(
        // Requests: from kill, sigqueue, tgkill, a terminal, a limit.
        Arrival{"kill -TERM", SIGTERM, SI_USER, kOther, SignalAnswer::End},
        Arrival{"the terminal's Ctrl+C", SIGINT, SI_KERNEL, 0, SignalAnswer::End},
        Arrival{"kill -USR1", SIGUSR1, SI_USER, kOther, SignalAnswer::End},
        Arrival{"its own SIGTERM", SIGTERM, SI_TKILL, kOwn, SignalAnswer::End},
        Arrival{"sigqueue SIGRTMIN", SIGRTMIN, SI_QUEUE, kOther, SignalAnswer::End},
        Arrival{"kill -RTMAX", SIGRTMAX, SI_USER, kOther, SignalAnswer::End},
        Arrival{"the CPU time limit", SIGXCPU, SI_KERNEL, 0, SignalAnswer::End},
        Arrival{"its own timer's SIGALRM", SIGALRM, SI_KERNEL, 0, SignalAnswer::End},
        Arrival{"the file size limit on its own write", SIGXFSZ, SI_USER, kOwn, SignalAnswer::End},
        // Fault signals: requests when another process sends them.
        Arrival{"kill -SEGV", SIGSEGV, SI_USER, kOther, SignalAnswer::End},
        Arrival{"sigqueue SIGBUS", SIGBUS, SI_QUEUE, kOther, SignalAnswer::End},
        Arrival{"tgkill SIGFPE", SIGFPE, SI_TKILL, kOther, SignalAnswer::End},
        Arrival{"kill -ILL", SIGILL, SI_USER, kOther, SignalAnswer::End},
        Arrival{"kill -TRAP", SIGTRAP, SI_USER, kOther, SignalAnswer::End},
        Arrival{"kill -SYS", SIGSYS, SI_USER, kOther, SignalAnswer::End},
        Arrival{"kill -ABRT", SIGABRT, SI_USER, kOther, SignalAnswer::End},
        // ... and faults of the program's own otherwise.
        Arrival{"a bad memory access", SIGSEGV, SEGV_MAPERR, 0, SignalAnswer::Fault},
        Arrival{"a protection fault", SIGSEGV, SI_KERNEL, 0, SignalAnswer::Fault},
        Arrival{"a misaligned access", SIGBUS, BUS_ADRALN, 0, SignalAnswer::Fault},
        Arrival{"a division by zero", SIGFPE, FPE_INTDIV, 0, SignalAnswer::Fault},
        Arrival{"an illegal instruction", SIGILL, ILL_ILLOPN, 0, SignalAnswer::Fault},
        Arrival{"a breakpoint", SIGTRAP, TRAP_BRKPT, 0, SignalAnswer::Fault},
        Arrival{"a refused system call", SIGSYS, 1 /* SYS_SECCOMP */, 0, SignalAnswer::Fault},
        Arrival{"abort()", SIGABRT, SI_TKILL, kOwn, SignalAnswer::Fault},
        Arrival{"raise(SIGSEGV)", SIGSEGV, SI_TKILL, kOwn, SignalAnswer::Fault},
        Arrival{"a posix timer's SIGSEGV", SIGSEGV, SI_TIMER, 0, SignalAnswer::Fault},
        // SIGPIPE: a request from another process; its own broken pipe is
        // the write's failure, not an end.
        Arrival{"kill -PIPE", SIGPIPE, SI_USER, kOther, SignalAnswer::End},
        Arrival{"its own write to a closed socket", SIGPIPE, SI_USER, kOwn, SignalAnswer::Ignore},
        // Stop signals, whoever sends them.
        Arrival{"the terminal's Ctrl+Z", SIGTSTP, SI_KERNEL, 0, SignalAnswer::Suspend},
        Arrival{"kill -TSTP", SIGTSTP, SI_USER, kOther, SignalAnswer::Suspend},
        Arrival{"a background write to the terminal", SIGTTOU, SI_KERNEL, 0, SignalAnswer::Suspend},
        Arrival{"kill -TTIN", SIGTTIN, SI_USER, kOther, SignalAnswer::Suspend}),
    [](const testing::TestParamInfo<Arrival>& info) {
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      }
      return name;
    });

TEST(FaultRepeatsOnReturn, OnlyForTheFaultingInstruction) {
  EXPECT_TRUE(FaultRepeatsOnReturn(SIGSEGV, SEGV_MAPERR));
  EXPECT_TRUE(FaultRepeatsOnReturn(SIGSEGV, SI_KERNEL));
  EXPECT_TRUE(FaultRepeatsOnReturn(SIGBUS, BUS_ADRERR));
  EXPECT_TRUE(FaultRepeatsOnReturn(SIGFPE, FPE_INTDIV));
  EXPECT_TRUE(FaultRepeatsOnReturn(SIGILL, ILL_ILLOPC));
  // Raised, not faulted: nothing would repeat it.
  EXPECT_FALSE(FaultRepeatsOnReturn(SIGSEGV, SI_TKILL));
  EXPECT_FALSE(FaultRepeatsOnReturn(SIGABRT, SI_TKILL));
  // The program would go on past the breakpoint or the refused call.
  EXPECT_FALSE(FaultRepeatsOnReturn(SIGTRAP, TRAP_BRKPT));
  EXPECT_FALSE(FaultRepeatsOnReturn(SIGSYS, 1));
}
