// The simulated controller's reading of command lines, over arbitrary
// bytes, and what it does with them.
//
// A line the controller refuses must change nothing: no axis moves, stops
// or changes its counter, origin mode or selection, no reply is sent and no
// service is requested. A line it takes must be one of its forms written in
// printable ASCII (writing the command back out and reading that again gives
// the same command), must do what it says, and a query's reply must be one
// that the panel's decoders read back as the controller's state.
//
// Input: byte 0 the time that passes between lines (4 ms steps), byte 1 the
// hardware (bit n: axis n cannot be selected, bit 4+n: axis n has no stage),
// then lines separated by line feeds, each sent with CR LF as the panel
// sends it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "protocol/controller_model.h"
#include "protocol/numbers.h"
#include "protocol/replies.h"
#include "sim/clock.h"
#include "sim/command_parser.h"
#include "sim/simulated_controller.h"

namespace {

using kerrow::fuzz::Escaped;
using kerrow::fuzz::Require;
namespace protocol = kerrow::protocol;
namespace sim = kerrow::sim;

// Bounds the work one input can cause: line feeds past the 64th line are never searched for, and
// the text after it is not sent.
constexpr std::size_t kMaxLines = 64;

// Compared field by field, so the counter and the physical position are held separately: a change
// to either one shows even if the other stays.
struct AxisSnapshot {
  std::int32_t counter;
  std::int64_t physical;
  bool moving;
  std::uint32_t status;
  int originMode;
  bool operator==(const AxisSnapshot& o) const {
    return counter == o.counter && physical == o.physical && moving == o.moving &&
           status == o.status && originMode == o.originMode;
  }
};

// The count of refused lines and the last refused line are left out on purpose, because a refusal
// is expected to change those.
struct Snapshot {
  std::array<AxisSnapshot, sim::kAxisCount> axes;
  sim::Axis selected;
  bool requesting;
  bool replyPending;
  bool operator==(const Snapshot& o) const {
    return axes == o.axes && selected == o.selected && requesting == o.requesting &&
           replyPending == o.replyPending;
  }
};

// Only reads through the controller's accessors. Two snapshots are comparable only while the clock
// stands still between them; otherwise a moving axis could differ without any line being at fault.
Snapshot Take(sim::SimulatedController& c) {
  Snapshot s{};
  for (int i = 0; i < sim::kAxisCount; ++i) {
    const auto axis = static_cast<sim::Axis>(i);
    // The values fill AxisSnapshot by position, so their order must follow its field declarations.
    s.axes[static_cast<std::size_t>(i)] = {c.position(axis), c.physicalPosition(axis),
                                           c.moving(axis), c.statusWord(axis), c.originMode(axis)};
  }
  s.selected = c.selectedAxis();
  s.requesting = c.requestingService();
  s.replyPending = c.replyPending();
  return s;
}

// The simulator numbers its axes in the axis list's order.
std::string Designator(sim::Axis axis) {
  return std::string(1, protocol::kAxes[static_cast<int>(axis)].letter) + "1";
}

// Initial 100, rate 200 and drive 1000 give "L100R200F1000".
std::string Speeds(const sim::SpeedSettings& s) {
  return "L" + std::to_string(s.initial) + "R" + std::to_string(s.rate) + "F" +
         std::to_string(s.drive);
}

// The command written in the controller's own form, without leading zeros.
std::string Written(const sim::Command& c) {
  const std::string d = Designator(c.axis);
  switch (c.kind) {
    case sim::CommandKind::SelectAxis:
      return d;
    case sim::CommandKind::StatusQuery:
      return "%" + d;
    case sim::CommandKind::PositionQuery:
      return "?" + d;
    case sim::CommandKind::Move:
      return d + Speeds(c.speeds) + "P" + std::to_string(c.amount) +
             (c.direction > 0 ? "UG" : "DG");
    case sim::CommandKind::OriginMode:
      return "M" + d + "/1" + std::to_string(c.originMode);
    case sim::CommandKind::OriginReturn:
      return d + Speeds(c.speeds) + "O";
    case sim::CommandKind::Stop:
      return protocol::kStopCommand;
    case sim::CommandKind::Preset:
      return d + (c.presetValue < 0 ? "SL" : "S") + std::to_string(c.presetValue);
  }
  return std::string();
}

bool Within(std::int64_t value, const protocol::SettingRange& range) {
  return value >= range.low && value <= range.high;
}

// Compares every field whatever the kind, so the parser must also leave the fields a form does not
// use at the same values in both readings.
bool Same(const sim::Command& a, const sim::Command& b) {
  return a.kind == b.kind && a.axis == b.axis && a.speeds.initial == b.speeds.initial &&
         a.speeds.rate == b.speeds.rate && a.speeds.drive == b.speeds.drive &&
         a.amount == b.amount && a.direction == b.direction && a.originMode == b.originMode &&
         a.presetValue == b.presetValue;
}

void CheckParsed(std::string_view line, const sim::Command& command) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    Require(byte >= 0x20 && byte <= 0x7E, "a line the controller reads is printable ASCII");
  }
  const std::string written = Written(command);
  Require(written.size() <= line.size(), "leading zeros are the only slack in a line",
          "written back as \"" + Escaped(written) + "\"");
  const auto again = sim::ParseCommandLine(written);
  Require(again.has_value() && Same(*again, command),
          "a command written back out reads as the same command",
          "written back as \"" + Escaped(written) + "\"");
  // The speeds and amounts a command carries are inside their ranges.
  if (command.kind == sim::CommandKind::Move || command.kind == sim::CommandKind::OriginReturn) {
    Require(Within(command.speeds.initial, protocol::kInitialSpeedRange) &&
                Within(command.speeds.rate, protocol::kRateRange) &&
                Within(command.speeds.drive, protocol::kDriveSpeedRange),
            "speeds lie in their ranges");
  }
  if (command.kind == sim::CommandKind::Move) {
    Require(Within(command.amount, protocol::kStepRange), "amounts lie in their range");
  }
}

// Takes bytes until none is pending and returns an empty string if there was no reply. The EOI
// test comes after the take, when replyPending() already tells whether another byte follows.
std::string DrainReply(sim::SimulatedController& c) {
  std::string bytes;
  while (c.replyPending()) {
    const auto b = c.takeReplyByte();
    bytes += static_cast<char>(b.value);
    Require(b.eoi == !c.replyPending(), "EOI comes with the last byte of a reply, only there");
  }
  return bytes;
}

void CheckReply(sim::SimulatedController& c, const sim::Command& command) {
  const std::string reply = DrainReply(c);
  if (command.kind == sim::CommandKind::StatusQuery) {
    const std::uint32_t word = c.statusWord(command.axis);
    Require(reply.size() == 4, "a status reply has 4 bytes");
    std::uint32_t got = 0;
    // Starts at the last byte so that the first ends up lowest: 01 02 03 04 gives 0x04030201.
    // Without the cast to unsigned char, a byte such as 0xFF could be sign-extended and overwrite
    // the higher bits.
    for (int i = 3; i >= 0; --i) got = (got << 8) | static_cast<unsigned char>(reply[i]);
    Require(got == word, "the status reply is the status word, low byte first");
    // The panel's read stops at a line feed, so 0x0A in first place would cut the status reply
    // down to one byte.
    Require(static_cast<unsigned char>(reply[0]) != 0x0A,
            "the first status byte never ends the panel's read early");
  } else if (command.kind == sim::CommandKind::PositionQuery) {
    const auto reading = kerrow::protocol::DecodePosition(reply);
    // The size test must come first: it keeps size() - 2 from wrapping around on a short reply,
    // and it demands at least one byte before the line end.
    Require(reply.size() >= 3 && reply.compare(reply.size() - 2, 2, "\r\n") == 0,
            "a position reply ends with CR LF");
    // An out-of-range reading decodes to position 0, so comparing the position alone would accept
    // it for a counter standing at 0.
    Require(reading.inRange && reading.position == c.position(command.axis),
            "the panel reads the position reply as the counter",
            "reply \"" + Escaped(reply) + "\"");
  } else {
    Require(reply.empty(), "only queries are answered");
  }
}

// Call it only for a line that was accepted, with the snapshot taken just before that line was
// received. Queries have no effect to test here; their replies are checked in CheckReply.
void CheckEffect(sim::SimulatedController& c, const sim::Command& command, const Snapshot& before) {
  const AxisSnapshot& axisBefore = before.axes[static_cast<std::size_t>(command.axis)];
  switch (command.kind) {
    case sim::CommandKind::SelectAxis:
      Require(c.selectedAxis() == command.axis, "the axis-select command selects the axis");
      break;
    case sim::CommandKind::OriginMode:
      Require(c.originMode(command.axis) == command.originMode, "the origin mode is set");
      break;
    case sim::CommandKind::Stop:
      for (int i = 0; i < sim::kAxisCount; ++i) {
        Require(!c.moving(static_cast<sim::Axis>(i)), "after E no axis moves");
      }
      break;
    case sim::CommandKind::Preset:
      Require(!axisBefore.moving, "a moving axis takes no preset");
      Require(c.position(command.axis) == command.presetValue, "the preset sets the counter");
      break;
    case sim::CommandKind::Move:
    case sim::CommandKind::OriginReturn:
      // Uses the earlier snapshot because the accepted command may itself have set the axis moving
      // by now.
      Require(!axisBefore.moving, "a moving axis takes no new motion");
      break;
    case sim::CommandKind::StatusQuery:
    case sim::CommandKind::PositionQuery:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kerrow::fuzz::CurrentInput input(data, size);
  if (size < 2) return 0;
  // A first byte of 250 gives 1,000,000, one second per line; 0 keeps the clock still for the
  // whole input.
  const auto step = sim::Clock::Duration(std::int64_t{data[0]} * 4000);
  const std::uint8_t hardware = data[1];
  const std::string_view all(reinterpret_cast<const char*>(data + 2), size - 2);

  sim::ManualClock clock;
  sim::SimulatedController controller(clock);
  for (int i = 0; i < sim::kAxisCount; ++i) {
    sim::AxisConfig config;
    // With hardware 0x21, bit 0 makes axis 0 unselectable and bit 5 leaves axis 1 without a stage.
    config.selectable = (hardware & (1u << i)) == 0;
    config.stageConnected = (hardware & (0x10u << i)) == 0;
    controller.configureAxis(static_cast<sim::Axis>(i), config);
  }

  std::size_t start = 0;
  // start may equal the size, so text ending in a line feed yields one more, empty line: "E" plus
  // a line feed gives "E", then "". After that start is past the end and the loop stops before
  // substr could throw.
  for (std::size_t n = 0; n < kMaxLines && start <= all.size(); ++n) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    start = end + 1;

    const auto command = sim::ParseCommandLine(line);
    if (command) CheckParsed(line, *command);

    // The controller lives on across lines, so each line is judged against the state its
    // predecessors left.
    const Snapshot before = Take(controller);
    const std::size_t refusedBefore = controller.refusedLineCount();
    std::string sent(line);
    sent += "\r\n";
    controller.receive(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size(), true);
    const std::size_t refused = controller.refusedLineCount() - refusedBefore;
    Require(refused <= 1, "one line is refused at most once");
    // The converse is not required: a readable line may still be refused, such as a move for an
    // axis already in motion. This check also guarantees that command holds a value in the branch
    // below that dereferences it.
    if (!command) Require(refused == 1, "a line the parser does not read is refused");

    if (refused == 1) {
      // A refused line drops an unread reply, as every new line does; all
      // else stays.
      Snapshot expected = before;
      expected.replyPending = false;
      const Snapshot after = Take(controller);
      Require(after == expected, "a refused line changes nothing",
              "line \"" + Escaped(std::string(line)) + "\"");
      // The length excludes the CR LF. A longer line is not kept whole, so it is not compared.
      if (line.size() <= sim::SimulatedController::kMaxLine) {
        Require(controller.lastRefusedLine() == line, "the refused line is kept whole");
      }
    } else {
      CheckEffect(controller, *command, before);
      CheckReply(controller, *command);
    }
    DrainReply(controller);
    // Time passes only here, after every comparison, so a difference between the two snapshots of
    // a round can come only from the line sent.
    clock.advance(step);
  }
  return 0;
}
