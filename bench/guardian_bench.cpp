// The guardian's delay: from the moment its panel is killed (SIGKILL) or
// frozen (SIGSTOP) during a motion to the moment the stop command is on the
// bus, with the real guardian started the panel's way on a driver library
// that logs every call with its time; the SIGKILL once more with every new
// open of the bus taking 2 s (a flood of connections, a trace nobody
// reads), which the guardian's stop must not wait for. Reference, in the
// same run: a bare process that reads a socket pair whose other end belongs
// to a process that is killed, the system's own part of the SIGKILL figure.
//
// And the panel's side: from the moment its guardian is killed (SIGKILL) or
// frozen (SIGSTOP) during a motion to the moment the panel's link has a new
// one armed in its place, with the panel's looks every 100 ms (its event
// loop's timer, the sparsest they come; a motion's driver calls look too).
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
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "guardian/guardian_process.h"  // tests/guardian
#include "guardian/messages.h"

using namespace kerrow::guardian;
using namespace kerrow::guardian::testing;

namespace {

// Milliseconds from the signal to the stop's write; negative when no stop.
// With `flood`, every open after the guardian's own at its arm takes 2 s.
double OneRound(const std::string& log, int signal, const std::string& flood = {}) {
  std::remove(log.c_str());
  std::remove(flood.c_str());
  const pid_t panel = StartBeatingPanel(KERROW_GUARDIAN_PATH, /*quietGuardian=*/true);
  if (panel <= 0) return -1;
  if (!flood.empty()) {
    if (AwaitCalls(log, 1, std::chrono::seconds(5)).size() != 1) return -1;
    std::ofstream(flood).put('x');
  }
  const long long sent = MicrosNow();
  ::kill(panel, signal);
  const std::vector<LoggedCall> calls = AwaitCalls(log, 3, std::chrono::seconds(10));
  ::kill(panel, SIGKILL);
  ::waitpid(panel, nullptr, 0);
  std::remove(flood.c_str());
  if (CallsOf(calls) != StopAt0_7()) return -1;
  return static_cast<double>(calls[1].micros - sent) / 1000.0;
}

// Milliseconds from the guardian's signal to a new one armed in its place;
// negative when none came. The signal falls anywhere between two looks.
double OneNotice(int signal, std::mt19937& random) {
  using namespace std::chrono_literals;
  std::ostringstream said;
  std::unique_ptr<kerrow::link::GuardianLink> link =
      StartGuardian(KERROW_GUARDIAN_PATH, Reach::SystemDriver, said);
  if (!link->Arm(0, 7, "E")) return -1;
  const pid_t guardian = AwaitGuardian(::getpid(), -1, 5s);
  if (guardian <= 0) return -1;
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(100ms);
    link->Beat();
  }
  const auto lastLook = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::microseconds(random() % 100000));
  const long long sent = MicrosNow();
  ::kill(guardian, signal);
  double noticed = -1;
  std::this_thread::sleep_until(lastLook + 100ms);
  for (int i = 0; i < 30 && noticed < 0; ++i) {
    link->Beat();
    if (said.str().find("a new one takes over") != std::string::npos && link->Guarded()) {
      noticed = static_cast<double>(MicrosNow() - sent) / 1000.0;
    }
    std::this_thread::sleep_for(100ms);
  }
  link->Disarm();
  link.reset();
  // Every guardian of this round ended (the last takes its device offline)
  // before the next round's log begins.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (::waitpid(-1, nullptr, WNOHANG) >= 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  return noticed;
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

  const std::string flood = std::string(folder) + "/flood";
  ::setenv("KERROW_GUARDIAN_TEST_FLOOD", flood.c_str(), 1);

  std::vector<double> killed, flooded, frozen, reference, ended, stuck;
  std::mt19937 random(25);
  for (int i = 0; i < rounds; ++i) {
    killed.push_back(OneRound(log, SIGKILL));
    flooded.push_back(OneRound(log, SIGKILL, flood));
    frozen.push_back(OneRound(log, SIGSTOP));
    reference.push_back(OneReference());
    ended.push_back(OneNotice(SIGKILL, random));
    stuck.push_back(OneNotice(SIGSTOP, random));
  }
  std::printf("guardian: silence limit %lld ms, beats at least every %lld ms while armed\n",
              static_cast<long long>(kSilenceLimit.count()),
              static_cast<long long>(kBeatSpacing.count()));
  Print("stop after the panel's SIGKILL", killed);
  Print("the same, every new open taking 2 s", flooded);
  Print("stop after the panel's SIGSTOP (a freeze)", frozen);
  Print("reference: a socket pair's end seen", reference);
  std::printf("panel: answers awaited for %lld ms, looks every 100 ms at the sparsest\n",
              static_cast<long long>(kAnswerLimit.count()));
  Print("new guardian after the guardian's SIGKILL", ended);
  Print("new guardian after the guardian's SIGSTOP", stuck);
  std::remove(log.c_str());
  ::rmdir(folder);
  const auto stopped = [](const std::vector<double>& delays) {
    return *std::min_element(delays.begin(), delays.end()) >= 0;
  };
  return stopped(killed) && stopped(flooded) && stopped(frozen) && stopped(ended) && stopped(stuck)
             ? 0
             : 1;
}
