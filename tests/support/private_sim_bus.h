#pragma once
// A simulated bus of this test process's own: the simulator's driver library
// (libgpib.so.0, ni4882.dll) shares one bus among every program of the user,
// so tests that run side by side would otherwise meet on it. Include it once
// in a test program that calls the drop-in library; the name is set before
// main() runs, before the library's first call connects. (On Windows in the
// process's environment block, which the DLL reads, not in the C runtime's
// copy, which the DLL's own runtime does not share.)

#include <chrono>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cstdlib>
#endif

namespace kerrow::testing {

inline const std::string& PrivateSimBusName() {
  static const std::string name = [] {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
#ifdef _WIN32
    const unsigned long pid = ::GetCurrentProcessId();
#else
    const long pid = static_cast<long>(::getpid());
#endif
    std::string n = "test-" + std::to_string(pid) + "-" + std::to_string(now);
#ifdef _WIN32
    ::SetEnvironmentVariableA("KERROW_SIM_BUS", n.c_str());
#else
    ::setenv("KERROW_SIM_BUS", n.c_str(), 1);
#endif
    return n;
  }();
  return name;
}

[[maybe_unused]] inline const std::string& kPrivateSimBus = PrivateSimBusName();

}  // namespace kerrow::testing
