#pragma once
// The one connection to the controller: open, close, send a command line,
// read a reply as text or as 16-bit words; and the service-request handling
// (clearing old requests, awaiting the end of a motion).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/controller_lock.h"
#include "link/gpib_driver.h"
#include "link/sleeper.h"
#include "link/wait_events.h"

namespace kerrow::link {

// What became of an open.
enum class OpenOutcome {
  Opened,      // the device is open, something listens at its address
  Refused,     // the driver refused the open (no such board, a bad address)
  NoListener,  // opened, but nothing answered at the address: closed again
  InUse,       // another panel has this controller open: nothing was asked of the driver
};

// Open settings of the controller: no secondary address, 1 s time-out, EOI
// with the last byte written, reads end at a line feed (stored, all 8 bits
// compared), no EOI of its own at a line feed that is written.
inline constexpr std::int16_t kOpenTimeout = T1s;
inline constexpr std::int16_t kOpenEot = 1;
inline constexpr std::int16_t kOpenEos = BIN | REOS | 0x0A;  // 0x140A

// The listener probe after an open.
inline constexpr int kProbeTries = 10;
inline constexpr int kProbePauseMs = 20;

// Characters of the text receive buffer.
inline constexpr std::size_t kReplyBufferSize = 256;
// A text reply longer than the buffer is read on to its end and dropped, in
// reads of this many bytes, but no more than kMostDroppedBytes of it: a
// talker that never ends its reply must not hold the panel for good.
inline constexpr std::size_t kDropReadSize = 4096;
inline constexpr std::size_t kMostDroppedBytes = 65536;

// Most serial polls ClearSrq makes (see ClearSrq).
inline constexpr int kMaxClearPolls = 16;

// Bit of the controller's status byte that says it requested service.
inline constexpr int kServiceRequestBit = 0x40;

class Connection {
 public:
  // Keeps off controllers other panels hold with the operating system's lock.
  Connection(GpibDriver& driver, Sleeper& sleeper);
  Connection(GpibDriver& driver, Sleeper& sleeper, ControllerLock& lock);

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Takes any open device offline, then takes the lock of (iBoard,
  // iAddress), opens it and probes for a listener there. Unless the outcome
  // is Opened, no device is open and the lock is let go.
  OpenOutcome OpenDevice(std::int16_t iBoard, std::int16_t iAddress);
  // Takes the device offline and lets go of its lock.
  void CloseDevice();

  // Sends sCommand with carriage return and line feed appended. False at
  // once when no device is open.
  bool SendCommand(std::string sCommand);
  // Reads one text reply; on success sReply is the 256-character buffer
  // (the reply as received, then spaces). Untouched on failure. A reply that
  // fills the buffer without having ended (no line feed, no END) is read on
  // to its end and the rest dropped (at most kMostDroppedBytes), so that
  // its tail is not taken for the next reply.
  bool ReceiveString(std::string& sReply);
  // Reads iCount bytes into iWords, byte 2k the low byte and 2k+1 the high
  // byte of word k. Never stores more than iCount bytes nor more than the
  // words can hold; bytes that do not arrive keep what they held. A
  // negative iCount reads nothing and fails. A read that ends short at a
  // line feed (a byte 0x0A of the binary reply) is read on, so that the
  // whole reply is taken (see ReadOnPastLineFeeds); the result is that of
  // the first read.
  bool ReceiveWords(std::int16_t* iWords, std::size_t wordCapacity, std::int32_t iCount);
  template <std::size_t N>
  bool ReceiveWords(std::int16_t (&iWords)[N], std::int32_t iCount) {
    return ReceiveWords(iWords, N, iCount);
  }

  // Polls the controller until it reports nothing more (at most
  // kMaxClearPolls polls).
  void ClearSrq();
  // Waits until the controller requests service (a poll answered with
  // kServiceRequestBit) or Stop is requested, running the program's events
  // meanwhile. A failed board test or poll does not end it.
  void WaitMoveEnd(std::int16_t iBoard, WaitEvents& events);

  std::int16_t hDevice() const { return hDevice_; }

  // After an open whose outcome was Refused: why, as far as the driver could
  // tell (kUnexplained when it was not the driver that refused). After any
  // other outcome, kUnexplained.
  OpenFailure WhyRefused() const { return whyRefused_; }

 private:
  // One serial poll of hDevice. iStatus receives the byte of this poll when
  // the controller answered it, and keeps what it held when the poll failed.
  IbStatus Poll(std::int16_t& iStatus);
  // Reads and drops what is left of a reply that has not ended yet.
  void DropRestOfReply();
  // Reads on into bytes[0..byteCount) after a read that ended at a line
  // feed before byteCount bytes were in.
  void ReadOnPastLineFeeds(std::uint8_t* bytes, std::size_t byteCount);
  // The bytes the last read stored, of the `asked` it was given.
  std::size_t StoredCount(std::size_t asked) const;

  GpibDriver& driver_;
  Sleeper& sleeper_;
  // The system's lock when none was given.
  std::unique_ptr<ControllerLock> ownLock_;
  ControllerLock& lock_;
  std::int16_t hDevice_ = 0;
  OpenFailure whyRefused_ = OpenFailure::kUnexplained;
};

}  // namespace kerrow::link
