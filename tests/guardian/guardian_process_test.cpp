// The real guardian, started the panel's way (StartGuardian) on a driver
// library that logs every call with its time: a panel that ends its
// connection armed, is killed with SIGKILL or frozen with SIGSTOP gets
// exactly one stop and the device offline; one that ends unarmed or
// disarmed gets nothing, and its guardian ends at once. The delays are
// printed: they are the figures of the guardian's limits.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "guardian/messages.h"
#include "guardian_process.h"

namespace kerrow::guardian::testing {
namespace {

using namespace std::chrono_literals;

class GuardianProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kerrow-guardian-test-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    folder_ = folder;
    log_ = folder_ + "/bus.log";
    ::setenv("LD_LIBRARY_PATH", KERROW_STOP_LOG_DIR, 1);
    ::setenv("KERROW_GUARDIAN_TEST_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    std::remove(log_.c_str());
    ::rmdir(folder_.c_str());
  }

  std::unique_ptr<link::GuardianLink> Start() {
    return StartGuardian(KERROW_GUARDIAN_PATH, Reach::SystemDriver, std::cerr);
  }

  // The guardians this process started have all ended, within `limit`.
  static bool GuardiansEnded(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
      if (pid < 0) return true;  // no child left
      if (pid == 0 && std::chrono::steady_clock::now() > deadline) return false;
      if (pid == 0) std::this_thread::sleep_for(1ms);
    }
  }

  std::string folder_;
  std::string log_;
};

TEST_F(GuardianProcess, ArmedPanelEndsItsConnection_OneStopThenTheGuardianEnds) {
  std::unique_ptr<link::GuardianLink> link = Start();
  link->Arm(0, 7, "E");
  link.reset();
  EXPECT_EQ(CallsOf(AwaitCalls(log_, 3, 10s)), StopAt0_7());
  EXPECT_TRUE(GuardiansEnded(10s));
  EXPECT_EQ(CallsOf(ReadLog(log_)), StopAt0_7());
}

// kerrow-control-sim's guardian reaches nothing: no process until a motion
// arms it, then one, which ends with the connection.
TEST_F(GuardianProcess, GuardianThatReachesNothing_StartedByTheFirstArm) {
  std::unique_ptr<link::GuardianLink> link =
      StartGuardian(KERROW_GUARDIAN_PATH, Reach::None, std::cerr);
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  link->Beat();
  link->Disarm();
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  link->Arm(0, 7, "E");
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), 0);
  link->Disarm();
  link.reset();
  EXPECT_TRUE(GuardiansEnded(10s));
  EXPECT_TRUE(ReadLog(log_).empty());
}

TEST_F(GuardianProcess, UnarmedOrDisarmedPanelEnds_NothingWrittenAndTheGuardianEndsAtOnce) {
  for (const bool armedOnce : {false, true}) {
    std::remove(log_.c_str());
    std::unique_ptr<link::GuardianLink> link = Start();
    if (armedOnce) {
      link->Arm(0, 7, "E");
      link->Beat();
      link->Disarm();
    }
    link.reset();
    EXPECT_TRUE(GuardiansEnded(10s)) << armedOnce;
    // Armed once, it held the device from the arm and takes it offline.
    const std::vector<std::string> expected =
        armedOnce ? std::vector<std::string>{"ibdev(0,7)", "ibonl(1,0)"}
                  : std::vector<std::string>{};
    EXPECT_EQ(CallsOf(ReadLog(log_)), expected) << armedOnce;
  }
}

TEST_F(GuardianProcess, ASilentPanelIsStoppedAndItsNextMotionGetsANewGuardian) {
  std::unique_ptr<link::GuardianLink> link = Start();
  const long long armed = MicrosNow();
  link->Arm(0, 7, "E");
  const std::vector<LoggedCall> calls = AwaitCalls(log_, 3, 10s);
  ASSERT_EQ(CallsOf(calls), StopAt0_7());
  // The device opened at the arm, the stop after the silence.
  EXPECT_LT(calls[0].micros - armed, std::chrono::microseconds(kSilenceLimit).count());
  EXPECT_GE(calls[1].micros - armed, std::chrono::microseconds(kSilenceLimit).count());
  EXPECT_TRUE(GuardiansEnded(10s));

  // The guardian before has done its work and ended; the next arm starts
  // another, which stops the axis again when the panel ends.
  link->Arm(0, 7, "E");
  link.reset();
  std::vector<std::string> twice = StopAt0_7();
  twice.insert(twice.end(), StopAt0_7().begin(), StopAt0_7().end());
  EXPECT_EQ(CallsOf(AwaitCalls(log_, 6, 10s)), twice);
  EXPECT_TRUE(GuardiansEnded(10s));
}

TEST_F(GuardianProcess, PanelKilled_StopAtOnce) {
  const pid_t panel = StartBeatingPanel(KERROW_GUARDIAN_PATH);
  ASSERT_GT(panel, 0);
  const long long killed = MicrosNow();
  ::kill(panel, SIGKILL);
  const std::vector<LoggedCall> calls = AwaitCalls(log_, 3, 10s);
  ::waitpid(panel, nullptr, 0);
  ASSERT_EQ(CallsOf(calls), StopAt0_7());
  const double delayMs = static_cast<double>(calls[1].micros - killed) / 1000.0;
  std::cout << "stop on the bus " << delayMs << " ms after SIGKILL\n";
  EXPECT_LT(delayMs, 1000.0);
}

TEST_F(GuardianProcess, PanelFrozen_StopAfterTheSilenceLimit) {
  const pid_t panel = StartBeatingPanel(KERROW_GUARDIAN_PATH);
  ASSERT_GT(panel, 0);
  const long long frozen = MicrosNow();
  ::kill(panel, SIGSTOP);
  const std::vector<LoggedCall> calls = AwaitCalls(log_, 3, 10s);
  ::kill(panel, SIGKILL);
  ::waitpid(panel, nullptr, 0);
  ASSERT_EQ(CallsOf(calls), StopAt0_7());
  const double delayMs = static_cast<double>(calls[1].micros - frozen) / 1000.0;
  std::cout << "stop on the bus " << delayMs << " ms after SIGSTOP\n";
  // Not before the limit less the beats' spacing and the panel's 20 ms
  // (the last beat came at most that long before the freeze), and within a
  // generous bound above.
  EXPECT_GE(delayMs, static_cast<double>((kSilenceLimit - kBeatSpacing - 20ms).count()) - 1.0);
  EXPECT_LT(delayMs, static_cast<double>(kSilenceLimit.count()) + 2000.0);
  // The guardian has ended with its work done: the killed panel's end adds
  // nothing.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(CallsOf(ReadLog(log_)), StopAt0_7());
}

}  // namespace
}  // namespace kerrow::guardian::testing
