// The status reply: up to 10 bytes (and odd counts) read into the panel's
// three-word buffer, and the reading decoded from it.
//
// The words must receive exactly the bytes that arrived, low byte first,
// never more than were asked for nor more than the buffer holds (guard words
// on both sides stay as they were), bytes that did not arrive must keep what
// the words held, a read that ended short at a line feed (a byte of the
// binary reply) must be read on exactly as far as the reply goes, and the
// status query must read as one of the seven states, the one the bits call
// for, or as not received.
//
// Input: byte 0 the byte count asked for (0..10; 0xF0 and above: a 32-bit
// count from the next four bytes), byte 1 how the reply comes (bit 0: EOI
// on the first message, bit 1: split into two messages at byte 2's place,
// bit 2: EOI on the second message), then the reply's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "link/connection.h"
#include "protocol/controller_model.h"
#include "protocol/refresh.h"
#include "protocol/replies.h"
#include "support/fake_panel.h"
#include "support/recording_driver.h"

namespace {

using kerrow::fuzz::Require;
namespace protocol = kerrow::protocol;

struct Message {
  std::string bytes;
  bool eoi;
};

// What the double delivers of the queued messages to the panel's reads of
// `count` bytes: the bytes stored, whether the first read ended (else it
// timed out), and the count of each read.
struct Delivery {
  std::vector<std::uint8_t> stored;
  bool ended = false;
  std::vector<std::size_t> reads;
};

// The queue as the double holds it: bytes (with the end signal on the last
// of a message queued with EOI) and the empty messages with EOI, which end a
// read with nothing stored.
struct Queued {
  int byte;  // -1: an empty message with EOI
  bool eoi;
};

std::vector<Queued> Flatten(const std::vector<Message>& messages) {
  std::vector<Queued> queue;
  for (const Message& m : messages) {
    if (m.bytes.empty() && m.eoi) queue.push_back({-1, true});
    for (std::size_t i = 0; i < m.bytes.size(); ++i) {
      queue.push_back({static_cast<std::uint8_t>(m.bytes[i]), m.eoi && i + 1 == m.bytes.size()});
    }
  }
  return queue;
}

// One read of `count` bytes from queue[at...]; true when it ended.
bool ReadOnce(const std::vector<Queued>& queue, std::size_t& at, std::size_t count,
              std::vector<std::uint8_t>& stored) {
  std::size_t n = 0;
  while (n < count && at < queue.size()) {
    const Queued q = queue[at++];
    if (q.byte < 0) return true;
    stored.push_back(static_cast<std::uint8_t>(q.byte));
    ++n;
    // The panel opens the controller with reads ending at a line feed.
    if (q.byte == 0x0A || q.eoi) return true;
  }
  return n == count;
}

Delivery Deliver(const std::vector<Message>& messages, std::size_t count) {
  const std::vector<Queued> queue = Flatten(messages);
  Delivery d;
  std::size_t at = 0;
  d.reads.push_back(count);
  d.ended = ReadOnce(queue, at, count, d.stored);
  if (!d.ended) return d;
  // A read that ended short at a line feed, a byte of the binary reply, is
  // read on until the bytes are in, a read ends otherwise, or one fails.
  while (!d.stored.empty() && d.stored.size() < count && d.stored.back() == 0x0A) {
    const std::size_t before = d.stored.size();
    d.reads.push_back(count - before);
    const bool ended = ReadOnce(queue, at, count - before, d.stored);
    if (!ended || d.stored.size() == before) break;
  }
  return d;
}

// The reading each combination of the bits that are looked at calls for.
bool ReadingFitsWord(protocol::StatusReading reading, std::uint16_t word) {
  using R = protocol::StatusReading;
  namespace bits = protocol::status_bits;
  const bool selectable = (word & bits::kSelectable) != 0;
  const bool moving = (word & bits::kMoving) != 0;
  const bool origin = (word & bits::kOrigin) != 0;
  const bool cw = (word & bits::kCwLimit) != 0;
  const bool ccw = (word & bits::kCcwLimit) != 0;
  if (reading == R::AxisNotSelectable) return !selectable;
  if (!selectable) return false;
  if (reading == R::InMotion) return moving;
  if (moving) return false;
  if (reading == R::OriginDetected) return origin;
  if (origin) return false;
  if (reading == R::StageNotConnected) return cw && ccw;
  if (reading == R::CwLimit) return cw && !ccw;
  if (reading == R::CcwLimit) return ccw && !cw;
  if (reading == R::Stopped) return !cw && !ccw;
  return false;
}

void Open(kerrow::test::RecordingDriver& driver, kerrow::link::Connection& connection,
          const std::vector<Message>& messages) {
  driver.addListener(0, 7);
  connection.OpenDevice(0, 7);
  Require(connection.hDevice() != 0, "the double's controller opens");
  for (const Message& m : messages) driver.queueReply(m.bytes, m.eoi);
}

void CheckWordsRead(std::int32_t iCount, const std::vector<Message>& messages) {
  kerrow::test::RecordingDriver driver;
  kerrow::test::FakeSleeper sleeper;
  kerrow::link::Connection connection(driver, sleeper);
  Open(driver, connection, messages);

  // Three words between two guards, the words holding a pattern of their own
  // so that a byte that did not arrive shows.
  constexpr std::int16_t kGuard = 0x5AA5;
  const std::int16_t pattern[3] = {0x1357, -0x2468, 0x0F0F};
  std::int16_t block[5] = {kGuard, pattern[0], pattern[1], pattern[2], kGuard};
  const bool ok = connection.ReceiveWords(&block[1], 3, iCount);
  Require(block[0] == kGuard && block[4] == kGuard, "the words' neighbours are never touched");

  if (iCount < 0) {
    Require(!ok, "a negative count fails");
    Require(driver.callCount("ibrd") == 0, "a negative count reads nothing");
    Require(std::memcmp(&block[1], pattern, sizeof pattern) == 0,
            "a negative count changes no word");
    return;
  }
  const std::size_t asked = std::min<std::size_t>(static_cast<std::size_t>(iCount), 6);
  const Delivery d = Deliver(messages, asked);
  Require(d.stored.size() <= asked, "never more bytes than asked for and than the words hold");
  Require(ok == d.ended, "the read succeeds exactly when its first read ended");
  Require(driver.callCount("ibrd") == static_cast<int>(d.reads.size()),
          "read on exactly while a read ended short at a line feed");

  std::uint8_t expected[6];
  for (int k = 0; k < 3; ++k) {
    const auto bits = static_cast<std::uint16_t>(pattern[k]);
    expected[2 * k] = static_cast<std::uint8_t>(bits & 0xFF);
    expected[2 * k + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
  for (std::size_t i = 0; i < d.stored.size(); ++i) expected[i] = d.stored[i];
  for (int k = 0; k < 3; ++k) {
    const auto got = static_cast<std::uint16_t>(block[1 + k]);
    const auto want = static_cast<std::uint16_t>(expected[2 * k] |
                                                 (static_cast<unsigned>(expected[2 * k + 1]) << 8));
    Require(got == want, "each word holds its bytes low byte first, the rest as it was",
            "word " + std::to_string(k) + " is " + std::to_string(got) + ", expected " +
                std::to_string(want));
  }
}

void CheckStatusReading(const std::vector<Message>& messages) {
  kerrow::test::RecordingDriver driver;
  kerrow::test::FakeSleeper sleeper;
  kerrow::link::Connection connection(driver, sleeper);
  Open(driver, connection, messages);
  driver.clearCalls();

  protocol::AxisLink link(connection);
  const protocol::StatusReading reading = link.QueryStatus("X1");
  const Delivery d = Deliver(messages, 4);
  std::vector<std::string> expected{"ibwrt(32,\"%X1\\r\\n\")"};
  for (const std::size_t count : d.reads)
    expected.push_back("ibrd(32," + std::to_string(count) + ")");
  Require(driver.calls() == expected,
          "the status query, then a read of 4 bytes, read on past line feeds");

  if (!d.ended) {
    Require(reading == protocol::StatusReading::NotReceived,
            "a read that times out reads as not received");
    return;
  }
  std::uint16_t word = 0;
  if (!d.stored.empty()) word = d.stored[0];
  if (d.stored.size() > 1) word = static_cast<std::uint16_t>(word | (d.stored[1] << 8));
  Require(ReadingFitsWord(reading, word), "the reading is the one its bits call for",
          "word " + std::to_string(word) + " read as " + std::to_string(static_cast<int>(reading)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kerrow::fuzz::CurrentInput input(data, size);
  std::size_t pos = 0;
  const auto take = [&]() -> std::uint8_t { return pos < size ? data[pos++] : 0; };

  const std::uint8_t countChoice = take();
  std::int32_t iCount = countChoice % 11;
  if (countChoice >= 0xF0) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | take();
    std::memcpy(&iCount, &v, sizeof iCount);
  }
  const std::uint8_t how = take();
  const std::uint8_t splitAt = take();
  const std::string reply(reinterpret_cast<const char*>(data + pos), size - pos);

  std::vector<Message> messages;
  if ((how & 0x02) != 0) {
    const std::size_t at = std::min<std::size_t>(splitAt, reply.size());
    messages.push_back({reply.substr(0, at), (how & 0x01) != 0});
    messages.push_back({reply.substr(at), (how & 0x04) != 0});
  } else {
    messages.push_back({reply, (how & 0x01) != 0});
  }

  CheckWordsRead(iCount, messages);
  CheckStatusReading(messages);
  return 0;
}
