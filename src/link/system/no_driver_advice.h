#pragma once
// What the program finds when no GPIB driver library could be used: how
// this copy of the program was installed (told from where its own
// executable lies) and the paths of what it can offer instead, the
// simulator and its drop-in library. With the English that follows the
// files tried on standard error; the window words the same findings in its
// own language (ui/window/no_driver_words.h).

#include <filesystem>
#include <functional>
#include <string>

namespace kerrow::link {

enum class Installation {
  // /usr/bin/kerrow-control from the Debian package, the simulator's
  // libgpib.so.0 in /usr/lib/<multiarch>/kerrow-control/sim.
  kDebianPackage,
  // `cmake --install` under another prefix: <prefix>/bin/kerrow-control,
  // the simulator's library in <prefix>/<libdir>/kerrow-control/sim.
  kInstalledTree,
  // <build>/src/app/kerrow-control in a CMake build folder.
  kBuildTree,
  // The unpacked Windows zip: the simulator's ni4882.dll in the folder
  // "simulator" beside the program, and kerrow-control-on-sim.exe to start
  // the program on it.
  kWindowsFolder,
  // The same files installed by the Windows installer into its folder
  // "Kerrow Control" (under Program Files), with Start-menu entries.
  kWindowsInstalled,
  // Anywhere else (a program copied on its own), or its place unknown.
  kUnknown,
};

enum class System { kLinux, kWindows };

#ifdef _WIN32
inline constexpr System kThisSystem = System::kWindows;
#else
inline constexpr System kThisSystem = System::kLinux;
#endif

// The folder, relative to the install prefix, where an installed tree keeps
// the simulator's libgpib.so.0 (lib/<multiarch>/kerrow-control/sim for the
// Debian package).
extern const char* const kSimDriverDirFromPrefix;

// Tells the installation from the absolute path of the running kerrow-control
// executable on `system`. `exists` says whether a regular file lies at a
// path; `simDriverDir` is kSimDriverDirFromPrefix but in tests.
Installation InstallationOf(const std::filesystem::path& executable, System system,
                            const std::string& simDriverDir,
                            const std::function<bool(const std::filesystem::path&)>& exists);

// What the advice names, for a kind of installation of kerrow-control at
// `executable`. The paths are empty where the installation has none to
// offer.
struct NoDriverFindings {
  Installation installation = Installation::kUnknown;
  System system = System::kLinux;
  std::filesystem::path executable;
  // The folder of the executable (kWindowsFolder's user opens it).
  std::filesystem::path folder;
  // kInstalledTree, kBuildTree: kerrow-control-sim beside the program.
  std::filesystem::path simulator;
  // kInstalledTree: kerrow-control-on-sim beside the program.
  std::filesystem::path onSimulator;
  // kBuildTree: the folder of the simulator's libgpib.so.0 in the build
  // (target kerrow_sim_driver).
  std::filesystem::path simulatorDriverFolder;
};

NoDriverFindings FindingsFor(Installation installation, System system,
                             const std::filesystem::path& executable);

// The findings for the running program at `executable`, on this system.
NoDriverFindings FindingsForProgramAt(const std::filesystem::path& executable);

// A path as one word of a shell command: as it stands where the shell takes
// it so, quoted otherwise; with forward slashes.
std::string ShellWord(const std::filesystem::path& path);

// The command that runs kBuildTree's program on the simulator's library.
std::string OnSimulatorCommand(const NoDriverFindings& findings);

// The English advice, after the files tried on the same line of standard
// error (no line break): where a driver comes from, how to try the panel
// without hardware.
std::string EnglishAdvice(const NoDriverFindings& findings);

}  // namespace kerrow::link
