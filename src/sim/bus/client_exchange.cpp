/*
 * Carries one call at a time to the bus, with a single deadline over both its sending and its
 * reply. CallOnConnection connects when it must and hands the request to exchange, which sends it
 * and takes frames from receiveFrame until its own reply comes. Replies carry no mark of their
 * call, so they are matched by order alone: `owed_` counts the late ones to pass over first.
 * `inbox_` outlives a call, so a time-out in the middle of a frame loses no bytes and the next
 * call reads on from there.
 */
#include "sim/bus/client_exchange.h"

#include <algorithm>

#include "sim/gpib_status.h"

namespace kerrow::sim::bus {

namespace {
constexpr std::int32_t kEABO = 6;
constexpr std::size_t kChunk = 64 * 1024;
}  // namespace

Reply TimedOutReply() {
  Reply r;
  r.status = gpib::ERR | gpib::TIMO | gpib::CMPL;
  r.iberr = kEABO;
  return r;
}

BusLink::Io ClientExchange::receiveFrame(Deadline deadline, std::vector<std::uint8_t>& body) {
  for (;;) {
    if (inbox_.size() >= 4) {
      const std::uint32_t length = FrameLength(inbox_.data());
      if (length > kMaxFrame) return BusLink::Io::Broken;
      if (inbox_.size() >= 4 + static_cast<std::size_t>(length)) {
        body.assign(inbox_.begin() + 4, inbox_.begin() + 4 + length);
        inbox_.erase(inbox_.begin(), inbox_.begin() + 4 + length);
        return BusLink::Io::Done;
      }
    }
    // No more than the frame still needs: what follows is the next reply's.
    const std::size_t need =
        inbox_.size() < 4
            ? 4 - inbox_.size()
            : 4 + static_cast<std::size_t>(FrameLength(inbox_.data())) - inbox_.size();
    const std::size_t at = inbox_.size();
    // Grown by one chunk at most, then cut back to what came, so that after a time-out the inbox
    // still holds received bytes only.
    inbox_.resize(at + std::min(need, kChunk));
    std::size_t got = 0;
    const BusLink::Io io = link_->receive(inbox_.data() + at, inbox_.size() - at, deadline, got);
    inbox_.resize(at + got);
    if (io != BusLink::Io::Done) return io;
  }
}

ClientExchange::Outcome ClientExchange::exchange(const Request& request, Reply& reply) {
  const auto bound = bounds_.boundOf(request);
  Deadline deadline;
  if (bound) deadline = BusClock::now() + *bound;

  const std::vector<std::uint8_t> frame = Encode(request);
  std::size_t sent = 0;
  const BusLink::Io out = link_->send(frame.data(), frame.size(), deadline, sent);
  if (out == BusLink::Io::Broken) return Outcome::Broken;
  if (out == BusLink::Io::TimedOut) {
    // A request the bus has in part only would be read with the next one.
    if (sent != 0) return Outcome::Broken;
    // Nothing of the request went out, so no reply is owed and `owed_` stays as it is.
    reply = TimedOutReply();
    return Outcome::TimedOut;
  }
  std::vector<std::uint8_t> body;
  for (;;) {
    const BusLink::Io in = receiveFrame(deadline, body);
    if (in == BusLink::Io::Broken) return Outcome::Broken;
    if (in == BusLink::Io::TimedOut) {
      // This call's own reply is now owed as well, on top of those not yet passed over. Sixteen
      // may be owed; the seventeenth ends the connection.
      if (++owed_ > kMostOwed) return Outcome::Broken;
      reply = TimedOutReply();
      return Outcome::TimedOut;
    }
    if (owed_ == 0) break;
    --owed_;  // the late reply of a call that timed out
  }
  auto decoded = DecodeReply(body);
  if (!decoded) return Outcome::Broken;
  reply = std::move(*decoded);
  // Read before the mask below removes it: the caller sees only the 16 bits of ibsta.
  busTraces_ = (reply.status & kBusTraces) != 0;
  reply.status &= 0xFFFF;
  bounds_.answered(request, reply);
  return Outcome::Answered;
}

bool CallOnConnection(std::unique_ptr<ClientExchange>& bus,
                      const std::function<std::unique_ptr<BusLink>(std::string& error)>& connect,
                      const Request& request, Reply& reply, bool& answered, std::string& error) {
  answered = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool fresh = !bus;
    if (fresh) {
      std::unique_ptr<BusLink> link = connect(error);
      if (!link) return false;
      bus = std::make_unique<ClientExchange>(std::move(link));
    }
    switch (bus->exchange(request, reply)) {
      case ClientExchange::Outcome::Answered:
        answered = true;
        return true;
      case ClientExchange::Outcome::TimedOut:
        return true;  // as a real driver's call at its time-out
      case ClientExchange::Outcome::Broken:
        bus.reset();
        break;
    }
    // A connection that had served before gets no second try, since its descriptors went with it.
    // `bus` is empty by now, so the program's next call connects anew.
    if (!fresh) break;
  }
  error = "the simulated bus went away";
  return false;
}

}  // namespace kerrow::sim::bus
