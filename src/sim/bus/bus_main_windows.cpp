// kerrow-sim-bus.exe: the simulated GPIB bus that every program using the
// simulator's ni4882.dll shares on Windows, as programs share a real board:
// one simulated board 0 with the Kerrow controller at address 7.
//
// The DLL starts it by itself, from its own folder, when it finds no bus to
// talk to; nobody needs to run it by hand. It serves the named pipe of
// bus_address_windows.h to local clients of its own user only, keeps the
// controller (positions, motions, service requests) for as long as it runs,
// and ends 5 seconds after its last client has gone once no axis moves. A
// program killed in the middle of a jog leaves the axis running, as on a
// real board, for another program's "E" to stop. One bus per name: the
// first instance of the pipe is this process's, and a second bus started
// meanwhile cannot make it and ends at once.

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "sim/bus/bus_address_windows.h"
#include "sim/bus/bus_clients.h"
#include "sim/bus/bus_trace.h"
#include "sim/bus/pipe_io_windows.h"
#include "sim/bus/shared_board.h"

namespace {

using namespace kerrow::sim::bus;

constexpr DWORD kBuffer = 64 * 1024;

void Serve(HANDLE pipe, SharedBoard& shared, BusClients& clients, BusTrace* trace) {
  ServeClient(
      shared, [pipe](std::vector<std::uint8_t>& body) { return ReceiveFrame(pipe, body); },
      [pipe](const std::vector<std::uint8_t>& frame) { return SendAll(pipe, frame); },
      [pipe] { return ClientHasGone(pipe); }, trace);
  ::DisconnectNamedPipe(pipe);
  ::CloseHandle(pipe);
  clients.Left();
}

// The pipe's default security is its maker's: full access for this user
// (and the system and administrators), reading only for everybody else.
HANDLE NewInstance(const std::wstring& name, bool first) {
  return ::CreateNamedPipeW(
      name.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kBuffer, kBuffer, 0, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // The library starts the bus with its mark; without it the bus was
  // started by hand (double-clicked in Explorer, where it would run unseen):
  // it says what it is and ends.
  if (argc != 2 || std::strcmp(argv[1], kStartedByLibrary) != 0) {
    ::MessageBoxW(nullptr,
                  L"kerrow-sim-bus.exe is the simulated GPIB bus of the simulator's "
                  L"ni4882.dll, which starts it by itself. It is not started by hand.\n\n"
                  L"Start kerrow-control-on-sim.exe or kerrow-control-sim.exe, in the "
                  L"folder above this one, instead.",
                  L"kerrow-sim-bus", MB_OK | MB_ICONINFORMATION);
    return 2;
  }
  const std::wstring name = PipeName();
  HANDLE pipe = NewInstance(name, true);
  if (pipe == INVALID_HANDLE_VALUE) return 0;  // this bus runs already

  // Live as long as the process: client threads may still hold them at exit.
  auto* shared = new SharedBoard;
  auto* clients = new BusClients;
  std::string traceError;
  std::unique_ptr<TraceFile> traceFile = OpenTraceFile(traceError);
  auto* trace = traceFile ? new BusTrace(std::move(traceFile)) : nullptr;
  OVERLAPPED connecting{};
  connecting.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (;;) {
    ::ResetEvent(connecting.hEvent);
    bool connected = ::ConnectNamedPipe(pipe, &connecting) != FALSE;
    if (!connected) {
      const DWORD e = ::GetLastError();
      if (e == ERROR_PIPE_CONNECTED) {
        connected = true;
      } else if (e == ERROR_IO_PENDING) {
        // Now and then a look at whether the bus is still wanted.
        while (::WaitForSingleObject(connecting.hEvent, 200) == WAIT_TIMEOUT) {
          // Closing the last instance first: a program that comes now
          // starts a new bus.
          if (clients->NoLongerWanted(*shared)) {
            ::CloseHandle(pipe);
            if (trace) trace->flush();
            ::ExitProcess(0);
          }
        }
        DWORD ignored = 0;
        connected = ::GetOverlappedResult(pipe, &connecting, &ignored, FALSE) != FALSE;
      }
    }
    // The newest client past the most the bus serves is refused.
    if (connected && ClientIsSameUser(pipe) && clients->Came()) {
      try {
        std::thread(Serve, pipe, std::ref(*shared), std::ref(*clients), trace).detach();
      } catch (const std::system_error&) {
        ::DisconnectNamedPipe(pipe);
        ::CloseHandle(pipe);
        clients->Left();
      }
    } else {
      ::DisconnectNamedPipe(pipe);
      ::CloseHandle(pipe);
    }
    pipe = NewInstance(name, false);
    if (pipe == INVALID_HANDLE_VALUE) ::ExitProcess(1);
  }
}
