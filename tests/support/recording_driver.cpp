/*
 * Plays the GPIB driver for tests: it writes each ib* call down as a line of text and answers from
 * state the test has scripted, with no hardware behind it. Each ib* method builds its line, passes
 * it to begin(), which records it and looks for an injected failure, and leaves through finish(),
 * finishOk() or finishBadUd(), which set the results and then run the test's onCall hook. Replies
 * and poll answers are queues shared by all devices, not kept per handle, so the order in which a
 * test queues them is the order in which reads and polls consume them.
 */
#include "support/recording_driver.h"

#include <algorithm>
#include <cstdio>

namespace kerrow::test {

using link::IbStatus;
namespace sta = link::sta;
namespace err = link::err;

namespace {

// Splits the number space: descriptors from 32 up are device handles, those below are board
// numbers. kindOf(), finishBadUd() and ibdev() rely on the same split.
constexpr std::int16_t kFirstHandle = 32;
// Bit 6 of a serial poll status byte, by which a device says that it requested service.
constexpr std::uint8_t kRequestBit = 0x40;

// Takes the value as 16 bits unsigned, so a negative eos prints as four digits at most. The
// longest text, "0xFFFF", needs seven of the eight bytes.
std::string hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

bool validPad(std::int16_t pad) { return pad >= 0 && pad <= 30; }
// Zero means no secondary address; otherwise it is given in its bus form, 0x60 to 0x7E.
bool validSad(std::int16_t sad) { return sad == 0 || (sad >= 0x60 && sad <= 0x7E); }

// The low byte of the eos mode is the end character, the bits above it are flags. Without REOS no
// byte ends a read. With BIN all eight bits must match; without it the top bit is ignored, so an
// end character of 0x0A is also met by 0x8A.
bool endsAtEos(std::int16_t eosMode, std::uint8_t byte) {
  const auto mode = static_cast<std::uint16_t>(eosMode);
  if ((mode & static_cast<std::uint16_t>(link::REOS)) == 0) return false;
  const auto eos = static_cast<std::uint8_t>(mode & 0xFF);
  if ((mode & static_cast<std::uint16_t>(link::BIN)) != 0) return byte == eos;
  return (byte & 0x7F) == (eos & 0x7F);
}

}  // namespace

RecordingDriver::RecordingDriver() { boards_.insert(0); }

void RecordingDriver::addBoard(std::int16_t board) { boards_.insert(board); }
void RecordingDriver::removeBoard(std::int16_t board) { boards_.erase(board); }

// The first silentProbes calls of ibln find nobody, later ones find the listener: with 2, the
// third probe is the first to succeed. Adding the same address again starts the count anew.
void RecordingDriver::addListener(std::int16_t board, std::int16_t pad, int silentProbes) {
  listeners_[{board, pad}] = Listener{silentProbes, 0};
}

void RecordingDriver::queueReply(const std::string& bytes, bool eoi) {
  replies_.push_back(Message{bytes, eoi, 0});
}

std::size_t RecordingDriver::pendingReplyBytes() const {
  std::size_t total = 0;
  // The front message may be partly read: "0\r\n" with one byte taken counts as 2.
  for (const Message& m : replies_) total += m.bytes.size() - m.taken;
  return total;
}

void RecordingDriver::setSrqLine(bool asserted) { srq_ = asserted; }

void RecordingDriver::queuePoll(std::uint8_t statusByte) {
  polls_.push_back(PollResult{true, statusByte, 0, 0});
}

void RecordingDriver::queuePollFailure(IbStatus status, int iberr) {
  polls_.push_back(PollResult{false, 0, status, iberr});
}

void RecordingDriver::failNext(const std::string& callName, IbStatus status, int iberr) {
  failNth(callName, 1, status, iberr);
}

// n counts from 1, and only calls made after the rule was added. A rule is dropped once its count
// runs out.
void RecordingDriver::failNth(const std::string& callName, int n, IbStatus status, int iberr) {
  failures_.push_back(FailureRule{callName, n, false, status, iberr});
}

void RecordingDriver::failEvery(const std::string& callName, IbStatus status, int iberr) {
  failures_.push_back(FailureRule{callName, 0, true, status, iberr});
}

void RecordingDriver::clearFailures() { failures_.clear(); }

int RecordingDriver::callCount(const std::string& callName) const {
  // The parenthesis keeps a name from matching a longer one that starts alike. Calls that failed
  // are counted too, since begin() records them first.
  const std::string prefix = callName + "(";
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& l) {
    return l.compare(0, prefix.size(), prefix) == 0;
  }));
}

// Gives -1 for an option that was never set, which a stored value of -1 would look like as well.
int RecordingDriver::boardConfig(std::int16_t board, std::int16_t option) const {
  const auto it = boardConfig_.find({board, option});
  return it == boardConfig_.end() ? -1 : it->second;
}

// Makes bytes readable and unambiguous inside the quotes of a recorded line: quote and backslash
// are escaped, and other unprintable bytes become two hex digits, so 0x00 reads \x00.
std::string RecordingDriver::escape(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    switch (b) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        if (b >= 0x20 && b <= 0x7E) {
          out += static_cast<char>(b);
        } else {
          char text[8];
          std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(b));
          out += text;
        }
    }
  }
  return out;
}

RecordingDriver::UdKind RecordingDriver::kindOf(std::int16_t ud) const {
  if (ud >= kFirstHandle) return isOpen(ud) ? UdKind::Device : UdKind::BadHandle;
  return boards_.count(ud) != 0 ? UdKind::Board : UdKind::MissingBoard;
}

// Returns true when the call must fail, with the status and error left in injectedStatus_ and
// injectedError_. The line is recorded before that is decided, so a failed call still shows in the
// record.
bool RecordingDriver::begin(const std::string& name, const std::string& line) {
  calls_.push_back(line);
  currentLine_ = line;
  bool injected = false;
  for (auto it = failures_.begin(); it != failures_.end();) {
    if (it->name != name) {
      ++it;
      continue;
    }
    bool fires = it->every;
    // Every matching rule counts down, even when an earlier one has already fired. Two failNext()
    // for one name therefore expire on the same call, and the first added decides its result; to
    // fail two calls in a row use failNth() with 1 and 2.
    if (!it->every) fires = --it->countdown == 0;
    if (fires && !injected) {
      injected = true;
      injectedStatus_ = it->status;
      injectedError_ = it->iberr;
    }
    if (!it->every && it->countdown <= 0) {
      it = failures_.erase(it);
    } else {
      ++it;
    }
  }
  return injected;
}

IbStatus RecordingDriver::finish(IbStatus status, int error, std::int32_t count) {
  iberr_ = error;
  ibcnt_ = count;
  // A timeout moves the simulated clock on instead of making the test wait.
  if ((status & sta::TIMO) != 0) nowMs_ += kTimeoutMs;
  // The hook gets a copy because a driver call made from inside it would overwrite currentLine_.
  const std::string line = currentLine_;
  if (onCall) onCall(line);
  return status;
}

// Leaves iberr_ as it was, so the error of an earlier failed call stays readable after a success.
IbStatus RecordingDriver::finishOk(IbStatus status, std::int32_t count) {
  ibcnt_ = count;
  const std::string line = currentLine_;
  if (onCall) onCall(line);
  return status;
}

IbStatus RecordingDriver::finishBadUd(std::int16_t ud) {
  return finish(sta::ERR, ud >= kFirstHandle ? err::EHDL : err::ENEB, 0);
}

IbStatus RecordingDriver::ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) {
  const std::string line = "ibconfig(" + std::to_string(ud) + "," + std::to_string(option) + "," +
                           std::to_string(value) + ")";
  if (begin("ibconfig", line)) return finish(injectedStatus_, injectedError_, 0);
  switch (kindOf(ud)) {
    case UdKind::Board:
      boardConfig_[{ud, option}] = value;
      return finishOk(sta::CMPL, 0);
    case UdKind::Device:
      // The panel configures boards only; a device handle is a mistake.
      return finish(sta::ERR, err::EARG, 0);
    default:
      return finishBadUd(ud);
  }
}

IbStatus RecordingDriver::ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad,
                                std::int16_t tmo, std::int16_t eot, std::int16_t eos,
                                std::int16_t& handle) {
  const std::string line = "ibdev(" + std::to_string(board) + "," + std::to_string(pad) + "," +
                           std::to_string(sad) + "," + std::to_string(tmo) + "," +
                           std::to_string(eot) + "," + hex(static_cast<std::uint16_t>(eos)) + ")";
  // Reset before anything can fail, so an explanation from an earlier open does not linger.
  lastOpenFailure_ = link::OpenFailure::kUnexplained;
  if (begin("ibdev", line)) {
    handle = -1;
    return finish(injectedStatus_, injectedError_, 0);
  }
  if (board < 0 || board >= kFirstHandle || boards_.count(board) == 0) {
    handle = -1;
    // A board that is not there is what a driver can explain.
    lastOpenFailure_ = openFailure;
    return finish(sta::ERR, err::EDVR, 0);
  }
  if (!validPad(pad) || !validSad(sad) || tmo < 0 || tmo > 17) {
    handle = -1;
    return finish(sta::ERR, err::EARG, 0);
  }
  // Numbers count up and closing does not give them back, so a stale handle cannot come to mean a
  // newer device.
  handle = nextHandle_++;
  devices_[handle] = Device{board, pad, eos};
  return finishOk(sta::CMPL, 0);
}

IbStatus RecordingDriver::ibln(std::int16_t ud, std::int16_t pad, std::int16_t sad,
                               std::int16_t& listener) {
  const std::string line =
      "ibln(" + std::to_string(ud) + "," + std::to_string(pad) + "," + std::to_string(sad) + ")";
  if (begin("ibln", line)) return finish(injectedStatus_, injectedError_, 0);
  std::int16_t board = ud;
  switch (kindOf(ud)) {
    case UdKind::Board:
      break;
    case UdKind::Device:
      board = devices_.at(ud).board;
      break;
    default:
      return finishBadUd(ud);
  }
  // The secondary address is checked for range but plays no part in finding the listener.
  if (!validPad(pad) || !validSad(sad)) return finish(sta::ERR, err::EARG, 0);
  listener = 0;
  const auto it = listeners_.find({board, pad});
  if (it != listeners_.end()) {
    Listener& l = it->second;
    if (l.probes >= l.silentProbes) {
      listener = 1;
    } else {
      ++l.probes;
    }
  }
  return finishOk(sta::CMPL, 0);
}

IbStatus RecordingDriver::ibonl(std::int16_t ud, std::int16_t value) {
  const std::string line = "ibonl(" + std::to_string(ud) + "," + std::to_string(value) + ")";
  if (begin("ibonl", line)) return finish(injectedStatus_, injectedError_, 0);
  switch (kindOf(ud)) {
    case UdKind::Device:
      // From here on the handle is unknown and its use ends in EHDL. A value other than 0 leaves
      // the device open.
      if (value == 0) devices_.erase(ud);
      return finishOk(sta::CMPL, 0);
    case UdKind::Board:
      return finishOk(sta::CMPL | sta::CIC, 0);
    default:
      return finishBadUd(ud);
  }
}

IbStatus RecordingDriver::ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) {
  // Bad arguments are recorded before they are refused, so a null pointer or a negative count must
  // not reach escape(). A negative count is added to the line, since the empty text would hide it.
  const bool readable = bytes != nullptr && count > 0;
  const std::string shown = readable ? escape(bytes, static_cast<std::size_t>(count)) : "";
  const std::string line = "ibwrt(" + std::to_string(ud) + ",\"" + shown + "\"" +
                           (count < 0 ? "," + std::to_string(count) : std::string()) + ")";
  if (begin("ibwrt", line)) return finish(injectedStatus_, injectedError_, 0);
  if (kindOf(ud) != UdKind::Device) {
    return kindOf(ud) == UdKind::Board ? finish(sta::ERR, err::EARG, 0) : finishBadUd(ud);
  }
  if (count < 0 || (bytes == nullptr && count > 0)) return finish(sta::ERR, err::EARG, 0);
  return finishOk(sta::CMPL, count);
}

IbStatus RecordingDriver::ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) {
  const std::string line = "ibrd(" + std::to_string(ud) + "," + std::to_string(count) + ")";
  if (begin("ibrd", line)) return finish(injectedStatus_, injectedError_, 0);
  if (kindOf(ud) != UdKind::Device) {
    return kindOf(ud) == UdKind::Board ? finish(sta::ERR, err::EARG, 0) : finishBadUd(ud);
  }
  if (count < 0 || (storage == nullptr && count > 0)) return finish(sta::ERR, err::EARG, 0);

  const std::int16_t eosMode = devices_.at(ud).eos;
  std::int32_t stored = 0;
  bool ended = false;
  bool end = false;
  // Messages queued without EOI run on into the next one. Reading 2 bytes of "0\r\n" stores "0\r"
  // and leaves "\n" for the next read, unless an end character stops it sooner.
  while (stored < count && !replies_.empty()) {
    Message& m = replies_.front();
    // Only a message queued empty gets here, because others are removed along with their last
    // byte.
    if (m.taken == m.bytes.size()) {
      // An empty message: with EOI it ends the read; without, it is nothing.
      const bool eoi = m.eoi;
      replies_.pop_front();
      if (eoi) {
        ended = end = true;
        break;
      }
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(m.bytes[m.taken++]);
    storage[stored++] = byte;
    // Worked out before the pop, after which m refers to a message that is gone.
    const bool last = m.taken == m.bytes.size();
    const bool eoi = last && m.eoi;
    if (last) replies_.pop_front();
    if (eoi || endsAtEos(eosMode, byte)) {
      ended = end = true;
      break;
    }
  }
  // A full buffer completes the read, without END unless the last byte brought it. A count of 0
  // completes at once and leaves the queue alone.
  if (stored == count) ended = true;
  // The replies ran out before an end or a full buffer, which a real bus would show as a timeout.
  // Bytes already stored stay consumed and are reported in the count.
  if (!ended) return finish(sta::ERR | sta::TIMO, err::EABO, stored);
  return finishOk(static_cast<IbStatus>(sta::CMPL | (end ? sta::END : 0)), stored);
}

IbStatus RecordingDriver::ibrsp(std::int16_t ud, std::uint8_t& response) {
  const std::string line = "ibrsp(" + std::to_string(ud) + ")";
  if (begin("ibrsp", line)) return finish(injectedStatus_, injectedError_, 0);
  if (kindOf(ud) != UdKind::Device) {
    // Only devices answer serial polls.
    return kindOf(ud) == UdKind::Board ? finish(sta::ERR, err::EARG, 0) : finishBadUd(ud);
  }
  // With nothing queued the device answers 0, that is, no request.
  if (polls_.empty()) {
    response = 0;
    return finishOk(sta::CMPL, 1);
  }
  const PollResult result = polls_.front();
  polls_.pop_front();
  if (!result.answered) return finish(result.status, result.iberr, 0);
  response = result.byte;
  // A poll that finds the requesting device releases the SRQ line, if the test has that behaviour
  // switched on.
  if (pollReleasesSrq_ && (result.byte & kRequestBit) != 0) srq_ = false;
  return finishOk(sta::CMPL, 1);
}

IbStatus RecordingDriver::ibwait(std::int16_t ud, std::int16_t mask) {
  const std::string line = "ibwait(" + std::to_string(ud) + "," + std::to_string(mask) + ")";
  if (begin("ibwait", line)) return finish(injectedStatus_, injectedError_, 0);
  switch (kindOf(ud)) {
    case UdKind::Board:
      // Returns at once with the present state; the mask is only recorded, not waited for. SRQI
      // shows for boards alone.
      return finishOk(static_cast<IbStatus>(sta::CMPL | sta::CIC | (srq_ ? sta::SRQI : 0)), 0);
    case UdKind::Device:
      return finishOk(sta::CMPL, 0);
    default:
      return finishBadUd(ud);
  }
}

}  // namespace kerrow::test
