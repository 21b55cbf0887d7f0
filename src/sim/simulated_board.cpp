#include "sim/simulated_board.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kerrow::sim {

namespace sta = kerrow::link::sta;
namespace err = kerrow::link::err;
using kerrow::link::IbStatus;

namespace {

constexpr std::int16_t ALL_SAD = -1;
constexpr std::int16_t kLastBoardIndex = 15;
constexpr std::size_t kAutopollQueueLimit = 1024;
// How long a wait on a shared board with nothing due sleeps before it looks
// again (the end of another program's call wakes it sooner).
constexpr auto kIdleLook = std::chrono::seconds(1);

bool validPad(std::int16_t pad) { return pad >= 0 && pad <= 30; }
bool validSad(std::int16_t sad) { return sad == 0 || (sad >= 0x60 && sad <= 0x7E); }
bool validTmo(std::int16_t tmo) { return tmo >= 0 && tmo <= 17; }
bool isOtherBoard(std::int16_t ud) { return ud >= 1 && ud <= kLastBoardIndex; }

// The low byte of `eos` is the character and the bits above it are flags. Without BIN the top bit
// is ignored on both sides: for the character 0x0A, a received 0x8A matches as 0x0A, while with
// BIN only 0x0A itself does.
bool endOfString(std::uint8_t byte, std::int16_t eos) {
  const auto mode = static_cast<std::uint16_t>(eos);
  if ((mode & static_cast<std::uint16_t>(kerrow::link::REOS)) == 0) return false;
  const auto eosByte = static_cast<std::uint8_t>(mode & 0xFF);
  if (mode & static_cast<std::uint16_t>(kerrow::link::BIN)) return byte == eosByte;
  return (byte & 0x7F) == (eosByte & 0x7F);
}

}  // namespace

// The code is the index into the table: 12 gives 3000000 microseconds, or 3 s. Code 0 and codes
// outside the table give Duration::max(), which callers must test for before adding it to a time,
// as the sum would overflow.
Clock::Duration TimeoutDuration(std::int16_t code) {
  using std::chrono::microseconds;
  static constexpr std::array<long long, 18> kMicroseconds = {
      0,      10,     30,      100,     300,      1000,     3000,      10000,     30000,
      100000, 300000, 1000000, 3000000, 10000000, 30000000, 100000000, 300000000, 1000000000};
  if (code <= 0 || code > 17) return Clock::Duration::max();
  return microseconds(kMicroseconds[static_cast<std::size_t>(code)]);
}

// The caller keeps ownership of the clock, which must outlive the board: the board holds it by
// reference.
SimulatedBoard::SimulatedBoard(Clock& clock) : clock_(clock), controller_(clock_) {}

// The initialisers rely on the members' declaration order: ownedClock_ has to be set before clock_
// binds to it, and clock_ before the controller takes it. A null pointer gets a steady clock
// instead.
SimulatedBoard::SimulatedBoard(std::unique_ptr<Clock> clock)
    : ownedClock_(clock ? std::move(clock) : std::make_unique<SteadyClock>()),
      clock_(*ownedClock_),
      controller_(clock_) {}

std::unique_ptr<kerrow::link::GpibDriver> MakeRealTimeBoard() {
  return std::make_unique<SimulatedBoard>(std::make_unique<SteadyClock>());
}

// --- helpers --------------------------------------------------------------------

IbStatus SimulatedBoard::fail(int code, IbStatus extra) {
  iberr_ = code;
  return static_cast<IbStatus>(sta::ERR | extra);
}

IbStatus SimulatedBoard::badDescriptor(std::int16_t ud) {
  return fail(isOtherBoard(ud) ? err::ENEB : err::EHDL);
}

// The pointer stays good while other devices are opened or released, as a std::map does not move
// its entries, but not past the erase of its own entry in ibonl.
SimulatedBoard::Device* SimulatedBoard::device(std::int16_t ud) {
  const auto it = devices_.find(ud);
  return it == devices_.end() ? nullptr : &it->second;
}

void SimulatedBoard::beforeCall() {
  if (!autopoll_ || !onBus_ || !answering_) return;
  // Looks at the current settings, not those at opening, so an address changed by ibconfig counts.
  // With no device open at the controller's address nothing is polled and the request stays on the
  // line.
  const bool opened = std::any_of(devices_.begin(), devices_.end(),
                                  [this](const auto& d) { return controllerAt(d.second.now); });
  if (!opened || !controller_.requestingService()) return;
  std::uint8_t byte = controller_.serialPoll();
  if (pollNonZero_) byte |= 0x01;
  // When the queue is full the oldest byte gives way to the newest.
  if (autopollQueue_.size() >= kAutopollQueueLimit) autopollQueue_.pop_front();
  autopollQueue_.push_back(byte);
}

// Polling comes first, so a request that automatic polling can take is gone before the line is
// read. Another instrument's hold on the line is not affected by polling the controller.
bool SimulatedBoard::srqAsserted() {
  beforeCall();
  return otherRequester_ || (onBus_ && controller_.requestingService());
}

IbStatus SimulatedBoard::boardStatus() {
  IbStatus s = sta::CIC | sta::CMPL;
  if (srqAsserted()) s |= sta::SRQI;
  return s;
}

// RQS reflects the queue, not the controller's request line, so it cannot appear while automatic
// polling is off: the queue is then empty.
IbStatus SimulatedBoard::deviceStatus(const Device& d) {
  IbStatus s = sta::CMPL;
  if (controllerAt(d.now) && !autopollQueue_.empty()) s |= sta::RQS;
  return s;
}

IbStatus SimulatedBoard::timeOut(std::int16_t tmo) {
  const Clock::Duration limit = TimeoutDuration(tmo);
  if (limit != Clock::Duration::max()) clock_.sleepFor(limit);
  // A motion may have ended during the sleep; its request is collected now instead of at the next
  // call.
  beforeCall();
  return fail(err::EABO, sta::TIMO);
}

// --- calls ------------------------------------------------------------------------

IbStatus SimulatedBoard::ibclr(std::int16_t ud) {
  beforeCall();
  if (ud == kBoard) return fail(err::EARG);  // devices only
  Device* d = device(ud);
  if (!d) return badDescriptor(ud);
  // As with ibwrt, being on the bus at this address is enough; answering_ is not asked.
  if (!controllerAt(d->now)) return fail(err::ENOL);
  controller_.deviceClear();
  return deviceStatus(*d);
}

IbStatus SimulatedBoard::ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad,
                               std::int16_t tmo, std::int16_t eot, std::int16_t eos,
                               std::int16_t& handle) {
  beforeCall();
  // Set before the checks, so a refused open leaves -1 in the caller's handle.
  handle = -1;
  if (board != kBoard) return fail(err::EDVR);
  if (!validPad(pad) || !validSad(sad) || !validTmo(tmo)) return fail(err::EARG);
  // The lowest free handle is taken, so released ones come back: with 16 and 17 open, releasing 16
  // makes the next open return 16.
  std::int16_t free = kFirstDeviceHandle;
  while (free <= kLastDeviceHandle && devices_.count(free) != 0) ++free;
  if (free > kLastDeviceHandle) return fail(err::ENEB);  // the descriptor table is full

  DeviceSettings s;
  s.pad = pad;
  s.sad = sad;
  s.tmo = tmo;
  s.eot = eot != 0;
  s.eos = eos;
  devices_[free] = Device{s, s};
  handle = free;
  return sta::CMPL;
}

IbStatus SimulatedBoard::ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                              std::int16_t& listener) {
  beforeCall();
  // A device descriptor stands for the board it is on.
  if (board != kBoard && device(board) == nullptr) return badDescriptor(board);
  if (!validPad(pad) || !(validSad(sad) || sad == ALL_SAD)) return fail(err::EARG);
  DeviceSettings probe;
  probe.pad = pad;
  probe.sad = sad == ALL_SAD ? 0 : sad;  // ALL_SAD takes in "no secondary address"
  listener = controllerAt(probe) ? 1 : 0;
  return boardStatus();
}

IbStatus SimulatedBoard::ibonl(std::int16_t ud, std::int16_t value) {
  beforeCall();
  if (ud == kBoard) return boardStatus();  // the board itself stays as it is
  Device* d = device(ud);
  if (!d) return badDescriptor(ud);
  if (value == 0) {
    devices_.erase(ud);
    const bool stillOpen = std::any_of(devices_.begin(), devices_.end(), [this](const auto& e) {
      return controllerAt(e.second.now);
    });
    // Queued bytes go with the last device at the controller's address. With two handles open
    // there, releasing one keeps them for the other.
    if (!stillOpen) autopollQueue_.clear();
    // `d` points to the erased entry here, so deviceStatus must not be called on it.
    return sta::CMPL;
  }
  d->now = d->opened;
  return deviceStatus(*d);
}

IbStatus SimulatedBoard::ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) {
  beforeCall();
  // Board-level data transfers (with addressing done by hand) are not simulated.
  if (ud == kBoard) return fail(err::EARG);
  Device* d = device(ud);
  if (!d) return badDescriptor(ud);
  if (count < 0 || (count > 0 && bytes == nullptr)) return fail(err::EARG);
  // Cleared only after the checks above: a refused descriptor or argument leaves the previous
  // count, while ENOL leaves 0.
  ibcnt_ = 0;
  if (!controllerAt(d->now)) return fail(err::ENOL);
  const bool eoi = d->now.eot && count > 0;
  controller_.receive(bytes, static_cast<std::size_t>(count), eoi);
  if (count > 0) lastWriteEoi_ = eoi;
  ibcnt_ = count;
  // The written bytes may have made the controller request service; polling again lets the
  // returned status show RQS already.
  beforeCall();
  return deviceStatus(*d);
}

IbStatus SimulatedBoard::ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) {
  beforeCall();
  if (ud == kBoard) return fail(err::EARG);
  Device* d = device(ud);
  if (!d) return badDescriptor(ud);
  if (count < 0 || (count > 0 && storage == nullptr)) return fail(err::EARG);
  ibcnt_ = 0;
  if (count == 0) return deviceStatus(*d);
  // The reply is looked for once, on entry; without one the call sleeps the whole time-out and
  // then fails.
  if (!controllerAt(d->now) || !answering_ || !controller_.replyPending()) {
    return timeOut(d->now.tmo);
  }
  std::int32_t n = 0;
  bool end = false;
  // Bytes not taken stay in the controller for the next read. A 12-byte reply read with a count of
  // 8 gives 8 bytes without END, then 4 with it; a count of 12 gives END at once, since EOI is
  // tested after the byte is stored.
  while (n < count && controller_.replyPending()) {
    const auto b = controller_.takeReplyByte();
    storage[n++] = b.value;
    if (b.eoi || endOfString(b.value, d->now.eos)) {
      end = true;
      break;
    }
  }
  ibcnt_ = n;
  return static_cast<IbStatus>(deviceStatus(*d) | (end ? sta::END : 0));
}

IbStatus SimulatedBoard::ibrsp(std::int16_t ud, std::uint8_t& response) {
  beforeCall();
  if (ud == kBoard) return fail(err::EARG);  // only devices are polled
  Device* d = device(ud);
  if (!d) return badDescriptor(ud);
  // Bytes already queued are given out oldest first, even when the controller has stopped
  // answering; only a live poll needs it to answer.
  if (controllerAt(d->now) && !autopollQueue_.empty()) {
    response = autopollQueue_.front();
    autopollQueue_.pop_front();
    return deviceStatus(*d);
  }
  if (!controllerAt(d->now) || !answering_) return timeOut(d->now.tmo);
  std::uint8_t byte = controller_.serialPoll();
  if (pollNonZero_) byte |= 0x01;
  response = byte;
  return deviceStatus(*d);
}

IbStatus SimulatedBoard::ibwait(std::int16_t ud, std::int16_t mask) {
  bool unfinished = false;
  return waitPart(ud, mask, Clock::Duration::zero(), std::nullopt, unfinished);
}

IbStatus SimulatedBoard::waitPart(std::int16_t ud, std::int16_t mask, Clock::Duration waited,
                                  std::optional<Clock::Duration> part, bool& unfinished) {
  unfinished = false;
  beforeCall();
  const auto bits = static_cast<IbStatus>(mask);
  const bool board = ud == kBoard;
  Device* d = board ? nullptr : device(ud);
  if (!board && !d) return badDescriptor(ud);
  constexpr IbStatus kDeviceBits = sta::TIMO | sta::END | sta::CMPL | sta::RQS;
  if ((bits & sta::ERR) || (board && (bits & sta::RQS)) || (!board && (bits & ~kDeviceBits))) {
    return fail(err::EARG);
  }
  auto current = [&]() { return board ? boardStatus() : deviceStatus(*d); };
  IbStatus s = current();
  const auto wanted = static_cast<IbStatus>(bits & ~sta::TIMO);
  if (bits == 0 || (s & wanted)) return s;

  // Wait for the condition, sleeping from one motion event to the next.
  const Clock::Duration start = clock_.now();
  std::optional<Clock::Duration> deadline;
  if (bits & sta::TIMO) {
    const Clock::Duration limit = TimeoutDuration(board ? boardTmo() : d->now.tmo);
    if (limit != Clock::Duration::max()) deadline = start + limit - waited;
  }
  const std::optional<Clock::Duration> partEnd =
      part ? std::optional<Clock::Duration>(start + *part) : std::nullopt;
  for (;;) {
    const Clock::Duration now = clock_.now();
    if (deadline && now >= *deadline) return static_cast<IbStatus>(s | sta::TIMO);
    if (partEnd && now >= *partEnd) {
      unfinished = true;
      return s;
    }
    std::optional<Clock::Duration> wake = controller_.nextEventTime();
    // Working out the next event settles the motions at a later reading of
    // the clock than `now`: one of them may have ended in between.
    s = current();
    if (s & wanted) return s;
    if (deadline) wake = wake ? std::min(*wake, *deadline) : *deadline;
    if (!wake) {
      // Nothing on this board can change any more: a real driver would
      // block for good. Where other programs share the board, what they do
      // may still bring the condition; the shared clock ends the sleep at
      // the end of each of their calls.
      if (!shared_) return fail(err::EABO);
      wake = now + kIdleLook;
    }
    if (partEnd) wake = std::min(*wake, *partEnd);
    clock_.sleepFor(*wake - now);
    beforeCall();
    s = current();
    if (s & wanted) return s;
  }
}

}  // namespace kerrow::sim
