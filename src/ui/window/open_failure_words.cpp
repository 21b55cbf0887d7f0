/*
 * Turns the cause of a refused open into one Japanese text: an opening sentence with the board
 * number, then the cause and the remedy. The Linux causes leave the switch by break and get the
 * pointer to the guide added at the end; the other two return from inside it and so go without.
 */
#include "ui/window/open_failure_words.h"

#include <string>

namespace kerrow::ui {

namespace {

// The technician's steps are in the English guide; the window says so.
constexpr const char* kGuide =
    "\n\n詳しい手順は英語のガイド（man kerrow-control の「A REAL GPIB BOARD」、"
    "docs/real-board.md）にあります。";

}  // namespace

std::string OpenFailureWords(link::OpenFailure failure, int board) {
  // Serves as the board's number, the end of the device file's name and the minor number alike:
  // board 1 gives "GPIB ボード 1", /dev/gpib1 and "--minor 1".
  const std::string n = std::to_string(board);
  const std::string opening = "GPIB ボード " + n + " を開けません。";
  std::string words;
  switch (failure) {
    case link::OpenFailure::kUnexplained:
      return {};
    case link::OpenFailure::kNoDeviceFile:
      words = opening + "デバイスファイル /dev/gpib" + n +
              " がありません（linux-gpib のカーネルモジュールが読み込まれていません）。\n\n"
              "ボードに合ったカーネルモジュールを読み込み（sudo modprobe モジュール名）、"
              "sudo gpib_config --minor " +
              n + " を実行してください。";
      break;
    case link::OpenFailure::kDeviceFileDenied:
      words = opening + "デバイスファイル /dev/gpib" + n +
              " を開く権限がこのユーザーにありません。\n\n"
              "ユーザーを gpib グループに加え（グループがなければ先に sudo groupadd gpib、"
              "それから sudo usermod -aG gpib $USER）、ログインし直してください。";
      break;
    case link::OpenFailure::kNoConfiguration:
      words = opening +
              "linux-gpib の設定ファイル /etc/gpib.conf（環境変数 IB_CONFIG があればその"
              "ファイル）がないか、読めません。\n\n"
              "linux-gpib の make install が書いたひな形をボードに合わせて編集し、"
              "sudo gpib_config --minor " +
              n + " を実行してください。";
      break;
    case link::OpenFailure::kBoardNotConfigured:
      words = opening + "/dev/gpib" + n +
              " にボードが設定されていません。\n\n"
              "sudo gpib_config --minor " +
              n + " を実行してください（/etc/gpib.conf のボードの設定を読み込みます）。";
      break;
    case link::OpenFailure::kNoInterface:
      // NI's driver on Windows: its own configuration tool, no English guide.
      return opening + "GPIB" + n +
             " に GPIB インタフェースがインストールされていないか、設定されていません。\n\n"
             "NI MAX（Measurement & Automation Explorer）でボードを確認してください。";
  }
  // The switch has no default: a new cause needs its own case, or words stays empty and the
  // guide's pointer goes out alone.
  return words + kGuide;
}

}  // namespace kerrow::ui
