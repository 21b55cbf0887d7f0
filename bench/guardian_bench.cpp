// The guardian's delay: from the moment its panel is killed (SIGKILL) or
// frozen (SIGSTOP) during a motion to the moment the stop command is on the
// bus, with the real guardian started the panel's way on a driver library
// that logs every call with its time. Reference, in the same run: a bare
// process that reads a socket pair whose other end belongs to a process
// that is killed, the system's own part of the SIGKILL figure.
//
//   kerrow_bench_guardian [--rounds N]     (default 20)

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guardian/guardian_process.h"  // tests/guardian
#include "guardian/protocol.h"

using namespace kerrow::guardian;
using namespace kerrow::guardian::testing;

namespace {

// Milliseconds from the signal to the stop's write; negative when no stop.
double OneRound(const std::string& log, int signal) {
  std::remove(log.c_str());
  const pid_t panel = StartBeatingPanel(KERROW_GUARDIAN_PATH, /*quietGuardian=*/true);
  if (panel <= 0) return -1;
  const long long sent = MicrosNow();
  ::kill(panel, signal);
  const std::vector<LoggedCall> calls = AwaitCalls(log, 3, std::chrono::seconds(10));
  ::kill(panel, SIGKILL);
  ::waitpid(panel, nullptr, 0);
  if (CallsOf(calls) != StopAt0_7()) return -1;
  return static_cast<double>(calls[1].micros - sent) / 1000.0;
}

// The reference: how long a blocked read takes to see the end of a socket
// pair whose other end's process is killed.
double OneReference() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return -1;
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(ends[0]);
    ::pause();
    ::_exit(0);
  }
  ::close(ends[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const long long sent = MicrosNow();
  ::kill(holder, SIGKILL);
  char byte = 0;
  const ssize_t got = ::read(ends[0], &byte, 1);
  const long long seen = MicrosNow();
  ::close(ends[0]);
  ::waitpid(holder, nullptr, 0);
  return got == 0 ? static_cast<double>(seen - sent) / 1000.0 : -1;
}

void Print(const char* what, std::vector<double> delays) {
  std::sort(delays.begin(), delays.end());
  const bool failed = delays.empty() || delays.front() < 0;
  if (failed) {
    std::printf("%-44s FAILED (no stop, or not exactly one)\n", what);
    return;
  }
  std::printf("%-44s median %9.2f ms   max %9.2f ms   (%zu rounds)\n", what,
              delays[delays.size() / 2], delays.back(), delays.size());
}

}  // namespace

int main(int argc, char* argv[]) {
  int rounds = 20;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));
  char folder[] = "/tmp/kerrow-guardian-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  const std::string log = std::string(folder) + "/bus.log";
  ::setenv("LD_LIBRARY_PATH", KERROW_STOP_LOG_DIR, 1);
  ::setenv("KERROW_GUARDIAN_TEST_LOG", log.c_str(), 1);

  std::vector<double> killed, frozen, reference;
  for (int i = 0; i < rounds; ++i) {
    killed.push_back(OneRound(log, SIGKILL));
    frozen.push_back(OneRound(log, SIGSTOP));
    reference.push_back(OneReference());
  }
  std::printf("guardian: silence limit %lld ms, beats at least every %lld ms while armed\n",
              static_cast<long long>(kSilenceLimit.count()),
              static_cast<long long>(kBeatSpacing.count()));
  Print("stop after the panel's SIGKILL", killed);
  Print("stop after the panel's SIGSTOP (a freeze)", frozen);
  Print("reference: a socket pair's end seen", reference);
  std::remove(log.c_str());
  ::rmdir(folder);
  const auto stopped = [](const std::vector<double>& delays) {
    return *std::min_element(delays.begin(), delays.end()) >= 0;
  };
  return stopped(killed) && stopped(frozen) ? 0 : 1;
}
