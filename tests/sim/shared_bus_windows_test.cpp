// The simulator's ni4882.dll as one bus for every program on Windows:
// client processes of ni4882_bus_client.exe, each with its own connection to
// kerrow-sim-bus.exe, on one simulated controller, as programs share a real
// board. Every test has a bus of its own (KERROW_SIM_BUS), which the
// clients inherit.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "sim/bus/bus_address_windows.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);  // the machine may be busy
constexpr long kMoving = 0x80;                        // bit 7 of the status word
// The panel's default speeds: a continuous move that runs for seconds.
const char* const kJog = "X1L100R200F1000P9999999UG";

// The client program, beside this test program and the DLL.
std::wstring ClientProgram() {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1) + L"kerrow_sim_ni4882_bus_client.exe";
}

class Client {
 public:
  Client() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE childOut = nullptr;
    ::CreatePipe(&childIn, &toChild_, &inherit, 0);
    ::CreatePipe(&fromChild_, &childOut, &inherit, 0);
    ::SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + ClientProgram() + L"\"";
    started_ = ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &si, &process_) != FALSE;
    ::CloseHandle(childIn);
    ::CloseHandle(childOut);
  }
  ~Client() {
    if (started_ && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) Ask("quit");
    ::CloseHandle(toChild_);
    ::CloseHandle(fromChild_);
    if (started_) {
      ::WaitForSingleObject(process_.hProcess, 30000);
      ::CloseHandle(process_.hThread);
      ::CloseHandle(process_.hProcess);
    }
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool started() const { return started_; }

  // One command, its one line of answer ("" when the client has gone).
  std::string Ask(const std::string& command) {
    const std::string line = command + "\n";
    DWORD n = 0;
    if (!::WriteFile(toChild_, line.data(), static_cast<DWORD>(line.size()), &n, nullptr)) {
      return "";
    }
    std::string answer;
    char ch = 0;
    while (::ReadFile(fromChild_, &ch, 1, &n, nullptr) && n == 1 && ch != '\n') {
      if (ch != '\r') answer += ch;
    }
    return answer;
  }
  long Status() { return std::stol(Ask("status")); }

  void Kill() {
    ::TerminateProcess(process_.hProcess, 9);
    ::WaitForSingleObject(process_.hProcess, 30000);
  }

 private:
  HANDLE toChild_ = nullptr;
  HANDLE fromChild_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

bool BusRuns() {
  const std::wstring name = kerrow::sim::bus::PipeName();
  if (::WaitNamedPipeW(name.c_str(), 0)) return true;
  return ::GetLastError() != ERROR_FILE_NOT_FOUND;
}

class SharedBus : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto now = Steady::now().time_since_epoch().count();
    const std::string name =
        "test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(now);
    ::SetEnvironmentVariableA("KERROW_SIM_BUS", name.c_str());
  }
};

TEST_F(SharedBus, WhatOneClientDoesTheOtherSees) {
  Client a;
  Client b;
  ASSERT_TRUE(a.started() && b.started());
  // Descriptors are each program's own, as on a real board.
  EXPECT_EQ(a.Ask("open"), "16");
  EXPECT_EQ(b.Ask("open"), "16");
  EXPECT_EQ(a.Ask("line X1S500"), "0x0100");
  EXPECT_EQ(b.Ask("position"), "500");
  EXPECT_TRUE(BusRuns());
}

TEST_F(SharedBus, AStopFromOneClientEndsTheMoveOfAnother) {
  Client a;
  Client b;
  a.Ask("open");
  b.Ask("open");
  a.Ask(std::string("line ") + kJog);
  EXPECT_NE(b.Status() & kMoving, 0);
  b.Ask("line E");
  EXPECT_EQ(a.Status() & kMoving, 0);
  EXPECT_EQ(a.Ask("position"), b.Ask("position"));
}

TEST_F(SharedBus, AClientKilledMidJogLeavesTheAxisRunning) {
  Client a;
  Client b;
  a.Ask("open");
  b.Ask("open");
  a.Ask(std::string("line ") + kJog);
  a.Kill();
  // Its device went offline with it; the motion is the controller's.
  EXPECT_NE(b.Status() & kMoving, 0);
  b.Ask("line E");
  EXPECT_EQ(b.Status() & kMoving, 0);
}

TEST_F(SharedBus, TheBusEndsAfterItsLastClient) {
  {
    Client a;
    a.Ask("open");
    a.Ask("line X1S7");
    EXPECT_TRUE(BusRuns());
  }
  // It outlives its last client for a while, so that the next one finds
  // the controller as it was left.
  {
    Client b;
    b.Ask("open");
    EXPECT_EQ(b.Ask("position"), "7");
  }
  const auto giveUp = Steady::now() + kPatience;
  while (BusRuns() && Steady::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(BusRuns());
}

}  // namespace
