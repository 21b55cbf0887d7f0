#include "protocol/refresh.h"

#include "protocol/command_lines.h"

namespace kerrow::protocol {

AxisLink::AxisLink(link::Connection& connection, RefreshView& view)
    : connection_(connection), view_(view) {}

std::string AxisLink::AxisName() const { return protocol::AxisName(view_.selectedAxisInteger()); }

void AxisLink::ShowStatus() {
  if (!connection_.SendCommand(StatusQuery(AxisName()))) {
    view_.setStatusText(kSendError);
    return;
  }
  // Zero-filled: bytes that do not arrive (a short reply ended by EOI or a
  // line feed) read as clear bits.
  std::int16_t words[kStatusReplyWords] = {0, 0, 0};
  if (!connection_.ReceiveWords(words, kStatusReplyBytes)) {
    view_.setStatusText(kReceiveError);
    return;
  }
  view_.setStatusText(StatusText(static_cast<std::uint16_t>(words[0])));
}

PositionReading AxisLink::QueryPosition() {
  // Whether the query went out is not looked at: the read that follows
  // fails after its time-out if nothing answers.
  connection_.SendCommand(PositionQuery(AxisName()));
  std::string reply;
  if (!connection_.ReceiveString(reply)) return PositionReading{};
  return DecodePosition(reply);
}

std::string AxisLink::GetPositionText() { return PositionBoxText(QueryPosition()); }

std::int32_t AxisLink::GetPosition() { return QueryPosition().position; }

void AxisLink::SetPosition(std::int32_t lPosition) {
  connection_.SendCommand(PresetCommand(AxisName(), lPosition));
}

void AxisLink::Refresh() {
  ShowStatus();
  view_.setPositionText(GetPositionText());
}

}  // namespace kerrow::protocol
