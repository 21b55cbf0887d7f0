// The real guardian on Windows (under Wine in the test command), started the
// panel's way with its pipe and its job object, on a stand-in ni4882.dll
// beside it that logs every call: a panel that lets go of its connection
// while armed gets exactly one stop and the device offline (the job, whose
// "kill on job close" the panel has lifted for the time it is armed, does
// not end the guardian first); a disarmed one gets nothing; a silent one is
// stopped after the heartbeat's limit.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "guardian/launch.h"
#include "guardian/messages.h"

namespace kerrow::guardian {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kStop = {"ibdev(0,7)", "ibwrt(1,\"E\\r\\n\")", "ibonl(1,0)"};

std::vector<std::string> ReadLog(const std::string& path) {
  std::vector<std::string> calls;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) calls.push_back(line);
  return calls;
}

std::vector<std::string> AwaitCalls(const std::string& path, std::size_t count,
                                    std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<std::string> calls = ReadLog(path);
    if (calls.size() >= count || std::chrono::steady_clock::now() > deadline) return calls;
    Sleep(5);
  }
}

// The folder beside this program that holds the guardian and the stand-in.
std::string GuardianFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of("\\/") + 1) + "windows-guardian";
}

class GuardianWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    log_ = GuardianFolder() + "\\" + test->name() + ".log";
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("KERROW_GUARDIAN_TEST_LOG", log_.c_str());
  }

  std::unique_ptr<link::GuardianLink> Start() {
    return StartGuardian(GuardianFolder() + "\\kerrow-control-guardian.exe", Reach::SystemDriver,
                         std::cerr);
  }

  std::string log_;
};

TEST_F(GuardianWindows, ArmedPanelLetsGo_OneStop) {
  std::unique_ptr<link::GuardianLink> link = Start();
  link->Arm(0, 7, "E");
  link.reset();
  EXPECT_EQ(AwaitCalls(log_, 3, 20s), kStop);
  Sleep(300);
  EXPECT_EQ(ReadLog(log_), kStop);
}

TEST_F(GuardianWindows, DisarmedOrUnarmedPanelLetsGo_Nothing) {
  for (const bool armedOnce : {false, true}) {
    std::unique_ptr<link::GuardianLink> link = Start();
    if (armedOnce) {
      link->Arm(0, 7, "E");
      link->Disarm();
    }
    link.reset();
    Sleep(2000);
    EXPECT_TRUE(ReadLog(log_).empty()) << armedOnce;
  }
}

TEST_F(GuardianWindows, SilentPanel_StopAfterTheLimit) {
  std::unique_ptr<link::GuardianLink> link = Start();
  const auto armed = std::chrono::steady_clock::now();
  link->Arm(0, 7, "E");
  EXPECT_EQ(AwaitCalls(log_, 3, 20s), kStop);
  EXPECT_GE(std::chrono::steady_clock::now() - armed, kSilenceLimit);
}

}  // namespace
}  // namespace kerrow::guardian
