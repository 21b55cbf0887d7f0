#pragma once
// A simulated GPIB board 0 with the simulated Kerrow controller at primary
// address 7, behind the same driver interface as the system's NI-488.2
// library. It behaves like a real driver where the panel relies on it:
//
// - Board index 0 is the only board; an open (ibdev) on any other board is
//   refused (EDVR) and board-level calls on indexes 1..15 fail with ENEB.
// - Primary addresses 0..30 only (EARG otherwise); secondary address 0 (none)
//   or 0x60..0x7E; time-out codes 0..17 (EARG otherwise). Device handles
//   start at 16; board index 0 is the board's own descriptor, as in
//   linux-gpib. A call on a handle that is not open fails with EHDL.
// - ibln on the board reports a listener at address 7 only, no secondary
//   address (or ALL_SAD).
// - The open settings hold: a write asserts EOI with its last byte when the
//   device was opened with EOT; a read ends after the end-of-string byte
//   (REOS; all 8 bits compared with BIN, else 7), at the controller's EOI (the
//   last byte of each reply) or at the count, with END when EOS or EOI ended
//   it. A read with nothing to answer waits the device's time-out and fails
//   with ERR | TIMO and EABO (1 second for the panel's T1s). With TNONE it
//   fails at once instead: nothing would ever come.
// - Writes to an address where nobody listens fail with ENOL; reads and
//   serial polls there time out.
// - ibrsp returns the controller's status byte and withdraws its request.
// - ibwait on the board with mask 0 returns at once with CIC and, while the
//   request line is asserted, SRQI. A mask with TIMO waits for the masked
//   condition at most the descriptor's time-out (the board's: 3 s,
//   changeable with ibconfig IbcTMO). A mask without TIMO waits until the
//   condition holds; on a board no other program shares, one whose
//   condition can never come fails with EABO instead of blocking for good.
//   ERR in a mask is EARG.
// - ibconfig and ibask take every option of board_options.h, on the
//   descriptors it belongs to (EARG on the others, and for numbers nobody
//   knows); what ibconfig sets, ibask reads back. Those that change what the
//   board does: the board's IbcAUTOPOLL (off at start, as in linux-gpib) and
//   IbcTMO; a device's IbcPAD, IbcSAD, IbcTMO, IbcEOT and the end-of-string
//   options. With automatic polling on, the driver polls the controller
//   itself as soon as it requests service: the request line drops at once
//   (no SRQI), the byte waits in a queue that ibrsp empties first, and the
//   device status shows RQS meanwhile. The panel turns it off, which is why
//   it sees SRQI.
// - ibonl(handle, 0) releases the handle; ibonl(handle, 1) puts its settings
//   back to those it was opened with.
// - iberr is set by failing calls only; ibcnt by reads and writes (bytes
//   moved).
//
// Every call first brings the controller up to the clock's present, so a move
// progresses between calls without any thread. Time passes only while a call
// waits for a time-out.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "link/gpib_driver.h"
#include "sim/clock.h"
#include "sim/real_time_board.h"
#include "sim/simulated_controller.h"

namespace kerrow::sim {

class SimulatedBoard : public kerrow::link::GpibDriver {
 public:
  static constexpr std::int16_t kBoard = 0;
  static constexpr std::int16_t kControllerAddress = 7;
  static constexpr std::int16_t kFirstDeviceHandle = 16;
  static constexpr std::int16_t kLastDeviceHandle = 0x0FFF;

  explicit SimulatedBoard(Clock& clock);
  // The same, owning its clock.
  explicit SimulatedBoard(std::unique_ptr<Clock> clock);

  kerrow::link::IbStatus ibconfig(std::int16_t ud, std::int16_t option,
                                  std::int16_t value) override;
  kerrow::link::IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad,
                               std::int16_t tmo, std::int16_t eot, std::int16_t eos,
                               std::int16_t& handle) override;
  kerrow::link::IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                              std::int16_t& listener) override;
  kerrow::link::IbStatus ibonl(std::int16_t ud, std::int16_t value) override;
  kerrow::link::IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes,
                               std::int32_t count) override;
  kerrow::link::IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override;
  kerrow::link::IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override;
  kerrow::link::IbStatus ibwait(std::int16_t ud, std::int16_t mask) override;
  int iberr() const override { return iberr_; }

  // The settings a board descriptor holds of its own (board_options.h: its
  // time-out, EOT, end-of-string...). A bus that several programs share
  // keeps one set for each of their board descriptors, puts it on the
  // board for each of their calls and takes it back after.
  using OwnSettings = std::map<std::int16_t, std::int32_t>;
  const OwnSettings& boardSettings() const { return boardOwn_; }
  void setBoardSettings(const OwnSettings& settings) { boardOwn_ = settings; }
  // A part of a wait that a program makes in parts, so that it can give up
  // between them (as a signal to it ends its wait): `waited` is how long
  // the wait has lasted already, `part` how long this part may last (none:
  // to the end, as ibwait). `unfinished` tells a part that ended with the
  // condition yet to come and the time-out not reached.
  kerrow::link::IbStatus waitPart(std::int16_t ud, std::int16_t mask, Clock::Duration waited,
                                  std::optional<Clock::Duration> part, bool& unfinished);
  // Other programs share this board: a wait with nothing left to happen on
  // it may still end by what they do, so it waits on.
  void setShared(bool shared) { shared_ = shared; }

  // The setting `option` of a descriptor (linux-gpib's ibask).
  kerrow::link::IbStatus ibask(std::int16_t ud, std::int16_t option, std::int32_t& value);
  // Device clear: the controller drops a partial line and an unread reply.
  kerrow::link::IbStatus ibclr(std::int16_t ud);
  // Status bytes that automatic polling has queued and ibrsp not yet taken.
  std::size_t autopollQueueLength() const { return autopollQueue_.size(); }
  std::int32_t ibcnt() const override { return ibcnt_; }
  bool IsSimulator() const override { return true; }

  SimulatedController& controller() { return controller_; }
  Clock& clock() { return clock_; }

  // --- faults, all off at start ---------------------------------------------
  // The controller stops answering: reads and serial polls time out. Its bus
  // interface still takes written lines, and it still acts on them (so "E"
  // still stops it), and ibln still finds it.
  void setControllerAnswering(bool answering) { answering_ = answering; }
  // The controller is off the bus altogether: ibln finds nobody at 7, writes
  // fail with ENOL, reads and polls time out.
  void setControllerOnBus(bool onBus) { onBus_ = onBus; }
  // Another instrument on the bus holds the service request line.
  void setOtherRequesterHoldsSrq(bool holds) { otherRequester_ = holds; }
  // The controller answers every poll with a non-zero byte: 0x01 is added to
  // whatever it would answer (0x40 still tells its real request).
  void setPollAlwaysNonZero(bool nonZero) { pollNonZero_ = nonZero; }

  // --- inspection -----------------------------------------------------------
  bool srqAsserted();
  bool autopollEnabled() const { return autopoll_; }
  // The last write's last byte went out with EOI.
  bool lastWriteEndedWithEoi() const { return lastWriteEoi_; }
  std::size_t openDeviceCount() const { return devices_.size(); }

 private:
  struct DeviceSettings {
    std::int16_t pad = 0;
    std::int16_t sad = 0;
    std::int16_t tmo = 0;
    bool eot = true;
    std::int16_t eos = 0;
    // The device's other options, as ibconfig set them.
    std::map<std::int16_t, std::int32_t> kept;
  };
  struct Device {
    DeviceSettings opened;
    DeviceSettings now;
  };

  kerrow::link::IbStatus fail(int code, kerrow::link::IbStatus extra = 0);
  // Error for a descriptor that is neither board 0 nor an open device.
  kerrow::link::IbStatus badDescriptor(std::int16_t ud);
  Device* device(std::int16_t ud);
  // The controller answers at this address (it has no secondary address).
  bool controllerAt(const DeviceSettings& s) const {
    return onBus_ && s.pad == kControllerAddress && s.sad == 0;
  }
  kerrow::link::IbStatus boardStatus();
  kerrow::link::IbStatus deviceStatus(const Device& d);
  // What the driver does on its own before every call (automatic polling).
  void beforeCall();
  kerrow::link::IbStatus timeOut(std::int16_t tmo);
  std::int16_t boardTmo() const;
  // ibconfig and ibask of an option of the table on a board or a device.
  kerrow::link::IbStatus configure(Device* d, std::int16_t option, std::int16_t value);
  std::int32_t setting(const Device* d, std::int16_t option) const;

  std::unique_ptr<Clock> ownedClock_;
  Clock& clock_;
  SimulatedController controller_;
  std::map<std::int16_t, Device> devices_;
  int iberr_ = 0;
  std::int32_t ibcnt_ = 0;
  bool autopoll_ = false;
  OwnSettings boardOwn_;   // the board descriptor's own settings
  OwnSettings boardWide_;  // the board's other settings
  bool shared_ = false;
  std::deque<std::uint8_t> autopollQueue_;
  bool lastWriteEoi_ = false;
  bool answering_ = true;
  bool onBus_ = true;
  bool otherRequester_ = false;
  bool pollNonZero_ = false;
};

// The duration of a time-out code (0..17); TNONE (0) gives Duration::max().
Clock::Duration TimeoutDuration(std::int16_t code);

}  // namespace kerrow::sim
