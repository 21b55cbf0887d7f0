/*
 * Tells from the running executable's path how the program was installed, and words advice that
 * fits. FindingsForProgramAt classifies the path with InstallationOf, and FindingsFor then fills
 * in only the paths that kind of installation can offer. EnglishAdvice picks the text by system
 * and then by installation, so a text may only use paths that FindingsFor sets for its kind.
 */
#include "link/system/no_driver_advice.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace kerrow::link {

#ifndef KERROW_SIM_DRIVER_DIR
// Only a fallback: a definition given by the build takes precedence.
#define KERROW_SIM_DRIVER_DIR "lib/kerrow-control/sim"
#endif
const char* const kSimDriverDirFromPrefix = KERROW_SIM_DRIVER_DIR;

namespace {

namespace fs = std::filesystem;

// Windows compares file names without regard to case.
bool SameNameOnWindows(const fs::path& name, const std::string& expected) {
  std::string text = name.u8string();
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Only `name` was lowered, so `expected` must be passed in lower case.
  return text == expected;
}

// Where a driver comes from.
const char* const kLinuxDriverEnglish =
    "Debian has no GPIB driver package: linux-gpib is built from its sources (see \"A real GPIB "
    "board\" in man kerrow-control), NI-488.2 comes with its own installer.";
const char* const kWindowsDriverEnglish =
    "NI-488.2 comes with its own installer and puts ni4882.dll into System32; another maker's "
    "NI-compatible driver puts gpib-32.dll there.";

std::string LinuxEnglish(const NoDriverFindings& findings) {
  std::string english = std::string(kLinuxDriverEnglish) + " To try the panel without hardware, ";
  switch (findings.installation) {
    case Installation::kDebianPackage:
      return english +
             "start \"Kerrow Control (simulator)\" from the menu (kerrow-control-sim), or run "
             "kerrow-control-on-sim: this program on the simulator's libgpib.so.0.";
    case Installation::kInstalledTree:
      return english + "run " + ShellWord(findings.simulator) +
             " (the built-in simulated controller), or " + ShellWord(findings.onSimulator) +
             ": this program on the simulator's libgpib.so.0.";
    case Installation::kBuildTree:
      return english + "run " + ShellWord(findings.simulator) +
             " (the built-in simulated controller), or this program on the simulator's "
             "libgpib.so.0 (target kerrow_sim_driver): " +
             OnSimulatorCommand(findings);
    // These kinds have no simulator path in the findings, so the bare command name is given;
    // ShellWord would turn the empty path into ''.
    default:
      return english + "run kerrow-control-sim (the built-in simulated controller).";
  }
}

std::string WindowsEnglish(const NoDriverFindings& findings) {
  std::string english = std::string(kWindowsDriverEnglish) + " To try the panel without hardware, ";
  switch (findings.installation) {
    case Installation::kWindowsFolder:
      return english +
             "start kerrow-control-sim.exe (the built-in simulated controller) or "
             "kerrow-control-on-sim.exe (this program on the simulator's ni4882.dll), both in " +
             findings.folder.u8string() + ".";
    case Installation::kWindowsInstalled:
      return english +
             "start \"Kerrow Control (simulator)\" (the built-in simulated controller) or "
             "\"Kerrow Control on the simulator's driver\" (this program on the simulator's "
             "ni4882.dll) from the Start menu.";
    default:
      return english + "run kerrow-control-sim (the built-in simulated controller).";
  }
}

}  // namespace

Installation InstallationOf(const fs::path& executable, System system,
                            const std::string& simDriverDir,
                            const std::function<bool(const fs::path&)>& exists) {
  // A bare file name such as "kerrow-control" has no folder to judge by.
  if (!executable.has_parent_path()) return Installation::kUnknown;
  const fs::path folder = executable.parent_path();
  if (system == System::kWindows) {
    if (!exists(folder / "simulator" / "ni4882.dll") ||
        !exists(folder / "kerrow-control-on-sim.exe")) {
      return Installation::kUnknown;
    }
    // The folder's name alone separates the two kinds: "Kerrow Control" in any case means
    // installed, any other name the unpacked folder.
    return SameNameOnWindows(folder.filename(), "kerrow control") ? Installation::kWindowsInstalled
                                                                  : Installation::kWindowsFolder;
  }
  if (folder.filename() == "bin") {
    const fs::path prefix = folder.parent_path();
    // For /opt/k/bin/kerrow-control the prefix is /opt/k. `simDriverDir` must be relative, because
    // joining an absolute path would discard the prefix. If either file is missing, the result
    // ends up as kUnknown, since "bin" cannot pass the build tree test below.
    if (exists(prefix / simDriverDir / "libgpib.so.0") &&
        exists(folder / "kerrow-control-on-sim")) {
      // Only the exact prefix /usr counts as the package; /usr/local is an installed tree.
      return prefix == fs::path("/usr") ? Installation::kDebianPackage
                                        : Installation::kInstalledTree;
    }
  }
  // /work/build/src/app/kerrow-control is a build tree if /work/build/CMakeCache.txt exists.
  if (folder.filename() == "app" && folder.parent_path().filename() == "src" &&
      exists(folder.parent_path().parent_path() / "CMakeCache.txt")) {
    return Installation::kBuildTree;
  }
  return Installation::kUnknown;
}

NoDriverFindings FindingsFor(Installation installation, System system, const fs::path& executable) {
  NoDriverFindings findings;
  findings.installation = installation;
  findings.system = system;
  findings.executable = executable;
  findings.folder = executable.parent_path();
  // The other kinds leave these paths empty, as their texts use menu entries, fixed command names
  // or the folder.
  if (installation == Installation::kInstalledTree || installation == Installation::kBuildTree) {
    findings.simulator = findings.folder / "kerrow-control-sim";
  }
  if (installation == Installation::kInstalledTree) {
    findings.onSimulator = findings.folder / "kerrow-control-on-sim";
  }
  if (installation == Installation::kBuildTree) {
    // Up from app and src to the top of the build folder: /work/build/src/app gives
    // /work/build/sim-driver.
    findings.simulatorDriverFolder = findings.folder.parent_path().parent_path() / "sim-driver";
  }
  return findings;
}

NoDriverFindings FindingsForProgramAt(const fs::path& executable) {
  const Installation installation =
      InstallationOf(executable, kThisSystem, kSimDriverDirFromPrefix, [](const fs::path& path) {
        // The overload with an error code does not throw, so a path that cannot be examined counts
        // as absent.
        std::error_code error;
        return fs::is_regular_file(path, error);
      });
  return FindingsFor(installation, kThisSystem, executable);
}

std::string ShellWord(const fs::path& path) {
  const std::string text = path.generic_u8string();
  // An empty path is not plain, so it becomes '' and still stands as one word. Spaces, $ and ~ are
  // outside the list and lead to quoting.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 ||
           std::string("/._-+,:@%=").find(static_cast<char>(c)) != std::string::npos;
  });
  if (plain) return text;
  std::string quoted = "'";
  for (const char c : text) {
    // A single quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
    // quote added and the quoting opened again: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Needs findings for kBuildTree, the only kind with a simulatorDriverFolder. The assignment in
// front of the command applies to that one run and leaves the shell's own environment unchanged.
std::string OnSimulatorCommand(const NoDriverFindings& findings) {
  return "LD_LIBRARY_PATH=" + ShellWord(findings.simulatorDriverFolder) + " " +
         ShellWord(findings.executable);
}

// Goes by the system in the findings, not the one compiled for, so either text can be produced on
// either platform.
std::string EnglishAdvice(const NoDriverFindings& findings) {
  return findings.system == System::kWindows ? WindowsEnglish(findings) : LinuxEnglish(findings);
}

}  // namespace kerrow::link
