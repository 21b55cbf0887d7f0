// The simulator's ni4882.dll as one bus for every program on Windows:
// client processes of ni4882_bus_client.exe, each with its own connection to
// kerrow-sim-bus.exe, on one simulated controller, as programs share a real
// board. Every test has a bus of its own (KERROW_SIM_BUS), which the
// clients inherit.

#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

  // One command, not waiting for its answer.
  bool Send(const std::string& command) {
    const std::string line = command + "\n";
    DWORD n = 0;
    return ::WriteFile(toChild_, line.data(), static_cast<DWORD>(line.size()), &n, nullptr) != 0;
  }
  // One command, its one line of answer ("" when the client has gone).
  std::string Ask(const std::string& command) {
    if (!Send(command)) return "";
    DWORD n = 0;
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

// The bus process, as its pipe tells it.
DWORD BusProcessId() {
  const std::wstring name = kerrow::sim::bus::PipeName();
  HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 0;
  ULONG pid = 0;
  ::GetNamedPipeServerProcessId(pipe, &pid);
  ::CloseHandle(pipe);
  return pid;
}

double Seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

template <class F>
double Timed(F f) {
  const auto start = Steady::now();
  f();
  return Seconds(Steady::now() - start);
}

TEST_F(SharedBus, AClientKilledInAReadHoldsTheBusNoLonger) {
  Client a;
  Client b;
  EXPECT_EQ(a.Ask("open 13"), "16");  // T10s
  b.Ask("open");
  // A's read has nothing to read: it holds the bus for its 10 s.
  a.Send("read 4");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  a.Kill();
  std::string position;
  const double took = Timed([&] { position = b.Ask("position"); });
  EXPECT_EQ(position, "0");
  EXPECT_LT(took, 1.0);
}

// Every thread of a process stopped, or started again.
void Freeze(DWORD pid, bool frozen) {
  HANDLE all = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  for (BOOL more = ::Thread32First(all, &t); more; more = ::Thread32Next(all, &t)) {
    if (t.th32OwnerProcessID != pid) continue;
    HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, t.th32ThreadID);
    if (thread == nullptr) continue;
    if (frozen) {
      ::SuspendThread(thread);
    } else {
      ::ResumeThread(thread);
    }
    ::CloseHandle(thread);
  }
  ::CloseHandle(all);
}

TEST_F(SharedBus, AFrozenBusEndsACallAtItsTimeOut) {
  Client a;
  a.Ask("open");  // T1s
  const DWORD bus = BusProcessId();
  ASSERT_NE(bus, 0u);
  Freeze(bus, true);
  std::string answer;
  const double took = Timed([&] { answer = a.Ask("read 4"); });
  Freeze(bus, false);
  const long sta = std::stol(answer.substr(0, answer.find(' ')), nullptr, 16);
  EXPECT_EQ(sta & 0xC000, 0xC000) << answer;            // ERR TIMO
  EXPECT_EQ(answer.substr(answer.find(' ') + 1), "6");  // EABO
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 2.0);
  // The late reply is passed over; the program's device is still its own.
  EXPECT_EQ(a.Ask("line X1S3"), "0x0100");
  EXPECT_EQ(a.Ask("position"), "3");
}

TEST_F(SharedBus, AFloodOfConnectionsNeitherSpinsTheBusNorShutsOutAProgram) {
  Client a;
  a.Ask("open");
  const DWORD bus = BusProcessId();
  std::vector<HANDLE> flood;
  const std::wstring name = kerrow::sim::bus::PipeName();
  for (int i = 0; i < 300; ++i) {
    HANDLE p = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
    if (p != INVALID_HANDLE_VALUE) flood.push_back(p);
  }
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, bus);
  auto cpu = [process] {
    FILETIME created, ended, kernel, user;
    ::GetProcessTimes(process, &created, &ended, &kernel, &user);
    auto ticks = [](FILETIME f) {
      return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
  };
  const double before = cpu();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(cpu() - before, 0.3);
  ::CloseHandle(process);
  // A program that comes now is answered or refused, at once.
  Client c;
  const double took = Timed([&] { c.Ask("open"); });
  EXPECT_LT(took, 2.0);
  // One that was there is served as before.
  EXPECT_EQ(a.Ask("position"), "0");
  for (HANDLE p : flood) ::CloseHandle(p);
}

std::string TempPath(const char* name) {
  char folder[MAX_PATH];
  ::GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name + "-" + std::to_string(::GetCurrentProcessId());
}

TEST_F(SharedBus, TheTraceOfTheProgramThatStartsTheBusHoldsEveryProgramsCalls) {
  const std::string trace = TempPath("kerrow-trace.log");
  ::DeleteFileA(trace.c_str());
  ::SetEnvironmentVariableA("KERROW_SIM_TRACE", trace.c_str());
  {
    Client a;
    a.Ask("open");
    ::SetEnvironmentVariableA("KERROW_SIM_TRACE", nullptr);
    Client b;  // with no trace of its own
    b.Ask("open");
    a.Ask("line X1S9");
    EXPECT_EQ(b.Ask("position"), "9");
  }
  // The bus writes from a thread of its own: the last line may take a moment.
  std::string text;
  const auto giveUp = Steady::now() + kPatience;
  while (text.find("\"9\\r\\n\"") == std::string::npos && Steady::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    HANDLE f = ::CreateFileA(trace.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) continue;
    char buffer[8192];
    DWORD n = 0;
    text.clear();
    while (::ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    ::CloseHandle(f);
  }
  EXPECT_NE(text.find("ibwrt(16, \"X1S9\\r\\n\", 6)"), std::string::npos) << text;
  EXPECT_NE(text.find("ibrd(16, 256) -> \"9\\r\\n\""), std::string::npos) << text;
}

TEST_F(SharedBus, ATraceThatIsAPipeCostsNoTime) {
  // A pipe of the test's that nobody reads.
  const std::wstring pipeName =
      L"\\\\.\\pipe\\kerrow-trace-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 4, 0, 0,
                                   0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  ::SetEnvironmentVariableW(L"KERROW_SIM_TRACE", pipeName.c_str());
  {
    Client a;
    const double took = Timed([&] {
      a.Ask("open");
      for (int i = 0; i < 20; ++i) a.Ask("position");
    });
    EXPECT_EQ(a.Ask("position"), "0");
    EXPECT_LT(took, 5.0);
  }
  ::SetEnvironmentVariableW(L"KERROW_SIM_TRACE", nullptr);
  ::CloseHandle(pipe);
}

}  // namespace
