// The signals reaching a running program: each one that ends the process by
// default, sent by another process, reaches the event loop as a request to
// end, and the program then ends by that same signal; a fault of the
// program's own ends it at once, as before; its own broken pipe fails the
// write and nothing else; a signal ignored at start, or handled by another
// part of the process, stays as it was; a stop signal reaches the loop
// first, then the process stops until it is continued.
//
// Each case runs in a process of its own (a death test), which plays the
// program: the event loop, the requests, and a helper process that sends
// the signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/end_requests.h"

using kerrow::app::EndRequests;

namespace {

// What a case's process reports when nothing reached its event loop.
constexpr int kNothingCame = 200;

// Plays the program in a death test's process: the event loop with the
// requests installed, `arrive` run from the loop. Reports on standard error
// what reached the loop, ends as the program ends (EndAsRequested), and
// otherwise exits with 0.
[[noreturn]] void RunLikeTheProgram(const std::function<void()>& arrive, int patienceMs = 5000,
                                    const std::function<void()>& before = nullptr) {
  const rlimit noCore = {0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (before) before();
  int argc = 1;
  char name[] = "end_requests_test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  EndRequests requests;
  QObject::connect(&requests, &EndRequests::requested,
                   [&requests] { QCoreApplication::exit(requests.ExitStatus()); });
  QObject::connect(&requests, &EndRequests::suspending, [] {
    std::fprintf(stderr, "suspending\n");
    // Runs once the process goes on.
    QTimer::singleShot(0, [] { QCoreApplication::exit(kNothingCame); });
  });
  QTimer::singleShot(0, arrive);
  QTimer::singleShot(patienceMs, [] { QCoreApplication::exit(kNothingCame); });
  const int status = QCoreApplication::exec();
  if (status == kNothingCame) {
    std::fprintf(stderr, "nothing came\n");
    std::fflush(stderr);
    std::_Exit(0);
  }
  std::fprintf(stderr, "requested %d\n", status);
  std::fflush(stderr);
  requests.EndAsRequested();
  std::fprintf(stderr, "still here\n");
  std::fflush(stderr);
  std::_Exit(3);
}

// From a helper process, as kill(1) sends it.
void SendFromAnotherProcess(int signalNumber) {
  const pid_t target = ::getpid();
  const pid_t helper = ::fork();
  if (helper == 0) {
    ::kill(target, signalNumber);
    ::_exit(0);
  }
  ::waitpid(helper, nullptr, 0);
}

// A handler of another part of the process (a sanitizer's) is in place.
bool HandledElsewhere(int signalNumber) {
  struct sigaction action = {};
  ::sigaction(signalNumber, nullptr, &action);
  return (action.sa_flags & SA_SIGINFO) != 0 ||
         (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

// A planted fault that took a fault for a request would repeat it for ever:
// the alarm ends that.
void AlarmAfterTenSeconds() {
  ::signal(SIGALRM, SIG_DFL);
  ::alarm(10);
}

std::string Requested(int signalNumber) {
  return "^requested " + std::to_string(128 + signalNumber) + "\n$";
}

class Sent : public testing::TestWithParam<int> {};

}  // namespace

TEST_P(Sent, ReachesTheEventLoopThenEndsTheProgramByItself) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int signalNumber = GetParam();
  // A sanitizer's own handler stays in front of the program's.
  if (HandledElsewhere(signalNumber)) {
    GTEST_SKIP() << "signal " << signalNumber
                 << " has another handler in this process (a sanitizer's), which stays "
                    "in front of the program's";
  }
  // (The test framework starts its death tests with SIGPROF ignored.)
  EXPECT_EXIT(RunLikeTheProgram([signalNumber] { SendFromAnotherProcess(signalNumber); }, 5000,
                                [signalNumber] { ::signal(signalNumber, SIG_DFL); }),
              testing::KilledBySignal(signalNumber), Requested(signalNumber));
}

INSTANTIATE_TEST_SUITE_P(EverySignalThatEndsTheProcess, Sent,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                         SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                         SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT,
                                         SIGRTMIN, SIGRTMIN + 7, SIGRTMAX),
                         [](const testing::TestParamInfo<int>& info) {
                           return "signal_" + std::to_string(info.param);
                         });

TEST(OwnFault, EndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (HandledElsewhere(SIGSEGV) || HandledElsewhere(SIGFPE))
    GTEST_SKIP() << "SIGSEGV or SIGFPE has another handler in this process (a sanitizer's)";
  EXPECT_EXIT(RunLikeTheProgram([] {
                AlarmAfterTenSeconds();
                volatile int* volatile nowhere = nullptr;
                *nowhere = 1;
              }),
              testing::KilledBySignal(SIGSEGV), "^$");
  EXPECT_EXIT(RunLikeTheProgram([] {
                AlarmAfterTenSeconds();
                volatile int one = 1;
                volatile int zero = 0;
                volatile int quotient = one / zero;
                static_cast<void>(quotient);
              }),
              testing::KilledBySignal(SIGFPE), "^$");
  // Raised by the program itself: no request either.
  EXPECT_EXIT(RunLikeTheProgram([] { ::raise(SIGSEGV); }), testing::KilledBySignal(SIGSEGV), "^$");
}

TEST(OwnFault, AbortEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (HandledElsewhere(SIGABRT))
    GTEST_SKIP() << "SIGSEGV or SIGFPE has another handler in this process (a sanitizer's)";
  EXPECT_EXIT(RunLikeTheProgram([] { std::abort(); }), testing::KilledBySignal(SIGABRT), "^$");
}

TEST(OwnBrokenPipe, FailsTheWriteAndEndsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunLikeTheProgram(
                  [] {
                    int pipeEnds[2];
                    if (::pipe(pipeEnds) != 0) std::_Exit(5);
                    ::close(pipeEnds[0]);
                    const ssize_t written = ::write(pipeEnds[1], "E\r\n", 3);
                    std::fprintf(stderr, "%s\n",
                                 written < 0 && errno == EPIPE ? "EPIPE" : "not EPIPE");
                  },
                  500),
              testing::ExitedWithCode(0), "^EPIPE\nnothing came\n$");
}

TEST(LeftAsItWas, AnIgnoredSignalAndAnotherHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // nohup, a background job: ignored from the start.
  EXPECT_EXIT(RunLikeTheProgram([] { SendFromAnotherProcess(SIGHUP); }, 500,
                                [] { ::signal(SIGHUP, SIG_IGN); }),
              testing::ExitedWithCode(0), "^nothing came\n$");
  // Handled by another part of the process.
  EXPECT_EXIT(RunLikeTheProgram([] { SendFromAnotherProcess(SIGUSR2); }, 500,
                                [] {
                                  ::signal(SIGUSR2, [](int) {
                                    static const char kLine[] = "its own handler\n";
                                    [[maybe_unused]] const ssize_t n =
                                        ::write(2, kLine, sizeof kLine - 1);
                                  });
                                }),
              testing::ExitedWithCode(0), "^its own handler\nnothing came\n$");
}

namespace {

// The state letter of a process in /proc ("T" stopped).
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

// A helper that sends the stop signal, sees the program stopped, continues
// it, and tells by its exit status whether it saw it stopped.
pid_t StopAndContinueFromAnotherProcess(int signalNumber) {
  const pid_t target = ::getpid();
  const pid_t helper = ::fork();
  if (helper == 0) {
    ::kill(target, signalNumber);
    bool stopped = false;
    for (int i = 0; i < 1000 && !stopped; ++i) {
      stopped = StateOf(target) == 'T';
      if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(target, SIGCONT);
    ::_exit(stopped ? 0 : 1);
  }
  return helper;
}

// Plays the program that a stop signal reaches twice (the handler is back
// after the first): reports each suspension, and whether the helper saw the
// process stopped.
[[noreturn]] void SuspendLikeTheProgram(int signalNumber) {
  // A job of a shell with job control: a process group of its own in its
  // parent's session, which the stop signals stop.
  ::setpgid(0, 0);
  int argc = 1;
  char name[] = "end_requests_test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  EndRequests requests;
  QObject::connect(&requests, &EndRequests::suspending, [] {
    std::fprintf(stderr, "suspending\n");
    // Runs once the process goes on.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  });
  for (int round = 0; round < 2; ++round) {
    pid_t helper = 0;
    QTimer::singleShot(
        0, [&helper, signalNumber] { helper = StopAndContinueFromAnotherProcess(signalNumber); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kNothingCame); });
    guard.start(10000);
    const int status = QCoreApplication::exec();
    int helperStatus = -1;
    if (helper > 0) ::waitpid(helper, &helperStatus, 0);
    const bool seen = WIFEXITED(helperStatus) && WEXITSTATUS(helperStatus) == 0;
    std::fprintf(stderr, "%s\n",
                 status == kNothingCame ? "nothing came"
                 : seen                 ? "stopped, then continued"
                                        : "never stopped");
  }
  std::fflush(stderr);
  std::_Exit(0);
}

class Stopped : public testing::TestWithParam<int> {};

}  // namespace

TEST_P(Stopped, ReachesTheEventLoopThenStopsTheProcessUntilContinued) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SuspendLikeTheProgram(GetParam()), testing::ExitedWithCode(0),
              "^suspending\nstopped, then continued\nsuspending\nstopped, then continued\n$");
}

INSTANTIATE_TEST_SUITE_P(StopSignals, Stopped, testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const testing::TestParamInfo<int>& info) {
                           return "signal_" + std::to_string(info.param);
                         });
