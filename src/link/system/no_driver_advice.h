#pragma once
// What the program says when no GPIB driver library could be used: where a
// driver comes from and how to try the panel without hardware, in words
// that fit how this copy of the program was installed. The program tells
// that from where its own executable lies. One place for the text: the line
// on standard error and the window's message at start-up both come from
// here.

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

struct NoDriverAdvice {
  // After the files tried, on the same line of standard error: no line
  // break.
  std::string english;
  // The window's message, whole (UTF-8): what is missing, where a driver
  // comes from, how to try the panel without hardware; paragraphs apart by
  // blank lines.
  std::string japanese;
};

// The advice for a kind of installation of kerrow-control at `executable`
// (whose folders the advice names where it needs them).
NoDriverAdvice AdviceFor(Installation installation, System system,
                         const std::filesystem::path& executable);

// The advice for the running program at `executable`, on this system.
NoDriverAdvice AdviceForProgramAt(const std::filesystem::path& executable);

}  // namespace kerrow::link
