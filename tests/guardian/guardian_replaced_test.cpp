// The panel's watch over its real guardian, on the stop-log driver: a
// guardian that is frozen, killed or never starts is noticed within 0.5 s
// and replaced at once (armed again during a motion), so that the axis is
// still stopped when the panel dies later; a frozen one is killed and never
// acts when it would wake. And what the guardian needs at the moment it
// acts: nothing new (the device is held from the arm, whatever the bus's
// opens then cost), no descriptor but its own, and a connection that works
// when the panel was started with standard input closed.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "guardian/messages.h"
#include "guardian_process.h"

namespace kerrow::guardian::testing {
namespace {

using namespace std::chrono_literals;

const std::string kWriteStop = "ibwrt(1,\"E\\r\\n\")";

std::size_t Count(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

class GuardianReplaced : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kerrow-guardian-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    log_ = folder_ + "/bus.log";
    flood_ = folder_ + "/flood";
    ::setenv("LD_LIBRARY_PATH", KERROW_STOP_LOG_DIR, 1);
    ::setenv("KERROW_GUARDIAN_TEST_LOG", log_.c_str(), 1);
    ::setenv("KERROW_GUARDIAN_TEST_FLOOD", flood_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KERROW_GUARDIAN_TEST_FLOOD");
    std::remove(flood_.c_str());
    std::remove(log_.c_str());
    ::rmdir(folder_.c_str());
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  // Beats as the panel's timer does (more often: every 10 ms) until the
  // link has a guardian other than `old`; the milliseconds that took.
  static double BeatUntilReplaced(link::GuardianLink& link, pid_t old) {
    const long long began = MicrosNow();
    for (int i = 0; i < 300; ++i) {
      link.Beat();
      const pid_t now = AwaitGuardian(::getpid(), old, 0ms);
      if (now > 0) return static_cast<double>(MicrosNow() - began) / 1000.0;
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

  std::string folder_;
  std::string log_;
  std::string flood_;
};

TEST_F(GuardianReplaced, AFrozenGuardianIsKilledAndReplacedWithinHalfASecond) {
  std::ostringstream said;
  std::unique_ptr<link::GuardianLink> link =
      StartGuardian(KERROW_GUARDIAN_PATH, Reach::SystemDriver, said);
  ASSERT_TRUE(link->Arm(0, 7, "E"));
  const pid_t frozen = AwaitGuardian(::getpid(), -1, 5s);
  ASSERT_GT(frozen, 0);
  AwaitCalls(log_, 1, 5s);  // its open at the arm
  link->Beat();
  std::this_thread::sleep_for(50ms);
  ::kill(frozen, SIGSTOP);
  const double noticed = BeatUntilReplaced(*link, frozen);
  std::cout << "frozen guardian replaced " << noticed << " ms after SIGSTOP\n";
  ASSERT_GT(noticed, 0.0) << said.str();
  EXPECT_LT(noticed, 500.0);
  EXPECT_TRUE(link->Guarded());
  // Killed, not let go: woken, it could not stop anything.
  ::kill(frozen, SIGCONT);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Count(CallsOf(ReadLog(log_)), kWriteStop), 0u);
  // The new one is armed: the panel's end is stopped by it, once.
  link.reset();
  AwaitCalls(log_, 4, 10s);
  std::this_thread::sleep_for(200ms);
  const std::vector<std::string> calls = CallsOf(ReadLog(log_));
  EXPECT_EQ(calls, (std::vector<std::string>{"ibdev(0,7)", "ibdev(0,7)", kWriteStop, "ibonl(1,0)"}))
      << said.str();
}

// The row: the guardian ended from outside during a motion, the
// panel killed 1.5 s later: the axis is stopped all the same.
TEST_F(GuardianReplaced, GuardianEndedThenPanelKilled_TheReplacementStops) {
  for (const int signal : {SIGTERM, SIGKILL}) {
    std::remove(log_.c_str());
    const pid_t panel = StartBeatingPanel(KERROW_GUARDIAN_PATH, /*quietGuardian=*/true);
    ASSERT_GT(panel, 0);
    const pid_t first = AwaitGuardian(panel, -1, 5s);
    ASSERT_GT(first, 0);
    ::kill(first, signal);
    // The panel beats every 20 ms: its next look finds the guardian gone.
    EXPECT_GT(AwaitGuardian(panel, first, 500ms), 0) << signal;
    std::this_thread::sleep_for(1500ms);
    const long long killed = MicrosNow();
    ::kill(panel, SIGKILL);
    ::waitpid(panel, nullptr, 0);
    const std::vector<LoggedCall> calls = AwaitCalls(log_, 4, 10s);
    ASSERT_EQ(CallsOf(calls),
              (std::vector<std::string>{"ibdev(0,7)", "ibdev(0,7)", kWriteStop, "ibonl(1,0)"}))
        << signal;
    EXPECT_LT(calls[2].micros - killed, 1000000) << signal;
  }
}

TEST_F(GuardianReplaced, AGuardianThatCannotBeHadLeavesTheMotionUnguarded) {
  for (const std::string& executable :
       {std::string("/nonexistent/kerrow-control-guardian"), std::string("/bin/true")}) {
    std::ostringstream said;
    std::unique_ptr<link::GuardianLink> link = StartGuardian(executable, Reach::SystemDriver, said);
    // One that never starts fails the arm at once; one that ends as soon
    // as it starts is seen at the looks after, and replaced only so often.
    bool armed = link->Arm(0, 7, "E");
    for (int i = 0; i < 50 && link->Guarded(); ++i) {
      std::this_thread::sleep_for(10ms);
      link->Beat();
    }
    EXPECT_FALSE(link->Guarded()) << executable << ": " << said.str();
    if (executable[1] == 'n') {
      EXPECT_FALSE(armed);
    }
    link->Disarm();
    EXPECT_TRUE(link->Guarded()) << executable;
    // The next motion tries again. One that ends as soon as it starts may
    // be seen gone by the arm's own look already (a loaded machine), so
    // only the one that never starts has a fixed answer here.
    armed = link->Arm(0, 7, "E");
    if (executable[1] == 'n') {
      EXPECT_FALSE(armed) << "the next motion tries again";
    }
    const char* why = executable[1] == 'n' ? "could not be started" : "no guardian could be had";
    EXPECT_NE(said.str().find(why), std::string::npos) << said.str();
  }
}

TEST_F(GuardianReplaced, BetweenMotionsALostGuardianIsReplacedBeforeTheArmReturns) {
  std::unique_ptr<link::GuardianLink> link =
      StartGuardian(KERROW_GUARDIAN_PATH, Reach::SystemDriver, std::cerr);
  const pid_t first = AwaitGuardian(::getpid(), -1, 5s);
  ASSERT_GT(first, 0);
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  // No look in between: the arm itself finds it gone.
  ASSERT_TRUE(link->Arm(0, 7, "E"));
  EXPECT_GT(AwaitGuardian(::getpid(), first, 0ms), 0);
  link.reset();
  EXPECT_EQ(CallsOf(AwaitCalls(log_, 3, 10s)), StopAt0_7());
}

TEST_F(GuardianReplaced, TheStopNeedsNoNewOpenWhateverTheBusCostsThen) {
  const pid_t panel = StartBeatingPanel(KERROW_GUARDIAN_PATH);
  ASSERT_GT(panel, 0);
  ASSERT_EQ(CallsOf(AwaitCalls(log_, 1, 5s)), std::vector<std::string>{"ibdev(0,7)"});
  // From now on every new open waits 2 s.
  std::ofstream(flood_).put('x');
  const long long killed = MicrosNow();
  ::kill(panel, SIGKILL);
  ::waitpid(panel, nullptr, 0);
  const std::vector<LoggedCall> calls = AwaitCalls(log_, 3, 10s);
  ASSERT_EQ(CallsOf(calls), StopAt0_7());
  EXPECT_LT(calls[1].micros - killed, 500000);
}

TEST_F(GuardianReplaced, TheGuardianHoldsNoDescriptorButItsOwn) {
  // One the panel inherited from its launcher, not close-on-exec.
  int launcher[2];
  ASSERT_EQ(::pipe(launcher), 0);
  std::unique_ptr<link::GuardianLink> link =
      StartGuardian(KERROW_GUARDIAN_PATH, Reach::SystemDriver, std::cerr);
  const pid_t guardian = AwaitGuardian(::getpid(), -1, 5s);
  ASSERT_GT(guardian, 0);
  // Its answer to a beat: its setup is done by then.
  ASSERT_TRUE(link->Arm(0, 7, "E"));
  AwaitCalls(log_, 1, 5s);
  std::set<int> open;
  if (DIR* fds = ::opendir(("/proc/" + std::to_string(guardian) + "/fd").c_str())) {
    while (const dirent* entry = ::readdir(fds)) {
      if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
    }
    ::closedir(fds);
  }
  EXPECT_EQ(open, (std::set<int>{0, 1, 2, 3}));
  ::close(launcher[0]);
  ::close(launcher[1]);
  link->Disarm();
}

TEST_F(GuardianReplaced, APanelStartedWithStandardInputClosedIsGuarded) {
  for (const bool openedFirst : {false, true}) {
    std::remove(log_.c_str());
    const pid_t panel = ::fork();
    if (panel == 0) {
      ::close(0);
      if (openedFirst) {
        OpenStandardDescriptors();
        if (::fcntl(0, F_GETFD) < 0) ::_exit(3);
      }
      std::unique_ptr<link::GuardianLink> link =
          StartGuardian(KERROW_GUARDIAN_PATH, Reach::SystemDriver, std::cerr);
      if (!link->Arm(0, 7, "E")) ::_exit(4);
      for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(20ms);
        link->Beat();
      }
      ::_exit(link->Guarded() ? 0 : 5);
    }
    int status = -1;
    ::waitpid(panel, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << openedFirst;
    EXPECT_EQ(CallsOf(AwaitCalls(log_, 3, 10s)), StopAt0_7()) << openedFirst;
  }
}

}  // namespace
}  // namespace kerrow::guardian::testing
