#include "sim/bus/call_bounds.h"

#include "sim/gpib_status.h"

namespace kerrow::sim::bus {

namespace {

constexpr std::int16_t kIbcTMO = 0x3;
constexpr std::int16_t kIbcSPollTime = 0x18;
constexpr std::int16_t kLastBoardIndex = 15;

}  // namespace

std::optional<BusDuration> TimeoutCode(int code) {
  // T10us, T30us, T100us, then on by 1-3-10 up to T1000s.
  static constexpr long kMicroseconds[] = {
      0,      10,     30,      100,     300,      1000,     3000,      10000,     30000,
      100000, 300000, 1000000, 3000000, 10000000, 30000000, 100000000, 300000000, 1000000000};
  if (code <= 0 || code > 17) return std::nullopt;
  // Rounded up: a real time-out is never shorter than its code says.
  return BusDuration((kMicroseconds[code] + 999) / 1000);
}

CallBounds::Times CallBounds::timesOf(std::int16_t ud) const {
  const auto it = descriptors_.find(ud);
  return it == descriptors_.end() ? Times{} : it->second;
}

std::optional<BusDuration> CallBounds::boundOf(const Request& r) const {
  const Times t = timesOf(r.args[0]);
  std::optional<BusDuration> own;
  switch (r.call) {
    case Call::Wait:
      if (r.args[1] != 0 && (r.args[1] & gpib::TIMO) == 0) return std::nullopt;
      own = TimeoutCode(t.tmo);
      break;
    case Call::Trace:
      return kAnswerMargin;  // the bus takes the line without waiting for anything
    case Call::Rsp:
      own = TimeoutCode(t.spoll);
      break;
    case Call::Wrt:
    case Call::Rd:
    case Call::Ln:
    case Call::Clr:
      own = TimeoutCode(t.tmo);
      break;
    default:
      break;
  }
  // A call of no time-out of its own still waits for the bus while another
  // program's transfer holds it: as long as the descriptor's time-out.
  if (!own) own = r.call == Call::Dev || r.call == Call::Find ? kOwnBound : TimeoutCode(t.tmo);
  return (own ? *own : kOwnBound) + kAnswerMargin;
}

void CallBounds::answered(const Request& r, const Reply& reply) {
  if ((reply.status & gpib::ERR) != 0) return;
  switch (r.call) {
    case Call::Dev:
      if (reply.value > kLastBoardIndex) {
        // linux-gpib takes a code out of range as TNONE.
        const int tmo = r.args[3] >= 0 && r.args[3] <= 17 ? r.args[3] : 0;
        descriptors_[static_cast<std::int16_t>(reply.value)] = Times{tmo, kDefaultSpoll};
      }
      break;
    case Call::Find:
      if (reply.value > kLastBoardIndex) {
        descriptors_[static_cast<std::int16_t>(reply.value)] = Times{};
      }
      break;
    case Call::Config:
      if (r.args[1] == kIbcTMO) descriptors_[r.args[0]].tmo = r.args[2];
      if (r.args[1] == kIbcSPollTime) descriptors_[r.args[0]].spoll = r.args[2];
      break;
    case Call::Onl:
      if (r.args[1] == 0 && r.args[0] > kLastBoardIndex) descriptors_.erase(r.args[0]);
      break;
    default:
      break;
  }
}

}  // namespace kerrow::sim::bus
