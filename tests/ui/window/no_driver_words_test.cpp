// The window's message when no driver library loads, from the driver
// layer's findings for each kind of installation: the names and commands
// the operator needs, and nothing that means nothing to this installation's
// user.

#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "link/system/no_driver_advice.h"
#include "ui/window/no_driver_words.h"

namespace {

using kerrow::link::Installation;
using kerrow::link::System;

struct Wording {
  const char* name;
  Installation installation;
  System system;
  const char* executable;
  std::vector<const char*> has;
  std::vector<const char*> hasNot;
};

const Wording kWordings[] = {
    {"DebianPackage",
     Installation::kDebianPackage,
     System::kLinux,
     "/usr/bin/kerrow-control",
     {"kerrow-control-on-sim", "linux-gpib", "NI-488.2", "man kerrow-control", "A real GPIB board",
      "libgpib.so.0", "メニューの「Kerrow コントローラ（シミュレータ）」", "GPIB バスを使えません"},
     {"LD_LIBRARY_PATH", "build", ".exe", "/usr/bin/"}},
    {"InstalledTree",
     Installation::kInstalledTree,
     System::kLinux,
     "/opt/kc/bin/kerrow-control",
     {"/opt/kc/bin/kerrow-control-sim", "/opt/kc/bin/kerrow-control-on-sim", "linux-gpib",
      "A real GPIB board", "GPIB バスを使えません"},
     {"LD_LIBRARY_PATH", "from the menu", ".exe"}},
    {"BuildTree",
     Installation::kBuildTree,
     System::kLinux,
     "/home/op/kc/build/src/app/kerrow-control",
     {"LD_LIBRARY_PATH=/home/op/kc/build/sim-driver /home/op/kc/build/src/app/kerrow-control",
      "/home/op/kc/build/src/app/kerrow-control-sim", "kerrow_sim_driver", "linux-gpib",
      "ビルドして"},
     {"kerrow-control-on-sim", "from the menu", ".exe"}},
    {"BuildTreeInAQuotedPlace",
     Installation::kBuildTree,
     System::kLinux,
     "/home/o'neil/my kc/build/src/app/kerrow-control",
     {"LD_LIBRARY_PATH='/home/o'\\''neil/my kc/build/sim-driver' "
      "'/home/o'\\''neil/my kc/build/src/app/kerrow-control'"},
     {}},
    {"LinuxUnknown",
     Installation::kUnknown,
     System::kLinux,
     "/tmp/kerrow-control",
     {"kerrow-control-sim", "linux-gpib", "NI-488.2", "GPIB バスを使えません"},
     {"kerrow-control-on-sim", "LD_LIBRARY_PATH", "/tmp", ".exe"}},
    {"WindowsZip",
     Installation::kWindowsFolder,
     System::kWindows,
     "C:/Users/op/kerrow-control-windows-x64/kerrow-control.exe",
     {"NI-488.2", "ni4882.dll", "gpib-32.dll", "System32", "kerrow-control-sim.exe",
      "kerrow-control-on-sim.exe", "C:/Users/op/kerrow-control-windows-x64", "ダブルクリック"},
     {"Debian", "linux-gpib", "libgpib", "Start menu", "スタートメニュー"}},
    {"WindowsInstalled",
     Installation::kWindowsInstalled,
     System::kWindows,
     "C:/Program Files/Kerrow Control/kerrow-control.exe",
     {"NI-488.2", "gpib-32.dll", "Kerrow Control (simulator)",
      "Kerrow Control on the simulator's driver", "スタートメニュー"},
     {"Debian", "linux-gpib", "kerrow-control-on-sim.exe", "Program Files"}},
    {"WindowsUnknown",
     Installation::kUnknown,
     System::kWindows,
     "C:/kc/kerrow-control.exe",
     {"NI-488.2", "gpib-32.dll", "kerrow-control-sim"},
     {"Debian", "linux-gpib", "kerrow-control-on-sim", "Start menu"}},
};

}  // namespace

class NoDriverWordsTest : public QObject {
  Q_OBJECT

 private slots:
  void fitTheInstallation_data();
  void fitTheInstallation();
};

void NoDriverWordsTest::fitTheInstallation_data() {
  QTest::addColumn<int>("row");
  for (int row = 0; row < static_cast<int>(std::size(kWordings)); ++row) {
    QTest::newRow(kWordings[row].name) << row;
  }
}

void NoDriverWordsTest::fitTheInstallation() {
  QFETCH(int, row);
  const Wording& wording = kWordings[row];
  const std::string words = kerrow::ui::NoDriverWords(kerrow::link::FindingsFor(
      wording.installation, wording.system, std::filesystem::u8path(wording.executable)));
  for (const char* part : wording.has) {
    QVERIFY2(words.find(part) != std::string::npos,
             (std::string(part) + " missing from: " + words).c_str());
  }
  for (const char* part : wording.hasNot) {
    QVERIFY2(words.find(part) == std::string::npos, (std::string(part) + " in: " + words).c_str());
  }
  QVERIFY(words.find('\r') == std::string::npos);
}

QTEST_GUILESS_MAIN(NoDriverWordsTest)
#include "no_driver_words_test.moc"
