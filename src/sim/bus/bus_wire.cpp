/*
 * Turns requests and replies into frames and back. Encode writes the fields in a fixed order, low
 * byte first, and Framed puts the body's length in front; the decoders take a body without that
 * length and read the same fields in the same order through Reader. The data comes last and has no
 * length of its own: it is whatever the body has left. A change to a field's place or width must
 * therefore be made on both sides at once.
 */
#include "sim/bus/bus_wire.h"

namespace kerrow::sim::bus {

namespace {

// Low byte first on any machine: 0x01020304 goes out as 04 03 02 01.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<std::uint8_t>& out, std::int16_t v) {
  // Made unsigned first, so that the shift brings in no sign bits: -2 is 0xFFFE and goes out as FE
  // FF.
  const auto u = static_cast<std::uint16_t>(v);
  out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  out.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Reads from a body, failing (once and for good) when it runs short.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& body) : body_(body) {}
  std::uint32_t u32() {
    if (!need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(body_[at_++]) << (8 * i);
    return v;
  }
  std::int16_t i16() {
    if (!need(2)) return 0;
    const auto v = static_cast<std::uint16_t>(body_[at_] | (body_[at_ + 1] << 8));
    at_ += 2;
    return static_cast<std::int16_t>(v);
  }
  std::uint8_t u8() { return need(1) ? body_[at_++] : 0; }
  std::vector<std::uint8_t> rest() {
    std::vector<std::uint8_t> v(body_.begin() + static_cast<std::ptrdiff_t>(at_), body_.end());
    at_ = body_.size();
    return v;
  }
  bool ok() const { return ok_; }

 private:
  // `at_` never passes the body's end, so the subtraction cannot wrap. After one failure the
  // numeric reads all give 0 and move nothing, which lets a decoder read every field and ask ok()
  // once at the end.
  bool need(std::size_t n) {
    if (body_.size() - at_ < n) ok_ = false;
    return ok_;
  }
  const std::vector<std::uint8_t>& body_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::vector<std::uint8_t> Framed(std::vector<std::uint8_t> body) {
  std::vector<std::uint8_t> frame;
  frame.reserve(body.size() + 4);
  Put32(frame, static_cast<std::uint32_t>(body.size()));
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

}  // namespace

std::vector<std::uint8_t> Encode(const Request& r) {
  std::vector<std::uint8_t> body;
  body.push_back(static_cast<std::uint8_t>(r.call));
  for (std::int16_t a : r.args) Put16(body, a);
  Put32(body, static_cast<std::uint32_t>(r.count));
  body.insert(body.end(), r.data.begin(), r.data.end());
  return Framed(std::move(body));
}

std::vector<std::uint8_t> Encode(const Reply& r) {
  std::vector<std::uint8_t> body;
  Put32(body, static_cast<std::uint32_t>(r.status));
  Put32(body, static_cast<std::uint32_t>(r.iberr));
  Put32(body, static_cast<std::uint32_t>(r.ibcnt));
  Put32(body, static_cast<std::uint32_t>(r.value));
  body.insert(body.end(), r.data.begin(), r.data.end());
  return Framed(std::move(body));
}

std::optional<Request> DecodeRequest(const std::vector<std::uint8_t>& body) {
  Reader in(body);
  Request r;
  const std::uint8_t call = in.u8();
  // An empty body reads as call 0, below Config, and is refused here too.
  if (call < static_cast<std::uint8_t>(Call::Config) ||
      call > static_cast<std::uint8_t>(Call::Trace)) {
    return std::nullopt;
  }
  r.call = static_cast<Call>(call);
  for (std::int16_t& a : r.args) a = in.i16();
  r.count = static_cast<std::int32_t>(in.u32());
  r.data = in.rest();
  // The fixed part is 17 bytes (1 + 6 * 2 + 4): a body of 16 fails, one of 17 is a request with no
  // data.
  if (!in.ok() || r.data.size() > kMaxData) return std::nullopt;
  return r;
}

std::optional<Reply> DecodeReply(const std::vector<std::uint8_t>& body) {
  Reader in(body);
  Reply r;
  r.status = static_cast<std::int32_t>(in.u32());
  r.iberr = static_cast<std::int32_t>(in.u32());
  r.ibcnt = static_cast<std::int32_t>(in.u32());
  r.value = static_cast<std::int32_t>(in.u32());
  r.data = in.rest();
  if (!in.ok()) return std::nullopt;
  return r;
}

std::uint32_t FrameLength(const std::uint8_t header[4]) {
  return static_cast<std::uint32_t>(header[0]) | (static_cast<std::uint32_t>(header[1]) << 8) |
         (static_cast<std::uint32_t>(header[2]) << 16) |
         (static_cast<std::uint32_t>(header[3]) << 24);
}

}  // namespace kerrow::sim::bus
