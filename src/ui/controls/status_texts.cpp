/*
 * Maps outcome and reading codes to string literals, so the returned pointers stay valid for the
 * whole run and nobody frees them. AllStatusBoxTexts gathers the results of both mappings: the
 * open failures from the shared constants, the readings by passing kEveryReading through
 * StatusBoxText.
 */
#include "ui/controls/status_texts.h"

namespace kerrow::ui {

namespace {

constexpr const char* kConnectError = "GPIB接続エラー";
constexpr const char* kNoDevice = "デバイスが見つかりません";
// Another panel, of this user or another, has the controller open.
constexpr const char* kInUse = "他のパネルで使用中";

// Kept in step with StatusBoxText by hand: a reading missing here still gets its text there but
// drops out of AllStatusBoxTexts.
constexpr protocol::StatusReading kEveryReading[] = {
    protocol::StatusReading::AxisNotSelectable, protocol::StatusReading::InMotion,
    protocol::StatusReading::OriginDetected,    protocol::StatusReading::StageNotConnected,
    protocol::StatusReading::CwLimit,           protocol::StatusReading::CcwLimit,
    protocol::StatusReading::Stopped,           protocol::StatusReading::NotSent,
    protocol::StatusReading::NotReceived,
};

}  // namespace

const char* OpenFailureText(link::OpenOutcome outcome) {
  switch (outcome) {
    case link::OpenOutcome::Refused:
      return kConnectError;
    case link::OpenOutcome::NoListener:
      return kNoDevice;
    case link::OpenOutcome::InUse:
      return kInUse;
    case link::OpenOutcome::Opened:
      break;
  }
  return nullptr;
}

const char* StatusBoxText(protocol::StatusReading reading) {
  switch (reading) {
    case protocol::StatusReading::AxisNotSelectable:
      return "軸選択不可能";
    case protocol::StatusReading::InMotion:
      return "動作中";
    case protocol::StatusReading::OriginDetected:
      return "原点検出";
    case protocol::StatusReading::StageNotConnected:
      return "ステージ未接続";
    case protocol::StatusReading::CwLimit:
      return "ＣＷリミット検出";
    case protocol::StatusReading::CcwLimit:
      return "ＣＣＷリミット検出";
    case protocol::StatusReading::Stopped:
      return "停止";
    case protocol::StatusReading::NotSent:
      return "ＧＰＩＢ送信エラー発生";
    // Leaves the switch for the final return, so a value outside the enumerators also reads as a
    // receive error and the result is never null.
    case protocol::StatusReading::NotReceived:
      break;
  }
  return "ＧＰＩＢ受信エラー発生";
}

std::vector<const char*> AllStatusBoxTexts() {
  // Three open failures, then nine readings: twelve entries.
  std::vector<const char*> texts = {kConnectError, kNoDevice, kInUse};
  for (const protocol::StatusReading reading : kEveryReading) {
    texts.push_back(StatusBoxText(reading));
  }
  return texts;
}

}  // namespace kerrow::ui
