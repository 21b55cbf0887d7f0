// kerrow-control-guardian: the panel's watch over a moving axis, for when the
// panel itself can no longer stop it (killed, crashed, frozen). The panel
// starts it at start-up; nobody else has a reason to.
//
//   kerrow-control-guardian --connection N --driver system|none [--answers M]
//
// N is the inherited end of the panel's connection (a descriptor on POSIX, a
// handle on Windows); M, on Windows, the inherited end of the pipe its
// answers go back on (on POSIX they go back on the connection itself). With "system" the guardian
// stops the axis through the system's NI-488.2 compatible library, found by its standard name as
// the panel finds it; with "none" (the panel's controller is simulated inside the panel) it can
// only say what it could not do.

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "guardian/panel_channel.h"
#include "guardian/process_setup.h"
#include "guardian/watch.h"
#include "guardian/watch_loop.h"
#include "link/system/system_driver.h"

namespace {

constexpr const char* kUsage =
    "usage: kerrow-control-guardian --connection N --driver system|none [--answers M]\n"
    "The panel kerrow-control starts this program itself, with a connection of\n"
    "its own; it is not meant to be started by hand.\n";

std::optional<std::uintptr_t> Number(const char* text) {
  if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
  std::uintptr_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    const std::uintptr_t digit = static_cast<std::uintptr_t>(*c - '0');
    if (value > (UINTPTR_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

#ifdef _WIN32
// Double-clicked in Explorer, the guardian would flash a console and end:
// it says in a box what it is and what to start instead. The panel always
// starts it with its arguments.
constexpr const wchar_t* kNotByHand =
    L"kerrow-control-guardian.exe is the guardian of the Kerrow Control panels: "
    L"each panel starts it by itself, to stop a moving axis when the panel is "
    L"killed or freezes. It is not started by hand.\n\n"
    L"Start kerrow-control.exe (a real GPIB bus), or kerrow-control-sim.exe or "
    L"kerrow-control-on-sim.exe (the simulator), instead.";
#endif

int Usage() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
  if (argc == 1) {
    ::MessageBoxW(nullptr, kNotByHand, L"kerrow-control-guardian", MB_OK | MB_ICONINFORMATION);
    std::cerr << kUsage;
    return 2;
  }
#endif
  std::optional<std::uintptr_t> connection;
  std::optional<std::uintptr_t> answers;
  std::optional<bool> systemDriver;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--connection") == 0) {
      connection = Number(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--answers") == 0) {
      answers = Number(argv[i + 1]);
      if (!answers) return Usage();
    } else if (std::strcmp(argv[i], "--driver") == 0) {
      if (std::strcmp(argv[i + 1], "system") == 0) systemDriver = true;
      if (std::strcmp(argv[i + 1], "none") == 0) systemDriver = false;
    }
  }
  if (argc != (answers ? 7 : 5) || !connection || !systemDriver) return Usage();
  kerrow::guardian::PrepareProcess();
  // Before anything of its own is opened.
  kerrow::guardian::CloseInheritedDescriptors(*connection);
  kerrow::guardian::PanelChannel channel(*connection, answers.value_or(0));
  if (!channel.IsOpen()) return Usage();
  // Loaded now, so that the stop needs no search when it is due. The panel
  // has said already when no library loads; the guardian says nothing then.
  std::unique_ptr<kerrow::link::GpibDriver> driver;
  if (*systemDriver) {
    std::ostringstream quiet;
    driver = kerrow::link::LoadSystemDriver(quiet);
  }
  kerrow::guardian::Watch watch(driver.get(), std::cerr);
  kerrow::guardian::RunWatch(channel, watch);
  return 0;
}
