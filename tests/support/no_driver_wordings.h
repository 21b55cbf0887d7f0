#pragma once
// The no-driver advice for each kind of installation, as the operator must
// read it: the names and commands in both languages, what only the English
// line on standard error says (the driver loader's test), what only the
// window's Japanese message says (the window's test), and what neither may
// say to this installation's user.

#include <vector>

#include "link/system/no_driver_advice.h"

namespace kerrow::test {

struct NoDriverWording {
  const char* name;
  link::Installation installation;
  link::System system;
  const char* executable;
  // In both languages, as they stand (commands, file and program names).
  std::vector<const char*> both;
  std::vector<const char*> english;
  std::vector<const char*> japanese;
  // In neither: what means nothing to this installation's user.
  std::vector<const char*> neither;
};

inline const std::vector<NoDriverWording> kNoDriverWordings = {
    {"DebianPackage",
     link::Installation::kDebianPackage,
     link::System::kLinux,
     "/usr/bin/kerrow-control",
     {"kerrow-control-on-sim", "linux-gpib", "NI-488.2", "man kerrow-control", "A real GPIB board",
      "libgpib.so.0"},
     {"Debian has no GPIB driver package", "\"Kerrow Control (simulator)\" from the menu"},
     {"メニューの「Kerrow コントローラ（シミュレータ）」", "GPIB バスを使えません"},
     {"LD_LIBRARY_PATH", "build", ".exe", "/usr/bin/"}},
    {"InstalledTree",
     link::Installation::kInstalledTree,
     link::System::kLinux,
     "/opt/kc/bin/kerrow-control",
     {"/opt/kc/bin/kerrow-control-sim", "/opt/kc/bin/kerrow-control-on-sim", "linux-gpib",
      "A real GPIB board"},
     {"Debian has no GPIB driver package"},
     {"GPIB バスを使えません"},
     {"LD_LIBRARY_PATH", "from the menu", ".exe"}},
    {"BuildTree",
     link::Installation::kBuildTree,
     link::System::kLinux,
     "/home/op/kc/build/src/app/kerrow-control",
     {"LD_LIBRARY_PATH=/home/op/kc/build/sim-driver /home/op/kc/build/src/app/kerrow-control",
      "/home/op/kc/build/src/app/kerrow-control-sim", "kerrow_sim_driver", "linux-gpib"},
     {},
     {"ビルドして"},
     {"kerrow-control-on-sim", "from the menu", ".exe"}},
    // A folder the shell would split or read otherwise is quoted.
    {"BuildTreeInAQuotedPlace",
     link::Installation::kBuildTree,
     link::System::kLinux,
     "/home/o'neil/my kc/build/src/app/kerrow-control",
     {"LD_LIBRARY_PATH='/home/o'\\''neil/my kc/build/sim-driver' "
      "'/home/o'\\''neil/my kc/build/src/app/kerrow-control'"},
     {},
     {},
     {}},
    {"LinuxUnknown",
     link::Installation::kUnknown,
     link::System::kLinux,
     "/tmp/kerrow-control",
     {"kerrow-control-sim", "linux-gpib", "NI-488.2"},
     {"Debian has no GPIB driver package"},
     {"GPIB バスを使えません"},
     {"kerrow-control-on-sim", "LD_LIBRARY_PATH", "/tmp", ".exe"}},
    {"WindowsZip",
     link::Installation::kWindowsFolder,
     link::System::kWindows,
     "C:/Users/op/kerrow-control-windows-x64/kerrow-control.exe",
     {"NI-488.2", "ni4882.dll", "gpib-32.dll", "System32", "kerrow-control-sim.exe",
      "kerrow-control-on-sim.exe", "C:/Users/op/kerrow-control-windows-x64"},
     {},
     {"ダブルクリック"},
     {"Debian", "linux-gpib", "libgpib", "Start menu", "スタートメニュー"}},
    {"WindowsInstalled",
     link::Installation::kWindowsInstalled,
     link::System::kWindows,
     "C:/Program Files/Kerrow Control/kerrow-control.exe",
     {"NI-488.2", "gpib-32.dll", "Kerrow Control (simulator)",
      "Kerrow Control on the simulator's driver"},
     {"from the Start menu"},
     {"スタートメニュー"},
     {"Debian", "linux-gpib", "kerrow-control-on-sim.exe", "Program Files"}},
    {"WindowsUnknown",
     link::Installation::kUnknown,
     link::System::kWindows,
     "C:/kc/kerrow-control.exe",
     {"NI-488.2", "gpib-32.dll", "kerrow-control-sim"},
     {},
     {},
     {"Debian", "linux-gpib", "kerrow-control-on-sim", "Start menu"}},
};

}  // namespace kerrow::test
