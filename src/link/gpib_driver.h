#pragma once
// The eight NI-488.2 calls the panel makes, as one abstract interface.
//
// Three implementations live behind it: the system's NI-488.2 compatible
// library loaded at run time (system_driver.h), the simulated board
// (src/sim) and the recording double of the tests (tests/support). Nothing
// above this interface knows which one it has.
//
// Every call returns the status word `ibsta` of the call just made: the low
// 16 bits of the driver's status. ERR (0x8000) is set exactly when the call
// failed; `iberr()` then tells why. `ibcnt()` is the byte count of the last
// call. Handles, board indexes, addresses and codes are 16-bit signed, as
// the panel holds them; byte counts are 32-bit.

#include <cstdint>
#include <string>

#include "link/open_failure.h"

namespace kerrow::link {

using IbStatus = std::uint16_t;

// Status word bits (identical in linux-gpib and NI-488.2).
namespace sta {
constexpr IbStatus ERR = 0x8000;
constexpr IbStatus TIMO = 0x4000;
constexpr IbStatus END = 0x2000;
constexpr IbStatus SRQI = 0x1000;
constexpr IbStatus RQS = 0x0800;
constexpr IbStatus CMPL = 0x0100;
constexpr IbStatus CIC = 0x0020;
}  // namespace sta

// Error codes left in `iberr` after a call with ERR.
namespace err {
constexpr int EDVR = 0;  // driver error, or no such board (NI)
constexpr int ECIC = 1;  // board is not controller-in-charge
constexpr int ENOL = 2;  // no listener
constexpr int EADR = 3;
constexpr int EARG = 4;  // invalid argument (a primary address outside 0..30)
constexpr int ESAC = 5;
constexpr int EABO = 6;  // I/O aborted: time-out
constexpr int ENEB = 7;  // no such board
constexpr int EBUS = 14;
constexpr int ESTB = 15;
constexpr int ETAB = 20;
constexpr int EHDL = 23;  // invalid handle
}  // namespace err

// ibconfig option: automatic serial polling of the board.
constexpr int IbcAUTOPOLL = 7;

// Values of the open settings (ibdev).
constexpr std::int16_t NO_SAD = 0;
constexpr std::int16_t T1s = 11;
constexpr std::int16_t REOS = 0x0400;
constexpr std::int16_t XEOS = 0x0800;
constexpr std::int16_t BIN = 0x1000;

inline bool hasError(IbStatus status) { return (status & sta::ERR) != 0; }

class GpibDriver {
 public:
  virtual ~GpibDriver() = default;

  // Board configuration; the panel only turns automatic serial polling off.
  virtual IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) = 0;

  // Opens a device; `handle` receives the driver's descriptor (-1 when refused).
  virtual IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                         std::int16_t eot, std::int16_t eos, std::int16_t& handle) = 0;

  // Listener probe on a board: `listener` becomes non-zero when a device answers at pad/sad.
  virtual IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                        std::int16_t& listener) = 0;

  // Takes a device offline (value 0) and releases its handle.
  virtual IbStatus ibonl(std::int16_t ud, std::int16_t value) = 0;

  // Writes `count` bytes; EOI with the last byte as the device was opened.
  virtual IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) = 0;

  // Reads at most `count` bytes into `storage` from its start, ending at the
  // device's end-of-string byte, at EOI or at the count. Bytes of `storage`
  // beyond what arrived are left as they were.
  virtual IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) = 0;

  // Serial poll. `response` receives the device's status byte when the poll
  // is answered and is left as it was when it fails.
  virtual IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) = 0;

  // Status of a board or device; with mask 0 it returns at once.
  virtual IbStatus ibwait(std::int16_t ud, std::int16_t mask) = 0;

  // Error code and byte count of the last call.
  virtual int iberr() const = 0;
  virtual std::int32_t ibcnt() const = 0;

  // The bus the board indexes lead to, for the lock that keeps two panels
  // off one controller (controller_lock.h): the same text in every process
  // that reaches the same bus, empty for a bus of this process alone, which
  // nobody else can reach. No call of the driver's: nothing goes on the bus.
  virtual std::string BusName() const { return {}; }

  // Why the last ibdev that gave no handle failed, from the library's own
  // error code and count; kUnexplained when the driver cannot tell, and
  // after an open that succeeded. No call of the driver's.
  virtual OpenFailure WhyOpenFailed() const { return OpenFailure::kUnexplained; }

  // True for the simulated controller (built in, or the simulator's drop-in
  // library), which the window names as such. No call of the driver's.
  virtual bool IsSimulator() const { return false; }
};

}  // namespace kerrow::link
