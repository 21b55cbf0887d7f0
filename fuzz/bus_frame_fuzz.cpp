// What a client sends the simulated bus: a stream of frames, read as the bus
// reads them from its socket and decoded into requests.
//
// Every frame the bus reads must be the bytes that came, at their place in
// the stream, its length within what the bus takes; a frame longer than
// that ends the stream unread. A body decodes exactly when it holds the
// call's fixed part, a known call and at most the longest data; a decoded
// request encodes back to the very frame it came in. A reply read by a
// client decodes exactly when it holds its four words, and encodes back too.
//
// Input: the stream of bytes the client sends.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "sim/bus/bus_wire.h"
#include "sim/bus/socket_io_posix.h"

namespace {

using kerrow::fuzz::Require;
namespace bus = kerrow::sim::bus;

constexpr std::size_t kFixedRequest = 1 + 6 * 2 + 4;  // call, arguments, count
constexpr std::size_t kFixedReply = 4 * 4;

std::uint32_t Length(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void CheckBody(const std::vector<std::uint8_t>& body, const std::uint8_t* framed) {
  const auto request = bus::DecodeRequest(body);
  const bool known = !body.empty() && body[0] >= static_cast<std::uint8_t>(bus::Call::Config) &&
                     body[0] <= static_cast<std::uint8_t>(bus::Call::Trace);
  const bool decodes =
      known && body.size() >= kFixedRequest && body.size() - kFixedRequest <= bus::kMaxData;
  Require(request.has_value() == decodes, "a request decodes exactly when it is whole");
  if (request) {
    const std::vector<std::uint8_t> again = bus::Encode(*request);
    Require(again.size() == body.size() + 4 && std::memcmp(again.data(), framed, again.size()) == 0,
            "a decoded request encodes back to its frame");
  }
  const auto reply = bus::DecodeReply(body);
  Require(reply.has_value() == (body.size() >= kFixedReply),
          "a reply decodes exactly when it holds its words");
  if (reply) {
    const std::vector<std::uint8_t> again = bus::Encode(*reply);
    Require(again.size() == body.size() + 4 &&
                std::memcmp(again.data() + 4, body.data(), body.size()) == 0,
            "a decoded reply encodes back to its body");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kerrow::fuzz::CurrentInput input(data, size);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  // The fuzzer's inputs are far shorter than a socket's buffer: all of it is
  // there before the bus reads, and then the client's end closes.
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(ends[1], data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(ends[1]);

  std::size_t at = 0;
  std::vector<std::uint8_t> body;
  while (bus::ReceiveFrame(ends[0], body)) {
    Require(size - at >= 4 && Length(data + at) == body.size(), "a frame is as long as it says");
    Require(body.size() <= bus::kMaxFrame, "no frame beyond the longest");
    Require(body.empty() || std::memcmp(body.data(), data + at + 4, body.size()) == 0,
            "a frame holds the bytes that came");
    CheckBody(body, data + at);
    at += 4 + body.size();
  }
  // The stream ended where a frame could not be had whole.
  Require(size - at < 4 || Length(data + at) > bus::kMaxFrame || size - at - 4 < Length(data + at),
          "reading stops only at a frame that cannot be read");
  ::close(ends[0]);
  return 0;
}
