#include "protocol/refresh.h"

#include "protocol/command_lines.h"

namespace kerrow::protocol {

AxisLink::AxisLink(link::Connection& connection) : connection_(connection) {}

StatusReading AxisLink::QueryStatus(const std::string& axis) {
  if (!connection_.SendCommand(StatusQuery(axis))) return StatusReading::NotSent;
  return ReadStatus();
}

StatusReading AxisLink::ReadStatus() {
  // Zero-filled: bytes that do not arrive (a short reply ended by EOI or a
  // line feed) read as clear bits.
  std::int16_t words[kStatusReplyWords] = {0, 0, 0};
  if (!connection_.ReceiveWords(words, kStatusReplyBytes)) return StatusReading::NotReceived;
  return DecodeStatus(static_cast<std::uint16_t>(words[0]));
}

PositionReading AxisLink::GetPosition(const std::string& axis) {
  // Whether the query went out is not looked at: the read that follows
  // fails after its time-out if nothing answers.
  connection_.SendCommand(PositionQuery(axis));
  return ReadPosition();
}

PositionReading AxisLink::ReadPosition() {
  std::string reply;
  if (!connection_.ReceiveString(reply)) return PositionReading{};
  return DecodePosition(reply);
}

bool AxisLink::SendStop() {
  // A stop lost on a busy bus would leave the axis running: it is the one
  // command worth a second and a third try. No pause between them: a write
  // that failed by its time-out has waited its second already.
  for (int attempt = 0; attempt < kStopTries; ++attempt) {
    if (connection_.SendCommand(StopCommand())) return true;
    if (connection_.hDevice() == 0) return false;
  }
  return false;
}

void AxisLink::SetPosition(const std::string& axis, std::int32_t lPosition) {
  connection_.SendCommand(PresetCommand(axis, lPosition));
}

RefreshReading AxisLink::Refresh(const std::string& axis, const BetweenCalls& goOn) {
  const auto goesOn = [&goOn] { return !goOn || goOn(); };
  RefreshReading reading;
  reading.whole = false;
  // The calls of QueryStatus and GetPosition, one at a time.
  if (connection_.SendCommand(StatusQuery(axis))) {
    if (!goesOn()) return reading;
    reading.status = ReadStatus();
  }
  if (!goesOn()) return reading;
  connection_.SendCommand(PositionQuery(axis));
  if (!goesOn()) return reading;
  reading.position = ReadPosition();
  reading.whole = true;
  return reading;
}

}  // namespace kerrow::protocol
