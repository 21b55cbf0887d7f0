// The advice when no driver library loads: which installation the program
// tells from where its executable lies, the paths it then offers, and what
// it says in English on standard error (the window's words for the same
// findings are no_driver_words_test's).

#include "link/system/no_driver_advice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/no_driver_wordings.h"

namespace kerrow::link {
namespace {

namespace fs = std::filesystem;

// Both directories are relative to an installation prefix. With the prefix /usr, the first gives
// /usr/lib/x86_64-linux-gnu/kerrow-control/sim, and libgpib.so.0 is listed there in the
// DebianPackage row.
const char* const kDebianSimDir = "lib/x86_64-linux-gnu/kerrow-control/sim";
const char* const kLocalSimDir = "lib/kerrow-control/sim";

// One imagined machine: where the executable lies, which files exist, and the installation that
// must be concluded from them. Nothing is created on disk.
struct Layout {
  const char* name;
  // The system is an argument and not the host's own, so the Windows rows can be judged on Linux
  // too. Their paths use forward slashes, which std::filesystem splits on either system.
  System system;
  const char* executable;
  const char* simDriverDir;
  std::vector<const char*> files;  // the files that lie there, the program's own aside
  Installation expected;
};

// Rows that are recognised stand beside near misses. UsrBinAlone lacks the library that
// DebianPackage has, and WindowsSimulatorWithoutLauncher lacks only the launcher; both must come
// out as kUnknown. OptPrefixOtherLibdir has both files, but the library lies under lib64 where
// simDriverDir says lib. A new kind of installation needs its near misses here as well.
const Layout kLayouts[] = {
    {"DebianPackage",
     System::kLinux,
     "/usr/bin/kerrow-control",
     kDebianSimDir,
     {"/usr/lib/x86_64-linux-gnu/kerrow-control/sim/libgpib.so.0",
      "/usr/bin/kerrow-control-on-sim"},
     Installation::kDebianPackage},
    // Copied into /usr/bin by hand, without the rest of the package.
    {"UsrBinAlone",
     System::kLinux,
     "/usr/bin/kerrow-control",
     kDebianSimDir,
     {"/usr/bin/kerrow-control-on-sim"},
     Installation::kUnknown},
    {"UsrLocal",
     System::kLinux,
     "/usr/local/bin/kerrow-control",
     kLocalSimDir,
     {"/usr/local/lib/kerrow-control/sim/libgpib.so.0", "/usr/local/bin/kerrow-control-on-sim"},
     Installation::kInstalledTree},
    {"OptPrefix",
     System::kLinux,
     "/opt/kc/bin/kerrow-control",
     kLocalSimDir,
     {"/opt/kc/lib/kerrow-control/sim/libgpib.so.0", "/opt/kc/bin/kerrow-control-on-sim"},
     Installation::kInstalledTree},
    // The library where another build's libdir would put it is not this one's.
    {"OptPrefixOtherLibdir",
     System::kLinux,
     "/opt/kc/bin/kerrow-control",
     kLocalSimDir,
     {"/opt/kc/lib64/kerrow-control/sim/libgpib.so.0", "/opt/kc/bin/kerrow-control-on-sim"},
     Installation::kUnknown},
    {"BuildTree",
     System::kLinux,
     "/home/op/kc/build/src/app/kerrow-control",
     kLocalSimDir,
     {"/home/op/kc/build/CMakeCache.txt"},
     Installation::kBuildTree},
    {"SrcAppWithoutBuild",
     System::kLinux,
     "/home/op/kc/src/app/kerrow-control",
     kLocalSimDir,
     {},
     Installation::kUnknown},
    {"CopiedAlone",
     System::kLinux,
     "/tmp/kerrow-control",
     kLocalSimDir,
     {},
     Installation::kUnknown},
    {"PlaceUnknown", System::kLinux, "", kLocalSimDir, {}, Installation::kUnknown},
    {"WindowsZip",
     System::kWindows,
     "C:/Users/op/Downloads/kerrow-control-windows-x64/kerrow-control.exe",
     kLocalSimDir,
     {"C:/Users/op/Downloads/kerrow-control-windows-x64/simulator/ni4882.dll",
      "C:/Users/op/Downloads/kerrow-control-windows-x64/kerrow-control-on-sim.exe"},
     Installation::kWindowsFolder},
    {"WindowsInstalled",
     System::kWindows,
     "C:/Program Files/Kerrow Control/kerrow-control.exe",
     kLocalSimDir,
     {"C:/Program Files/Kerrow Control/simulator/ni4882.dll",
      "C:/Program Files/Kerrow Control/kerrow-control-on-sim.exe"},
     Installation::kWindowsInstalled},
    // Windows does not mind the case of a folder's name.
    {"WindowsInstalledOtherCase",
     System::kWindows,
     "C:/Program Files/KERROW CONTROL/kerrow-control.exe",
     kLocalSimDir,
     {"C:/Program Files/KERROW CONTROL/simulator/ni4882.dll",
      "C:/Program Files/KERROW CONTROL/kerrow-control-on-sim.exe"},
     Installation::kWindowsInstalled},
    // The program alone, as a build folder has it: nothing to point to.
    {"WindowsProgramAlone",
     System::kWindows,
     "C:/build/src/app/kerrow-control.exe",
     kLocalSimDir,
     {"C:/build/CMakeCache.txt"},
     Installation::kUnknown},
    {"WindowsSimulatorWithoutLauncher",
     System::kWindows,
     "C:/kc/kerrow-control.exe",
     kLocalSimDir,
     {"C:/kc/simulator/ni4882.dll"},
     Installation::kUnknown},
};

class InstallationFromPlace : public ::testing::TestWithParam<Layout> {};

TEST_P(InstallationFromPlace, IsTold) {
  const Layout& layout = GetParam();
  // The set compares paths exactly, including case. WindowsInstalledOtherCase still works because
  // its files repeat the executable's spelling, so only the comparison of the folder's name has to
  // ignore case.
  std::set<fs::path> files;
  for (const char* file : layout.files) files.insert(fs::u8path(file));
  // This lookup takes the place of the disk, so the result does not depend on what is installed on
  // the machine running the test. It holds `files` by reference and must not outlive this body.
  const auto exists = [&files](const fs::path& path) { return files.count(path) != 0; };
  EXPECT_EQ(
      InstallationOf(fs::u8path(layout.executable), layout.system, layout.simDriverDir, exists),
      layout.expected);
}

// The row's name becomes part of the test's name, so GoogleTest needs it unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, InstallationFromPlace, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

struct Found {
  const char* name;
  Installation installation;
  const char* executable;
  const char* simulator;
  const char* onSimulator;
  const char* simulatorDriverFolder;
};

// The expected paths follow from the executable's place. For BuildTree the folder is
// /home/op/kc/build/src/app: the simulator lies in that folder, while sim-driver lies two levels
// up, in /home/op/kc/build.
const Found kFound[] = {
    {"DebianPackage", Installation::kDebianPackage, "/usr/bin/kerrow-control", "", "", ""},
    {"InstalledTree", Installation::kInstalledTree, "/opt/kc/bin/kerrow-control",
     "/opt/kc/bin/kerrow-control-sim", "/opt/kc/bin/kerrow-control-on-sim", ""},
    {"BuildTree", Installation::kBuildTree, "/home/op/kc/build/src/app/kerrow-control",
     "/home/op/kc/build/src/app/kerrow-control-sim", "", "/home/op/kc/build/sim-driver"},
    {"Unknown", Installation::kUnknown, "/tmp/kerrow-control", "", "", ""},
};

class FindingsOfInstallation : public ::testing::TestWithParam<Found> {};

TEST_P(FindingsOfInstallation, NameWhatItOffers) {
  const Found& found = GetParam();
  // The system is fixed to Linux, so a Windows installation cannot simply be added as a row; Found
  // would need a system field first.
  const NoDriverFindings findings =
      FindingsFor(found.installation, System::kLinux, fs::u8path(found.executable));
  EXPECT_EQ(findings.installation, found.installation);
  EXPECT_EQ(findings.system, System::kLinux);
  EXPECT_EQ(findings.executable, fs::u8path(found.executable));
  EXPECT_EQ(findings.folder, fs::u8path(found.executable).parent_path());
  EXPECT_EQ(findings.simulator, fs::u8path(found.simulator));
  EXPECT_EQ(findings.onSimulator, fs::u8path(found.onSimulator));
  EXPECT_EQ(findings.simulatorDriverFolder, fs::u8path(found.simulatorDriverFolder));
}

INSTANTIATE_TEST_SUITE_P(Installations, FindingsOfInstallation, ::testing::ValuesIn(kFound),
                         [](const auto& info) { return std::string(info.param.name); });

// Words made only of harmless characters must stay unquoted, so that an ordinary path reads
// plainly in the advice.
TEST(ShellWord, QuotesWhatTheShellWouldSplitOrRead) {
  EXPECT_EQ(ShellWord(fs::u8path("/opt/kc-1.2/bin/a+b,c:d@e%f=g")),
            "/opt/kc-1.2/bin/a+b,c:d@e%f=g");
  // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
  // is added and the word is reopened: o'neil becomes o'\''neil. The doubled backslash is C++
  // spelling for one.
  EXPECT_EQ(ShellWord(fs::u8path("/home/o'neil/my kc")), "'/home/o'\\''neil/my kc'");
  // Single quotes keep the shell from expanding $HOME; double quotes would not.
  EXPECT_EQ(ShellWord(fs::u8path("/a/$HOME")), "'/a/$HOME'");
  // An empty path still yields a word, since without the quotes the argument would vanish from the
  // command line.
  EXPECT_EQ(ShellWord({}), "''");
}

using test::kNoDriverWordings;
using Wording = test::NoDriverWording;

class AdviceWording : public ::testing::TestWithParam<Wording> {};

TEST_P(AdviceWording, FitsTheInstallation) {
  const Wording& wording = GetParam();
  // The findings go straight from FindingsFor into the text, so a wrong path there also shows up
  // here as a missing part.
  const std::string english = EnglishAdvice(
      FindingsFor(wording.installation, wording.system, fs::u8path(wording.executable)));
  const auto has = [&english](const char* part) { return english.find(part) != std::string::npos; };
  // The loop goes over the addresses of the two lists, which avoids copying them and requires that
  // they have the same type.
  for (const auto* parts : {&wording.both, &wording.english}) {
    for (const char* part : *parts) EXPECT_TRUE(has(part)) << part << " missing from: " << english;
  }
  // The search is for plain, case-sensitive substrings, so a forbidden part also fails when it
  // occurs inside a longer word or path.
  for (const char* part : wording.neither) EXPECT_FALSE(has(part)) << part << " in: " << english;
  // The English follows the files tried on their one line.
  EXPECT_EQ(english.find_first_of("\r\n"), std::string::npos) << english;
}

INSTANTIATE_TEST_SUITE_P(Installations, AdviceWording, ::testing::ValuesIn(kNoDriverWordings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kerrow::link
