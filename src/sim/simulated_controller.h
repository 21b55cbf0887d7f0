#pragma once
// The simulated Kerrow controller: four axes X, Y, Z, W behind one GPIB
// interface.
//
// Each axis has a stage with a CW limit sensor at the plus end of its travel,
// a CCW limit sensor at the minus end and an origin sensor in between, all at
// fixed places of the stage ("physical" positions, in pulses). The position
// counter is what the controller reports: it follows every pulse sent, and a
// preset or an origin return shifts it against the physical position. At
// power-on both are 0.
//
// Default stage (every axis): CCW limit at -5000, CW limit at +5000, origin
// sensor at -300. At the panel's default speeds a step of 100 pulses takes a
// quarter of a second, an origin return in ORG 1 from the power-on place half
// a second, and a continuous move reaches a limit after about 5 seconds.
//
// The controller reads command lines and dispatches them to its axes
// (simulated_axis.h), whose motion is worked out from the clock whenever the
// controller is asked anything (no threads): the position is a function of
// the time since the move began. Behaviour (see command_parser.h for the
// command lines):
//
// - A move starts at L, speeds up at R to F and slows down to stop exactly on
//   its target (motion_profile.h). The continuous amount 9999999 has no
//   target: the axis runs until "E" or a limit.
// - A limit sensor stops the axis at once when it reaches it; the axis then
//   stands on the sensor and its status shows the limit bit. A move that
//   starts on a limit and heads further into it ends at once; the way back
//   is free. An axis without a stage reads both limit sensors as active, so
//   nothing on it ever moves (and a step or origin return on it ends at once).
// - Origin return, by the axis's origin mode:
//     ORG 1 (mode 0): search in the CCW direction; at the CCW limit turn
//                     round and search in the CW direction.
//     ORG 2 (mode 1): the same, starting CW and turning at the CW limit.
//     ORG 3 (mode 2): run to the CCW limit first, then search CW.
//     ORG 4 (mode 3): run to the CW limit first, then search CCW.
//   The search slows down to stop exactly on the origin sensor; there the
//   counter becomes 0. A search that meets a limit where it may not turn
//   ends there, with the counter unchanged. Each leg starts again at L.
// - The end of a step move or of an origin return, also when a limit ends it,
//   makes the controller request service: its serial-poll byte has 0x40
//   until it is polled; the poll withdraws the request. A continuous move
//   requests nothing, and "E" requests nothing.
// - "E" stops every axis at once, where it stands, with no slowing down: the
//   panel turns its refresh timer off on Stop and refreshes once right after
//   it, so that one refresh must already find the axis at rest and at its
//   final position. An interrupted origin return leaves the counter as it was.
// - A move, origin return or preset for an axis that is moving is refused;
//   the origin mode may be changed at any time (it counts for the next
//   origin return).
// - Status word (4 bytes, low byte first, the upper two bytes 0): bit 15 the
//   axis can be selected, bit 7 in motion, bit 6 the stage stands on the
//   origin sensor, bit 4 CW limit sensor active, bit 3 CCW limit sensor
//   active; no stage: bits 4 and 3 both. No bit of the low byte can make it
//   a line feed (0x0A).
// - Position reply: the counter in plain decimal, then CR LF. The counter is
//   a signed 32-bit register and wraps round like one.
// - A reply is sent with EOI on its last byte. A new command line throws away
//   whatever of an earlier reply has not been read.
// - A command line ends at a line feed, at a carriage return and line feed,
//   or at EOI on its last byte, as an IEEE 488.2 instrument reads it (the
//   panel sends CR LF with EOI on the LF; linux-gpib's ibterm ends a line
//   with EOI alone, a script often with a bare line feed).
// - A line it does not understand, with a number out of range, too long
//   (over 255 bytes before its terminator) or empty is refused: it changes nothing, sends no reply
//   (a read after a refused query times out) and requests no service. The controller only counts
//   it, and keeps the last one, for the curious.
// - An axis that cannot be selected (configurable; all four can by default)
//   answers both queries, its status with bit 15 clear, and refuses every
//   other command that names it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "sim/clock.h"
#include "sim/command_parser.h"
#include "sim/simulated_axis.h"

namespace kerrow::sim {

// The serial-poll byte's request-service bit.
constexpr std::uint8_t kRqs = 0x40;

class SimulatedController {
 public:
  explicit SimulatedController(Clock& clock);

  // --- the bus side ---------------------------------------------------------

  // Bytes written to the controller; `eoiOnLast` when the last byte came with
  // EOI, which ends a line as a line feed does.
  void receive(const std::uint8_t* bytes, std::size_t count, bool eoiOnLast);
  bool replyPending();
  struct ReplyByte {
    std::uint8_t value;
    bool eoi;  // the last byte of the reply
  };
  // The next byte of the pending reply; call only while replyPending().
  ReplyByte takeReplyByte();
  // Answers a serial poll and withdraws the request.
  std::uint8_t serialPoll();
  // The controller holds the bus's service request line.
  bool requestingService();
  // Device clear (SDC): a partial line and an unread reply are dropped; the
  // axes go on as they are.
  void deviceClear();
  // When the next motion event (an end of a leg) falls due, if any: a driver
  // waiting for the request line need not look before then.
  std::optional<Clock::Duration> nextEventTime();

  // --- set-up and inspection (tests, demo) ----------------------------------

  // Changes an axis's hardware. The stage keeps its physical place; a motion
  // under way is stopped where it stands.
  void configureAxis(Axis axis, const AxisConfig& config);
  const AxisConfig& axisConfig(Axis axis) const;
  // Back to power-on: counters and places 0, origin modes ORG 1, nothing
  // moving, no request, no partial line or reply. Hardware configuration stays.
  void reset();

  std::int32_t position(Axis axis);          // the counter
  std::int64_t physicalPosition(Axis axis);  // the place on the stage
  bool moving(Axis axis);
  std::uint32_t statusWord(Axis axis);
  int originMode(Axis axis) const;
  Axis selectedAxis() const { return selected_; }
  std::size_t refusedLineCount() const { return refusedLines_; }
  const std::string& lastRefusedLine() const { return lastRefused_; }

  static constexpr std::size_t kMaxLine = 255;

 private:
  // Works every axis's motion out up to now; an end that requests service
  // raises the request.
  void settle();

  void endLine(bool lineFeed);
  // False when the command is refused.
  bool execute(const Command& c);
  void refuse(const std::string& line);
  void reply(std::string bytes);

  SimulatedAxis& axis(Axis which) { return axes_[static_cast<std::size_t>(which)]; }
  const SimulatedAxis& axis(Axis which) const { return axes_[static_cast<std::size_t>(which)]; }

  Clock& clock_;
  std::array<SimulatedAxis, kAxisCount> axes_{};
  Axis selected_ = Axis::X;
  bool requestPending_ = false;
  std::string input_;
  bool inputOverflow_ = false;
  std::deque<std::uint8_t> output_;
  std::size_t refusedLines_ = 0;
  std::string lastRefused_;
};

}  // namespace kerrow::sim
