#pragma once
// A simulated bus of this test process's own: the simulator's libgpib.so.0
// shares one bus among every program of the user, so tests that run side by
// side would otherwise meet on it. Include it once in a test program that
// calls the drop-in library; the name is set before main() runs, before the
// library's first call connects. (Windows' ni4882.dll keeps its controller
// in the process: nothing to do there.)

#ifndef _WIN32
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace kerrow::testing {

inline const std::string& PrivateSimBusName() {
  static const std::string name = [] {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string n = "test-" + std::to_string(::getpid()) + "-" + std::to_string(now);
    ::setenv("KERROW_SIM_BUS", n.c_str(), 1);
    return n;
  }();
  return name;
}

[[maybe_unused]] inline const std::string& kPrivateSimBus = PrivateSimBusName();

}  // namespace kerrow::testing
#endif
