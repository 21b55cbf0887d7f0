#include "link/connection.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kerrow::link {

namespace {

// The highest primary address a device can have.
constexpr std::int16_t kLastDeviceAddress = 30;

// A 16-bit pattern as the signed word the panel holds, without relying on
// how a compiler narrows out-of-range values.
std::int16_t asSignedWord(std::uint16_t bits) {
  return bits >= 0x8000 ? static_cast<std::int16_t>(static_cast<int>(bits) - 0x10000)
                        : static_cast<std::int16_t>(bits);
}

}  // namespace

Connection::Connection(GpibDriver& driver, Sleeper& sleeper)
    : driver_(driver), sleeper_(sleeper), ownLock_(MakeSystemControllerLock()), lock_(*ownLock_) {}

Connection::Connection(GpibDriver& driver, Sleeper& sleeper, ControllerLock& lock)
    : driver_(driver), sleeper_(sleeper), lock_(lock) {}

OpenOutcome Connection::OpenDevice(std::int16_t iBoard, std::int16_t iAddress) {
  // Whatever becomes of the new open, the old device must not stay open.
  CloseDevice();
  whyRefused_ = OpenFailure::kUnexplained;

  // Another panel drives this controller: not a word to it, nor to its
  // board, whose settings that panel has made already.
  if (!lock_.Take(ControllerKey{driver_.BusName(), iBoard, iAddress})) {
    return OpenOutcome::InUse;
  }

  // With automatic polling on, the driver would take the controller's
  // request off the bus itself and the end of a motion could never be seen
  // on the board's request line. Its result decides nothing: a missing
  // board shows in the open that follows.
  driver_.ibconfig(iBoard, IbcAUTOPOLL, 0);

  // The address list offers 31, which is no device address (IEEE 488 gives
  // devices 0 to 30): every driver refuses it, and linux-gpib's library
  // crashes the program in doing so. Refused here, as the driver would.
  if (iAddress > kLastDeviceAddress) {
    lock_.Release();
    return OpenOutcome::Refused;
  }

  std::int16_t handle = -1;
  const IbStatus opened =
      driver_.ibdev(iBoard, iAddress, NO_SAD, kOpenTimeout, kOpenEot, kOpenEos, handle);
  hDevice_ = handle;
  // A handle of 0 or below is no device, whatever the status says: some
  // drivers refuse an address by returning -1 without setting ERR.
  if (hasError(opened) || handle <= 0) {
    hDevice_ = 0;
    whyRefused_ = driver_.WhyOpenFailed();
    lock_.Release();
    return OpenOutcome::Refused;
  }

  // The open itself never touches the bus, so ask whether anything listens
  // at the address. The board index is probed, not the new handle: some
  // drivers refuse a listener probe on a device handle.
  std::int16_t listener = 0;
  IbStatus probed = 0;
  for (int attempt = 0; attempt < kProbeTries; ++attempt) {
    probed = driver_.ibln(iBoard, iAddress, NO_SAD, listener);
    if (listener != 0) break;
    sleeper_.sleepMs(kProbePauseMs);
  }
  if (listener == 0 || hasError(probed)) {
    // Nothing will ever use this handle again; give it back to the driver
    // rather than leak one descriptor per empty address tried.
    driver_.ibonl(hDevice_, 0);
    hDevice_ = 0;
    lock_.Release();
    return OpenOutcome::NoListener;
  }
  return OpenOutcome::Opened;
}

void Connection::CloseDevice() {
  if (hDevice_ != 0) {
    driver_.ibonl(hDevice_, 0);
    hDevice_ = 0;
  }
  // Offline first: the next holder must find the controller let go.
  lock_.Release();
}

bool Connection::SendCommand(std::string sCommand) {
  if (hDevice_ == 0) return false;
  sCommand += "\r\n";
  if (sCommand.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  std::vector<std::uint8_t> bytes(sCommand.begin(), sCommand.end());
  const IbStatus written =
      driver_.ibwrt(hDevice_, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return !hasError(written);
}

bool Connection::ReceiveString(std::string& sReply) {
  // Filled anew for every read, so no text of an earlier reply shows
  // through behind a shorter one.
  std::vector<std::uint8_t> buffer(kReplyBufferSize, ' ');
  if (hDevice_ == 0) return false;
  const IbStatus read =
      driver_.ibrd(hDevice_, buffer.data(), static_cast<std::int32_t>(buffer.size()));
  if (hasError(read)) return false;
  // A reply ends at its line feed or with END; one that only filled the
  // buffer goes on, and its tail would be read as the next reply.
  const bool filled = driver_.ibcnt() >= static_cast<std::int32_t>(buffer.size());
  if (filled && (read & sta::END) == 0 && buffer.back() != '\n') DropRestOfReply();
  sReply.assign(buffer.begin(), buffer.end());
  return true;
}

void Connection::DropRestOfReply() {
  std::vector<std::uint8_t> scrap(kDropReadSize);
  for (std::size_t dropped = 0; dropped < kMostDroppedBytes; dropped += scrap.size()) {
    const IbStatus read =
        driver_.ibrd(hDevice_, scrap.data(), static_cast<std::int32_t>(scrap.size()));
    // A failed read (the talker fell silent) ends it as well: nothing more
    // is coming that could be mistaken for a reply.
    if (hasError(read) || (read & sta::END) != 0) return;
    const std::int32_t count = driver_.ibcnt();
    if (count <= 0 || count < static_cast<std::int32_t>(scrap.size())) return;
    if (scrap.back() == '\n') return;
  }
}

bool Connection::ReceiveWords(std::int16_t* iWords, std::size_t wordCapacity, std::int32_t iCount) {
  if (hDevice_ == 0) return false;
  if (iCount < 0) return false;
  if (iWords == nullptr) wordCapacity = 0;

  // The controller sends the low byte of a word first. Reading into a byte
  // buffer that holds the words' current bytes and composing the words from
  // it gives that order on any machine, and leaves every byte that does not
  // arrive as it was.
  const std::size_t byteCount = std::min(static_cast<std::size_t>(iCount), wordCapacity * 2);
  const std::size_t wordCount = (byteCount + 1) / 2;
  std::vector<std::uint8_t> bytes(wordCount * 2);
  for (std::size_t k = 0; k < wordCount; ++k) {
    const auto bits = static_cast<std::uint16_t>(iWords[k]);
    bytes[2 * k] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes[2 * k + 1] = static_cast<std::uint8_t>(bits >> 8);
  }

  const IbStatus read = driver_.ibrd(hDevice_, bytes.data(), static_cast<std::int32_t>(byteCount));
  if (!hasError(read)) ReadOnPastLineFeeds(bytes.data(), byteCount);

  // What arrived lands in the words even when the read then failed, as it
  // would in memory the driver wrote into; the caller looks at the words
  // only after a success.
  for (std::size_t k = 0; k < wordCount; ++k) {
    iWords[k] = asSignedWord(
        static_cast<std::uint16_t>(bytes[2 * k] | (static_cast<unsigned>(bytes[2 * k + 1]) << 8)));
  }
  return !hasError(read);
}

void Connection::ReadOnPastLineFeeds(std::uint8_t* bytes, std::size_t byteCount) {
  // The device's reads end at a line feed, which in a binary reply is just a
  // byte of the word (0x0A: bits 1 and 3). A read that stopped short right
  // after one has not seen the reply's end, and what it left would be taken
  // for the next reply: read on into the rest, until every byte is in, a
  // read ends on another byte (the reply's END), or a read fails (the
  // controller sent no more; what came stays). Each read stores at least one
  // byte or ends this, so there are at most byteCount - 1 more reads.
  std::size_t got = StoredCount(byteCount);
  while (got > 0 && got < byteCount && bytes[got - 1] == '\n') {
    const std::size_t rest = byteCount - got;
    const IbStatus more = driver_.ibrd(hDevice_, bytes + got, static_cast<std::int32_t>(rest));
    const std::size_t stored = StoredCount(rest);
    if (stored == 0) return;
    got += stored;
    if (hasError(more)) return;
  }
}

std::size_t Connection::StoredCount(std::size_t asked) const {
  // A driver's count is trusted no further than the read could store.
  const std::int32_t count = driver_.ibcnt();
  if (count <= 0) return 0;
  return std::min(static_cast<std::size_t>(count), asked);
}

IbStatus Connection::Poll(std::int16_t& iStatus) {
  // The driver's own variable is not to be trusted after a failure (a
  // driver may leave there the byte of an earlier poll, of an earlier
  // motion even): only an answered poll changes the byte.
  std::uint8_t response = static_cast<std::uint8_t>(iStatus & 0xFF);
  const IbStatus polled = driver_.ibrsp(hDevice_, response);
  if (!hasError(polled)) iStatus = response;
  return polled;
}

void Connection::ClearSrq() {
  if (hDevice_ == 0) return;
  std::int16_t iStatus = 0;
  // A pending request is withdrawn by the poll that reads it, so a sound
  // controller is done after two polls: the request, then 0. One that
  // answers every poll with something else (faulty, or with a long queue of
  // stacked-up events) would otherwise keep the panel frozen for good, each
  // poll blocking the window. After kMaxClearPolls the move goes ahead, as
  // it does after a failed poll; a request still pending may then end the
  // next end-of-motion wait early.
  for (int poll = 0; poll < kMaxClearPolls; ++poll) {
    const IbStatus polled = Poll(iStatus);
    if (hasError(polled)) return;
    if (iStatus == 0) return;
  }
}

void Connection::WaitMoveEnd(std::int16_t iBoard, WaitEvents& events) {
  std::int16_t iStatus = 0;
  for (;;) {
    // Timer ticks (the refresh) and a click on Stop run in here.
    events.ProcessPendingEvents();
    if (events.StopRequested()) break;

    // Only an answered request ends the wait: a board test that failed
    // tells nothing of the motion, which may well run on, so it is passed
    // over as a failed poll is (Stop still ends the wait).
    const IbStatus board = driver_.ibwait(iBoard, 0);
    if (hasError(board)) continue;
    const std::int16_t iSrq = (board & sta::SRQI) != 0 ? 1 : 0;
    if (iSrq == 0) continue;

    // Looked at again right before the poll: once Stop has been asked for,
    // nothing more goes to the controller from here.
    if (events.StopRequested()) break;
    // The line may be held by another instrument: the controller's byte
    // decides. A failed poll is passed over: the byte stays what this wait's
    // last answered poll said (0 before any), so no byte left from an
    // earlier motion or from ClearSrq can end this one.
    Poll(iStatus);
    if ((iStatus & kServiceRequestBit) != 0) break;
  }
}

}  // namespace kerrow::link
