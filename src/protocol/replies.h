#pragma once
// Decoding of the controller's two replies.

#include <cstdint>
#include <string>

namespace kerrow::protocol {

// Texts of the status box.
inline constexpr const char* kAxisNotSelectable = "軸選択不可能";
inline constexpr const char* kInMotion = "動作中";
inline constexpr const char* kOriginDetected = "原点検出";
inline constexpr const char* kStageNotConnected = "ステージ未接続";
inline constexpr const char* kCwLimit = "ＣＷリミット検出";
inline constexpr const char* kCcwLimit = "ＣＣＷリミット検出";
inline constexpr const char* kStopped = "停止";
inline constexpr const char* kSendError = "ＧＰＩＢ送信エラー発生";
inline constexpr const char* kReceiveError = "ＧＰＩＢ受信エラー発生";

// The text for a status word, by the first rule that holds.
const char* StatusText(std::uint16_t statusWord);

// What a position reply says: the leading number of the text up to and
// including the first carriage return that a line feed follows.
struct PositionReading {
  double value = 0;        // the leading number (0 when there is none)
  bool inRange = true;     // false when it does not round into 32 bits
  std::int32_t position = 0;  // the rounded value, when inRange
};
PositionReading DecodePosition(const std::string& reply);

}  // namespace kerrow::protocol
