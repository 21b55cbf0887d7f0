// A program's one connection to the simulated bus on Windows, made on its
// first call: to the running bus of the name the environment gives
// (bus_address_windows.h), or to one it starts itself, the
// kerrow-sim-bus.exe beside the DLL that holds this code. Calls from the
// program's threads take turns on it.

#include <windows.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/bus/bus_address_windows.h"
#include "sim/bus/bus_client.h"
#include "sim/bus/client_exchange.h"
#include "sim/bus/pipe_io_windows.h"
#include "sim/bus/pipe_link_windows.h"

namespace kerrow::sim::bus {

namespace {

using Steady = std::chrono::steady_clock;

// How long a program waits for a bus it has started to answer.
constexpr auto kStartPatience = std::chrono::seconds(10);

struct Connection {
  std::mutex lock;
  // Closed when the DLL is unloaded: the bus takes this program's devices
  // offline.
  std::unique_ptr<ClientExchange> bus;
  bool answering = false;  // the last call had the bus's answer
};

Connection& TheConnection() {
  static Connection c;
  return c;
}

std::string Utf8(const std::wstring& text) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

// kerrow-sim-bus.exe in the folder of the DLL (or program) this code is in.
std::wstring BusProgram() {
  HMODULE self = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&Exchange), &self)) {
    return {};
  }
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::wstring p(path, n);
  const auto slash = p.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  return p.substr(0, slash + 1) + L"kerrow-sim-bus.exe";
}

bool StartBus(std::string& error) {
  const std::wstring program = BusProgram();
  if (program.empty() || ::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    error =
        "no bus program " + (program.empty() ? std::string("kerrow-sim-bus.exe") : Utf8(program));
    return false;
  }
  const std::string mark = kStartedByLibrary;
  std::wstring command = L"\"" + program + L"\" " + std::wstring(mark.begin(), mark.end());
  // Its standard handles on NUL, not on the program's output: a program
  // whose output another one reads to its end (a test runner, a pipe) would
  // otherwise seem to go on until the bus has ended. (Wine gives a process
  // started without handles those of its starter.)
  HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (nul != INVALID_HANDLE_VALUE) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
  }
  PROCESS_INFORMATION pi{};
  // Nobody's console and no handle of the program's: the bus outlives it.
  const BOOL started =
      ::CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE,
                       DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi);
  const DWORD failure = ::GetLastError();
  if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
  if (!started) {
    error = Utf8(program) + ": error " + std::to_string(failure);
    return false;
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return true;
}

HANDLE ConnectTo(const std::wstring& name) {
  for (;;) {
    // Overlapped, so that no transfer outlasts its call's deadline.
    HANDLE pipe = ::CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    // Every instance taken: the bus makes the next one in a moment.
    if (::GetLastError() != ERROR_PIPE_BUSY || !::WaitNamedPipeW(name.c_str(), 1000)) {
      return INVALID_HANDLE_VALUE;
    }
  }
}

HANDLE Connect(std::string& error) {
  const std::wstring name = PipeName();
  HANDLE pipe = ConnectTo(name);
  if (pipe == INVALID_HANDLE_VALUE) {
    // No bus yet: start one, and wait for it (or for the one another program
    // started at the same moment: only one of them stays).
    const auto giveUp = Steady::now() + kStartPatience;
    auto startAgain = Steady::now();
    while (pipe == INVALID_HANDLE_VALUE && Steady::now() < giveUp) {
      if (Steady::now() >= startAgain) {
        if (!StartBus(error)) return INVALID_HANDLE_VALUE;
        // A bus on its way out still holds the pipe; the next start is then
        // the one that stays.
        startAgain = Steady::now() + std::chrono::seconds(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pipe = ConnectTo(name);
    }
    if (pipe == INVALID_HANDLE_VALUE) {
      error = Utf8(name) + ": the bus did not start";
      return INVALID_HANDLE_VALUE;
    }
  }
  if (!ServerIsSameUser(pipe)) {
    ::CloseHandle(pipe);
    error = Utf8(name) + ": the bus there is another user's";
    return INVALID_HANDLE_VALUE;
  }
  return pipe;
}

}  // namespace

// No signals on Windows: nothing interrupts a wait for the bus.
unsigned long long Interruptions() { return 0; }

bool Exchange(const Request& request, Reply& reply, std::string& error) {
  Connection& c = TheConnection();
  std::lock_guard<std::mutex> guard(c.lock);
  return CallOnConnection(
      c.bus,
      [](std::string& why) -> std::unique_ptr<BusLink> {
        const HANDLE pipe = Connect(why);
        if (pipe == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<PipeLink>(pipe);
      },
      request, reply, c.answering, error);
}

bool BusKeepsTrace() {
  Connection& c = TheConnection();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.answering && c.bus && c.bus->busTraces();
}

}  // namespace kerrow::sim::bus
