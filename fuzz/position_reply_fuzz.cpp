// The position reply over arbitrary bytes, NUL and bytes above 127
// included.
//
// The decoder may look at nothing beyond the first carriage return and line
// feed: what follows the pair, and the spaces the 256-character receive
// buffer is filled with, never change the position. A reply without the
// pair holds no number. The position is the leading number of the text
// before the pair, rounded half to even, and the position box receives
// plain decimal text, or nothing when no number was read.
//
// Input: byte 0 says how the reply comes (bit 0: EOI on its last byte),
// the rest is what the controller sends.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "link/connection.h"
#include "protocol/numbers.h"
#include "protocol/refresh.h"
#include "protocol/replies.h"
#include "support/fake_panel.h"
#include "support/recording_driver.h"

namespace {

using kerrow::fuzz::Escaped;
using kerrow::fuzz::Require;
using kerrow::fuzz::SameDouble;
namespace protocol = kerrow::protocol;

bool IsPlainDecimal(const std::string& s) {
  if (s == "0") return true;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size() || s[i] < '1' || s[i] > '9') return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

void CheckReading(const std::string& reply) {
  // Built from exactly its bytes, so that a read past the end of the text
  // (beyond its terminator) lands outside the allocation.
  const protocol::PositionReading reading = protocol::DecodePosition(reply);
  Require(!std::isnan(reading.value), "a position is never NaN");

  const std::size_t pair = reply.find("\r\n");
  if (pair == std::string::npos) {
    Require(!reading.hasNumber && SameDouble(reading.value, 0.0) && reading.position == 0,
            "a reply without CR LF holds no number");
    Require(protocol::PositionBoxText(reading).empty(), "a reply without CR LF shows nothing");
    return;
  }

  // Only the text in front of the pair counts.
  const std::string line = reply.substr(0, pair);
  Require(reading.hasNumber == protocol::HasLeadingNumber(line),
          "a number is read exactly when the text before CR LF begins with one");
  if (!reading.hasNumber) {
    Require(SameDouble(reading.value, 0.0) && protocol::PositionBoxText(reading).empty(),
            "a reply with no number shows nothing");
    return;
  }
  Require(SameDouble(reading.value, protocol::LeadingNumber(line)),
          "the position is the leading number of the text before CR LF");
  for (const std::string& tail : {std::string(), std::string("-9"), std::string(" 1e300"),
                                  std::string("\0\xFF", 2), std::string(300, '7')}) {
    const protocol::PositionReading other = protocol::DecodePosition(line + "\r\n" + tail);
    Require(SameDouble(other.value, reading.value) && other.position == reading.position &&
                other.inRange == reading.inRange && other.hasNumber == reading.hasNumber,
            "nothing after CR LF changes the position", "tail \"" + Escaped(tail) + "\"");
  }

  const auto rounded = protocol::RoundToInt32(reading.value);
  Require(reading.inRange == rounded.has_value(), "in range exactly when it rounds into 32 bits");
  if (reading.inRange) {
    const double p = reading.position;
    const double off = std::fabs(reading.value - p);
    Require(off <= 0.5, "the position is the nearest integer");
    if (off == 0.5) Require(std::fmod(p, 2.0) == 0.0, "an exact half goes to the even neighbour");
    Require(protocol::PositionBoxText(reading) == std::to_string(reading.position),
            "a position in range is shown as it is");
  } else {
    Require(reading.position == 0, "a position out of range gives 0");
  }
  const std::string box = protocol::PositionBoxText(reading);
  Require(IsPlainDecimal(box) || (box.empty() && !protocol::RoundToInt64(reading.value)),
          "the position box receives plain decimal text, or nothing for what no integer holds",
          "shown \"" + Escaped(protocol::PositionBoxText(reading)) + "\"");
}

// The whole way: the query, the read into the 256-character buffer (which
// ends at the first line feed), the decoding and the position box.
void CheckRefresh(const std::string& reply, bool eoi) {
  kerrow::test::RecordingDriver driver;
  kerrow::test::FakeSleeper sleeper;
  kerrow::link::Connection connection(driver, sleeper);
  driver.addListener(0, 7);
  connection.OpenDevice(0, 7);
  Require(connection.hDevice() != 0, "the double's controller opens");
  driver.queueReply(reply, eoi);

  protocol::AxisLink link(connection);
  const std::string shown = protocol::PositionBoxText(link.GetPosition("Y1"));
  Require(IsPlainDecimal(shown) || shown.empty(),
          "the position box receives plain decimal text or nothing");

  // What reaches the decoder: the bytes up to and including the first line
  // feed, at most 256, then the buffer's spaces.
  constexpr std::size_t kBuffer = kerrow::link::kReplyBufferSize;
  std::size_t got = std::min(reply.size(), kBuffer);
  bool ended = false;
  const std::size_t feed = reply.find('\n');
  if (feed != std::string::npos && feed < got) {
    got = feed + 1;
    ended = true;
  } else {
    ended = got == kBuffer || (eoi && got == reply.size());
  }
  std::string buffer = reply.substr(0, got);
  buffer.resize(kBuffer, ' ');
  const std::string expected =
      ended ? protocol::PositionBoxText(protocol::DecodePosition(buffer)) : std::string();
  Require(shown == expected, "the position shown is the decoded reply, nothing after a failed read",
          "shown " + shown + ", expected " + expected);
  // A reply that filled the buffer without its line feed or END is read on
  // to its line feed (or its end) and dropped, up to the bound.
  std::size_t taken = got;
  const bool endedWithEoi = eoi && got == reply.size();
  if (got == kBuffer && (feed == std::string::npos || feed >= kBuffer) && !endedWithEoi) {
    const std::string rest = reply.substr(kBuffer);
    const std::size_t restFeed = rest.find('\n');
    const std::size_t toEnd = restFeed == std::string::npos ? rest.size() : restFeed + 1;
    taken += std::min(toEnd, kerrow::link::kMostDroppedBytes);
  }
  Require(driver.pendingReplyBytes() == reply.size() - taken,
          "the read takes nothing beyond the line feed, a long reply's tail is dropped");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kerrow::fuzz::CurrentInput input(data, size);
  if (size == 0) return 0;
  const bool eoi = (data[0] & 0x01) != 0;
  const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckReading(reply);
  CheckRefresh(reply, eoi);
  return 0;
}
