#pragma once
// Decoding of the controller's two replies.

#include <cstddef>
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

// Bytes asked for in a status reply, and the words they are read into.
inline constexpr std::int32_t kStatusReplyBytes = 4;
inline constexpr std::size_t kStatusReplyWords = 3;

// The text for a status word, by the first rule that holds: bit 15 clear,
// bit 7, bit 6, bits 4 and 3 together, bit 4, bit 3, otherwise stopped.
const char* StatusText(std::uint16_t statusWord);

// What a position reply says: the leading number of the text up to and
// including the first carriage return that a line feed follows (nothing
// when there is no such pair).
struct PositionReading {
  double value = 0;           // the leading number (0 when there is none)
  bool inRange = true;        // false when it does not round into 32 bits
  std::int32_t position = 0;  // the rounded value, when inRange
};
PositionReading DecodePosition(const std::string& reply);

// The position box's text for a reading: the rounded value as plain decimal
// text. A value beyond 32 bits is shown as it came when its rounding fits in
// 64 bits, and as "0" otherwise (not finite, or larger still), like every
// other position that cannot be read.
std::string PositionBoxText(const PositionReading& reading);

}  // namespace kerrow::protocol
