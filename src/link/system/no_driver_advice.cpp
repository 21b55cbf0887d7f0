/*
 * Builds the English and Japanese texts that say where a GPIB driver comes from and how to try the
 * panel without hardware. AdviceForProgramAt is the way in for the running program: InstallationOf
 * works out from the executable's path and a few neighbouring files how the program was installed,
 * and AdviceFor hands that kind to the Linux or the Windows text builder. The system and the file
 * check are passed in as arguments, so the layout rules can be run for either system without real
 * files. Nothing is kept between calls.
 */
#include "link/system/no_driver_advice.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace kerrow::link {

#ifndef KERROW_SIM_DRIVER_DIR
// Used when the build defines no folder of its own. It has to be relative: InstallationOf joins it
// to the prefix with the path operator /, which would drop the prefix in front of an absolute
// path.
#define KERROW_SIM_DRIVER_DIR "lib/kerrow-control/sim"
#endif
const char* const kSimDriverDirFromPrefix = KERROW_SIM_DRIVER_DIR;

namespace {

namespace fs = std::filesystem;

// Windows compares file names without regard to case.
bool SameNameOnWindows(const fs::path& name, const std::string& expected) {
  std::string text = name.u8string();
  // Only the name is lowered, so the expected text must already be in lower case: "Kerrow Control"
  // matches "kerrow control". The lambda takes unsigned char because tolower is undefined for
  // negative values, which bytes of UTF-8 text can be as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text == expected;
}

// A path as one word of a shell command: quoted unless every character is
// one the shell takes as it stands. With the forward slashes of the shell's
// system wherever the text is made.
std::string ShellWord(const fs::path& path) {
  const std::string text = path.generic_u8string();
  // An empty text counts as not plain and comes out as '', since without quotes it would vanish
  // from the command.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 ||
           std::string("/._-+,:@%=").find(static_cast<char>(c)) != std::string::npos;
  });
  if (plain) return text;
  std::string quoted = "'";
  for (const char c : text) {
    // Nothing can be escaped inside single quotes, so a quote in the path closes the quoted part,
    // adds an escaped quote and opens the next part: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string Shown(const fs::path& path) { return path.u8string(); }

// Where a driver comes from, and why the window cannot reach the bus.
const char* const kLinuxDriverEnglish =
    "Debian has no GPIB driver package: linux-gpib is built from its sources (see \"A real GPIB "
    "board\" in man kerrow-control), NI-488.2 comes with its own installer.";
const char* const kLinuxDriverJapanese =
    "GPIB ドライバのライブラリ（libgpib.so.0、libni4882.so、libgpibapi.so）が見つからないため、"
    "GPIB バスを使えません。\n\n"
    "Debian には GPIB ドライバのパッケージがありません。linux-gpib はソースからビルドして"
    "インストールします（手順は man kerrow-control の「A real GPIB board」にあります）。"
    "NI-488.2 は NI のインストーラでインストールします。";
const char* const kWindowsDriverEnglish =
    "NI-488.2 comes with its own installer and puts ni4882.dll into System32; another maker's "
    "NI-compatible driver puts gpib-32.dll there.";
const char* const kWindowsDriverJapanese =
    "GPIB ドライバ（ni4882.dll、gpib-32.dll）が見つからないため、GPIB バスを使えません。\n\n"
    "NI の GPIB ボードには NI-488.2 をインストールしてください（ni4882.dll が System32 に"
    "入ります）。他社のボードには、そのメーカーの NI-488.2 互換ドライバ（gpib-32.dll）を"
    "インストールしてください。";

// Both texts start with the driver part and an unfinished sentence, which each case of the switch
// has to finish in both languages.
NoDriverAdvice LinuxAdvice(Installation installation, const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  std::string english = std::string(kLinuxDriverEnglish) + " To try the panel without hardware, ";
  std::string japanese = std::string(kLinuxDriverJapanese) + "\n\nハードウェアなしで試すには、";
  switch (installation) {
    case Installation::kDebianPackage:
      english +=
          "start \"Kerrow Control (simulator)\" from the menu (kerrow-control-sim), or run "
          "kerrow-control-on-sim: this program on the simulator's libgpib.so.0.";
      japanese +=
          "メニューの「Kerrow コントローラ（シミュレータ）」（kerrow-control-sim）を起動するか、"
          "端末で kerrow-control-on-sim を実行してください（このプログラムをシミュレータの "
          "libgpib.so.0 で動かします）。";
      break;
    // Full paths, so that the commands work even when this bin folder is not on the shell's search
    // path.
    case Installation::kInstalledTree: {
      const std::string sim = ShellWord(folder / "kerrow-control-sim");
      const std::string onSim = ShellWord(folder / "kerrow-control-on-sim");
      english += "run " + sim + " (the built-in simulated controller), or " + onSim +
                 ": this program on the simulator's libgpib.so.0.";
      japanese += sim + "（模擬コントローラ内蔵）を起動するか、" + onSim +
                  " を実行してください（このプログラムをシミュレータの libgpib.so.0 "
                  "で動かします）。";
      break;
    }
    case Installation::kBuildTree: {
      // Two levels up from the program's folder: for /w/build/src/app/kerrow-control the folder is
      // /w/build/src/app and the build tree /w/build. This relies on the src/app layout that
      // InstallationOf checked.
      const fs::path build = folder.parent_path().parent_path();
      const std::string sim = ShellWord(folder / "kerrow-control-sim");
      // For that tree the command reads LD_LIBRARY_PATH=/w/build/sim-driver
      // /w/build/src/app/kerrow-control. Each path is quoted by itself, so that the shell still
      // sees an assignment followed by a program.
      const std::string command =
          "LD_LIBRARY_PATH=" + ShellWord(build / "sim-driver") + " " + ShellWord(executable);
      english += "run " + sim +
                 " (the built-in simulated controller), or this program on the simulator's "
                 "libgpib.so.0 (target kerrow_sim_driver): " +
                 command;
      japanese += sim +
                  "（模擬コントローラ内蔵）を起動するか、シミュレータのライブラリ（ターゲット "
                  "kerrow_sim_driver）をビルドして、このプログラムを次のコマンドで実行して"
                  "ください。\n" +
                  command;
      break;
    }
    // Also reached by the Windows kinds. No folder was confirmed here, so the simulator is named
    // without a path.
    default:
      english += "run kerrow-control-sim (the built-in simulated controller).";
      japanese += "kerrow-control-sim（模擬コントローラ内蔵）を起動してください。";
      break;
  }
  return {english, japanese};
}

NoDriverAdvice WindowsAdvice(Installation installation, const fs::path& executable) {
  std::string english = std::string(kWindowsDriverEnglish) + " To try the panel without hardware, ";
  std::string japanese = std::string(kWindowsDriverJapanese) + "\n\nハードウェアなしで試すには、";
  switch (installation) {
    case Installation::kWindowsFolder: {
      // Part of a sentence to read, not of a command to paste, so the path is shown without shell
      // quoting.
      const std::string folder = Shown(executable.parent_path());
      english +=
          "start kerrow-control-sim.exe (the built-in simulated controller) or "
          "kerrow-control-on-sim.exe (this program on the simulator's ni4882.dll), both in " +
          folder + ".";
      japanese += "フォルダ " + folder +
                  " の kerrow-control-sim.exe（模擬コントローラ内蔵）か "
                  "kerrow-control-on-sim.exe（このプログラムをシミュレータの ni4882.dll で"
                  "動かします）をダブルクリックしてください。";
      break;
    }
    case Installation::kWindowsInstalled:
      english +=
          "start \"Kerrow Control (simulator)\" (the built-in simulated controller) or \"Kerrow "
          "Control on the simulator's driver\" (this program on the simulator's ni4882.dll) "
          "from the Start menu.";
      japanese +=
          "スタートメニューの「Kerrow Control (simulator)」（模擬コントローラ内蔵）か"
          "「Kerrow Control on the simulator's driver」（このプログラムをシミュレータの "
          "ni4882.dll で動かします）を選んでください。";
      break;
    default:
      english += "run kerrow-control-sim (the built-in simulated controller).";
      japanese += "kerrow-control-sim.exe（模擬コントローラ内蔵）を起動してください。";
      break;
  }
  return {english, japanese};
}

}  // namespace

// Gives a kind only when the files its advice rests on are found; anything else is kUnknown, which
// leads to the general advice.
Installation InstallationOf(const fs::path& executable, System system,
                            const std::string& simDriverDir,
                            const std::function<bool(const fs::path&)>& exists) {
  // A bare file name has no folder, and the checks below would then look in the working directory
  // instead.
  if (!executable.has_parent_path()) return Installation::kUnknown;
  const fs::path folder = executable.parent_path();
  if (system == System::kWindows) {
    if (!exists(folder / "simulator" / "ni4882.dll") ||
        !exists(folder / "kerrow-control-on-sim.exe")) {
      return Installation::kUnknown;
    }
    // The folder's name alone decides between pointing to the Start menu and naming the folder.
    return SameNameOnWindows(folder.filename(), "kerrow control") ? Installation::kWindowsInstalled
                                                                  : Installation::kWindowsFolder;
  }
  if (folder.filename() == "bin") {
    const fs::path prefix = folder.parent_path();
    // With the default folder, /usr/bin/kerrow-control leads to
    // /usr/lib/kerrow-control/sim/libgpib.so.0. If either file is absent, the build tree test
    // below cannot match a folder named bin, and the result is kUnknown.
    if (exists(prefix / simDriverDir / "libgpib.so.0") &&
        exists(folder / "kerrow-control-on-sim")) {
      // Only the exact prefix /usr counts as the package; /usr/local is an installed tree and gets
      // commands with full paths.
      return prefix == fs::path("/usr") ? Installation::kDebianPackage
                                        : Installation::kInstalledTree;
    }
  }
  // CMakeCache.txt two levels up tells a build tree from any other folder that happens to end in
  // src/app.
  if (folder.filename() == "app" && folder.parent_path().filename() == "src" &&
      exists(folder.parent_path().parent_path() / "CMakeCache.txt")) {
    return Installation::kBuildTree;
  }
  return Installation::kUnknown;
}

NoDriverAdvice AdviceFor(Installation installation, System system, const fs::path& executable) {
  return system == System::kWindows ? WindowsAdvice(installation, executable)
                                    : LinuxAdvice(installation, executable);
}

NoDriverAdvice AdviceForProgramAt(const fs::path& executable) {
  const Installation installation =
      InstallationOf(executable, kThisSystem, kSimDriverDirFromPrefix, [](const fs::path& path) {
        std::error_code error;
        // The overload with an error code returns false where the other would throw, for instance
        // on a folder that may not be searched. It follows links, so a libgpib.so.0 that links to
        // a regular file counts.
        return fs::is_regular_file(path, error);
      });
  return AdviceFor(installation, kThisSystem, executable);
}

}  // namespace kerrow::link
