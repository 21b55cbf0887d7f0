/*
 * Builds one Japanese text from three pieces: what is missing, a lead-in about trying without
 * hardware, and an ending that tells how to start the simulator. The system in the findings picks
 * the first piece and the installation kind picks the last. The functions only read the findings
 * and keep nothing between calls.
 */
#include "ui/window/no_driver_words.h"

#include <string>

namespace kerrow::ui {

namespace {

using link::Installation;

// What is missing and where a driver comes from.
const char* const kLinuxDriver =
    "GPIB ドライバのライブラリ（libgpib.so.0、libni4882.so、libgpibapi.so）が見つからないため、"
    "GPIB バスを使えません。\n\n"
    "Debian には GPIB ドライバのパッケージがありません。linux-gpib はソースからビルドして"
    "インストールします（手順は man kerrow-control の「A real GPIB board」にあります）。"
    "NI-488.2 は NI のインストーラでインストールします。";
const char* const kWindowsDriver =
    "GPIB ドライバ（ni4882.dll、gpib-32.dll）が見つからないため、GPIB バスを使えません。\n\n"
    "NI の GPIB ボードには NI-488.2 をインストールしてください（ni4882.dll が System32 に"
    "入ります）。他社のボードには、そのメーカーの NI-488.2 互換ドライバ（gpib-32.dll）を"
    "インストールしてください。";
// Stops in mid-sentence, after a comma: every branch of both switches below has to finish the
// sentence.
const char* const kWithoutHardware = "\n\nハードウェアなしで試すには、";

std::string LinuxWords(const link::NoDriverFindings& findings) {
  const std::string words = std::string(kLinuxDriver) + kWithoutHardware;
  switch (findings.installation) {
    case Installation::kDebianPackage:
      return words +
             "メニューの「Kerrow コントローラ（シミュレータ）」（kerrow-control-sim）を起動するか、"
             "端末で kerrow-control-on-sim を実行してください（このプログラムをシミュレータの "
             "libgpib.so.0 で動かします）。";
    // The programs to run are taken from the findings here, through ShellWord, where the package
    // case above names fixed commands.
    case Installation::kInstalledTree:
      return words + link::ShellWord(findings.simulator) +
             "（模擬コントローラ内蔵）を起動するか、" + link::ShellWord(findings.onSimulator) +
             " を実行してください（このプログラムをシミュレータの libgpib.so.0 "
             "で動かします）。";
    case Installation::kBuildTree:
      return words + link::ShellWord(findings.simulator) +
             "（模擬コントローラ内蔵）を起動するか、シミュレータのライブラリ（ターゲット "
             "kerrow_sim_driver）をビルドして、このプログラムを次のコマンドで実行して"
             "ください。\n" +
             link::OnSimulatorCommand(findings);
    // Also takes the Windows kinds, should they come with another system, so that the lead-in
    // never stands without an ending.
    default:
      return words + "kerrow-control-sim（模擬コントローラ内蔵）を起動してください。";
  }
}

std::string WindowsWords(const link::NoDriverFindings& findings) {
  const std::string words = std::string(kWindowsDriver) + kWithoutHardware;
  switch (findings.installation) {
    case Installation::kWindowsFolder:
      // u8string keeps the folder in UTF-8 like the words around it; on Windows, string() would
      // use the narrow native encoding.
      return words + "フォルダ " + findings.folder.u8string() +
             " の kerrow-control-sim.exe（模擬コントローラ内蔵）か "
             "kerrow-control-on-sim.exe（このプログラムをシミュレータの ni4882.dll で"
             "動かします）をダブルクリックしてください。";
    case Installation::kWindowsInstalled:
      return words +
             "スタートメニューの「Kerrow Control (simulator)」（模擬コントローラ内蔵）か"
             "「Kerrow Control on the simulator's driver」（このプログラムをシミュレータの "
             "ni4882.dll で動かします）を選んでください。";
    default:
      return words + "kerrow-control-sim.exe（模擬コントローラ内蔵）を起動してください。";
  }
}

}  // namespace

std::string NoDriverWords(const link::NoDriverFindings& findings) {
  // Any system other than kWindows gets the Linux words.
  return findings.system == link::System::kWindows ? WindowsWords(findings) : LinuxWords(findings);
}

}  // namespace kerrow::ui
