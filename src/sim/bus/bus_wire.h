#pragma once
// What a client of the simulated bus and the bus process say to each other:
// one request per driver call, one reply to it, each sent as a frame (a
// 32-bit little-endian length, then the body). The calls are the simulated
// board's own (16-bit descriptors and arguments, as in simulated_board.h);
// each library that fronts the bus maps its own interface onto them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kerrow::sim::bus {

enum class Call : std::uint8_t {
  Config = 1,     // ud, option, value
  Dev,            // board, pad, sad, tmo, eot, eos -> value: the descriptor
  Ln,             // ud, pad, sad -> value: the listener flag
  Onl,            // ud, value
  Wrt,            // ud; data -> value: 1 when EOI went with the last byte
  Rd,             // ud; count -> data
  Rsp,            // ud -> value: the status byte
  Wait,           // ud, mask, part (ms; 0: whole); count: ms waited -> value: 1 unfinished
  Ask,            // ud, option -> value
  Clr,            // ud: device clear
  Find,           // data: the name -> value: the descriptor
  Touch,          // ud, board-only flag: a call that only needs its descriptor
  AutopollQueue,  // ud -> value: the status bytes queued by automatic polling
  Trace,          // data: one line for the bus's trace (bus_trace.h)
};

struct Request {
  Call call = Call::Config;
  std::int16_t args[6] = {0, 0, 0, 0, 0, 0};
  std::int32_t count = 0;          // Rd: bytes asked for
  std::vector<std::uint8_t> data;  // Wrt: the bytes; Find: the name
};

struct Reply {
  std::int32_t status = 0;
  std::int32_t iberr = 0;
  std::int32_t ibcnt = 0;
  std::int32_t value = 0;
  std::vector<std::uint8_t> data;  // Rd: the bytes read
};

// Bit of a reply's status, above the 16 of ibsta: the bus keeps a trace,
// and every program on it is to send its calls there.
inline constexpr std::int32_t kBusTraces = 0x10000;

// A frame's body is at most this long; a bigger write is refused before it
// is sent, a bigger read asks for this much.
constexpr std::size_t kMaxData = 1 << 20;
constexpr std::size_t kMaxFrame = kMaxData + 64;

std::vector<std::uint8_t> Encode(const Request& r);
std::vector<std::uint8_t> Encode(const Reply& r);
// Nothing when the body is malformed.
std::optional<Request> DecodeRequest(const std::vector<std::uint8_t>& body);
std::optional<Reply> DecodeReply(const std::vector<std::uint8_t>& body);

// The length in a frame's first four bytes.
std::uint32_t FrameLength(const std::uint8_t header[4]);

}  // namespace kerrow::sim::bus
