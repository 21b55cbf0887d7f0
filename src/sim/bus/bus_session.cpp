#include "sim/bus/bus_session.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace kerrow::sim::bus {

namespace sta = kerrow::link::sta;
namespace err = kerrow::link::err;
using kerrow::link::hasError;
using kerrow::link::IbStatus;

namespace {

constexpr std::int16_t kLastBoardIndex = 15;

// The settings of the controller's entry "kerrow": address 7, the library's
// default time-out (T3s), EOI with the last byte, reads ending at the line
// feed.
constexpr std::int16_t kControllerPad = 7;
constexpr std::int16_t kDefaultTmo = 12;
constexpr std::int16_t kControllerEos = 0x140A;

Reply Refused(int error) {
  Reply r;
  r.status = sta::ERR;
  r.iberr = error;
  return r;
}

// iberr and ibcnt are read here, after the board call that gave `status`. Build the reply before
// calling the board again, or they may describe the later call.
Reply Answered(const SimulatedBoard& board, IbStatus status) {
  Reply r;
  r.status = static_cast<std::uint16_t>(status);
  r.iberr = board.iberr();
  r.ibcnt = board.ibcnt();
  return r;
}

}  // namespace

// Holds the bus for the whole loop. Board descriptors are skipped because their handle is the
// shared board itself, which other clients go on using.
BusSession::~BusSession() {
  SharedBoard::Call c(shared_);
  for (const auto& [ud, d] : descriptors_) {
    if (!d.board) c.board().ibonl(d.onBoard, 0);
  }
}

// Indexes 0..15 need no entry and cannot clash with the table, whose numbers begin at 16. On false
// the outputs are left as they were.
bool BusSession::translate(std::int16_t ud, std::int16_t& onBoard, bool* isBoard) const {
  if (ud >= 0 && ud <= kLastBoardIndex) {
    onBoard = ud;
    if (isBoard) *isBoard = true;
    return true;
  }
  const auto it = descriptors_.find(ud);
  if (it == descriptors_.end()) return false;
  onBoard = it->second.onBoard;
  if (isBoard) *isBoard = it->second.board;
  return true;
}

// Gives the lowest unused number, so a closed descriptor's number is used again: with 16 and 18
// open the next is 17. A full table gives kLast + 1 (4096), which callers must test for before
// storing anything.
std::int16_t BusSession::freeDescriptor() const {
  std::int16_t free = kFirst;
  while (free <= kLast && descriptors_.count(free) != 0) ++free;
  return free;
}

Reply BusSession::execute(const Request& r) {
  SharedBoard::Call c(shared_);
  // A board descriptor's own settings (its time-out first of all) are this
  // client's, as each process has its own on a real board: they stand on
  // the board for the length of the call.
  std::int16_t ud = 0;
  bool isBoard = false;
  const bool onBoard =
      r.call != Call::Dev && r.call != Call::Find && translate(r.args[0], ud, &isBoard) && isBoard;
  if (!onBoard) return call(c, r);
  SimulatedBoard::OwnSettings& own = boardSettings_[r.args[0]];
  c.board().setBoardSettings(own);
  Reply reply = call(c, r);
  // A wait changes no setting, and other clients' calls come while it lets
  // go of the bus: what stands on the board after it is not this client's.
  if (r.call != Call::Wait) own = c.board().boardSettings();
  // Online again, its settings start afresh; offline, the descriptor is gone.
  if (r.call == Call::Onl) boardSettings_.erase(r.args[0]);
  return reply;
}

Reply BusSession::open(SharedBoard::Call& c, const Request& r) {
  const std::int16_t local = freeDescriptor();
  // Tested before ibdev, so that a full table does not leave a device open on the board with no
  // entry to close it by.
  if (local > kLast) return Refused(err::ENEB);  // this client's table is full
  std::int16_t handle = -1;
  const IbStatus s =
      c.board().ibdev(r.args[0], r.args[1], r.args[2], r.args[3], r.args[4], r.args[5], handle);
  Reply reply = Answered(c.board(), s);
  reply.value = -1;
  if (!hasError(s)) {
    descriptors_[local] = Descriptor{false, handle};
    reply.value = local;
  }
  return reply;
}

Reply BusSession::find(SharedBoard::Call& c, const Request& r) {
  const std::string name(r.data.begin(), r.data.end());
  if (name == kControllerName) {
    // The controller's name opens a device just as a Dev request with these arguments would, in
    // the order board, pad, sad, tmo, eot, eos.
    Request dev;
    dev.call = Call::Dev;
    const std::int16_t args[6] = {0, kControllerPad, 0, kDefaultTmo, 1, kControllerEos};
    for (int i = 0; i < 6; ++i) dev.args[i] = args[i];
    return open(c, dev);
  }
  if (name != kBoardName) {
    Reply reply = Refused(err::EARG);  // no such entry in the configuration
    reply.value = -1;
    return reply;
  }
  const std::int16_t local = freeDescriptor();
  if (local > kLast) return Refused(err::ENEB);
  // No device is opened on the board: the entry is just this client's second name for handle 0.
  descriptors_[local] = Descriptor{true, 0};
  Reply reply = Answered(c.board(), c.board().ibwait(0, 0));
  reply.value = local;
  return reply;
}

Reply BusSession::call(SharedBoard::Call& c, const Request& r) {
  SimulatedBoard& board = c.board();
  if (r.call == Call::Dev) return open(c, r);
  if (r.call == Call::Find) return find(c, r);

  std::int16_t ud = 0;
  bool isBoard = false;
  if (!translate(r.args[0], ud, &isBoard)) return Refused(err::EHDL);

  switch (r.call) {
    case Call::Config:
      return Answered(board, board.ibconfig(ud, r.args[1], r.args[2]));
    case Call::Ln: {
      std::int16_t listener = 0;
      const IbStatus s = board.ibln(ud, r.args[1], r.args[2], listener);
      Reply reply = Answered(board, s);
      reply.value = listener;
      return reply;
    }
    case Call::Onl: {
      const auto it = descriptors_.find(r.args[0]);
      if (it != descriptors_.end() && it->second.board) {
        // A board descriptor from ibfind: only this client's name for it goes.
        const IbStatus s = board.ibwait(0, 0);
        if (r.args[1] == 0) descriptors_.erase(it);
        return Answered(board, s);
      }
      const IbStatus s = board.ibonl(ud, r.args[1]);
      if (!hasError(s) && r.args[1] == 0 && it != descriptors_.end()) descriptors_.erase(it);
      return Answered(board, s);
    }
    case Call::Wrt: {
      const IbStatus s = board.ibwrt(ud, r.data.data(), static_cast<std::int32_t>(r.data.size()));
      Reply reply = Answered(board, s);
      reply.value = !hasError(s) && !r.data.empty() && board.lastWriteEndedWithEoi() ? 1 : 0;
      return reply;
    }
    case Call::Rd: {
      const std::int32_t n =
          r.count < 0 ? r.count
                      : std::min<std::int32_t>(r.count, static_cast<std::int32_t>(kMaxData));
      std::vector<std::uint8_t> storage(static_cast<std::size_t>(n > 0 ? n : 0));
      const IbStatus s = board.ibrd(ud, n > 0 ? storage.data() : nullptr, n);
      Reply reply = Answered(board, s);
      const auto got = static_cast<std::size_t>(board.ibcnt() > 0 ? board.ibcnt() : 0);
      storage.resize(hasError(s) ? 0 : std::min(got, storage.size()));
      reply.data = std::move(storage);
      return reply;
    }
    case Call::Rsp: {
      std::uint8_t byte = 0;
      const IbStatus s = board.ibrsp(ud, byte);
      Reply reply = Answered(board, s);
      reply.value = byte;
      return reply;
    }
    case Call::Wait: {
      // A program waits in parts (args[2] ms at most; 0: all of it at once),
      // `count` ms of it gone already; value 1 answers a part that ended
      // with the condition yet to come.
      c.releaseBusWhileWaiting();
      bool unfinished = false;
      const IbStatus s =
          r.args[2] > 0
              ? board.waitPart(ud, r.args[1], std::chrono::milliseconds(std::max(0, r.count)),
                               std::chrono::milliseconds(r.args[2]), unfinished)
              : board.ibwait(ud, r.args[1]);
      c.holdBus();
      Reply reply = Answered(board, s);
      reply.value = unfinished ? 1 : 0;
      return reply;
    }
    case Call::Ask: {
      std::int32_t value = 0;
      const IbStatus s = board.ibask(ud, r.args[1], value);
      Reply reply = Answered(board, s);
      reply.value = value;
      return reply;
    }
    case Call::Clr:
      return Answered(board, board.ibclr(ud));
    case Call::Touch: {
      // args[1]: 1 when the call takes a board only, 2 a device only.
      if ((r.args[1] == 1 && !isBoard) || (r.args[1] == 2 && isBoard)) return Refused(err::EARG);
      return Answered(board, board.ibwait(ud, 0));
    }
    case Call::AutopollQueue: {
      const IbStatus s = board.ibwait(ud, 0);
      Reply reply = Answered(board, s);
      reply.value = isBoard ? 0 : static_cast<std::int32_t>(board.autopollQueueLength());
      return reply;
    }
    case Call::Dev:
    case Call::Find:
    case Call::Trace:  // taken by the bus before a session sees it
      break;
  }
  return Refused(err::EARG);
}

}  // namespace kerrow::sim::bus
