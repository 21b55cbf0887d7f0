/*
 * Plays the controller at the far end of the bus. Bytes enter through receive and gather into a
 * line, endLine parses it, and execute runs it on an axis, leaving any answer in a queue that
 * takeReplyByte empties. Motion is not stepped in the background: settle brings the axes up to the
 * clock's time, and whatever depends on motion calls it before it looks. The ends of motion it
 * finds share one request flag, which serialPoll reads and withdraws.
 */
#include "sim/simulated_controller.h"

#include <algorithm>
#include <utility>

namespace kerrow::sim {

using Duration = Clock::Duration;

// The clock is held by reference, so it must outlive the controller.
SimulatedController::SimulatedController(Clock& clock) : clock_(clock) {}

void SimulatedController::settle() {
  const Duration now = clock_.now();
  for (SimulatedAxis& a : axes_) {
    // The flag is only raised here, so ends on two axes before a poll merge into one request.
    if (a.AdvanceTo(now)) requestPending_ = true;
  }
}

// --- bus side -------------------------------------------------------------------

void SimulatedController::receive(const std::uint8_t* bytes, std::size_t count, bool eoiOnLast) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == '\n') {
      endLine(true);
      continue;
    }
    // Room for the longest line and its carriage return; beyond that the line
    // is only marked too long.
    if (input_.size() <= kMaxLine) {
      input_.push_back(static_cast<char>(b));
    } else {
      // The mark spoils the whole line. Take 255 characters, a carriage return and more bytes: the
      // buffer stops at 256, and without the mark, dropping the carriage return would leave 255
      // and let the cut line through.
      inputOverflow_ = true;
    }
    // A line feed that carries EOI has already left through the continue above; ending the line
    // here too would refuse an empty second one.
    if (eoiOnLast && i + 1 == count) endLine(false);
  }
}

void SimulatedController::endLine(bool lineFeed) {
  std::string line;
  line.swap(input_);
  const bool overflow = std::exchange(inputOverflow_, false);
  output_.clear();  // an unread reply is lost when the next line comes

  // A line ends as an IEEE 488.2 instrument takes it: at a line feed, with
  // or without a carriage return before it, or with EOI on its last byte.
  if (lineFeed && !line.empty() && line.back() == '\r') line.pop_back();
  if (overflow || line.empty() || line.size() > kMaxLine) {
    refuse(line);
    return;
  }
  const auto command = ParseCommandLine(line);
  // A command that parses but that execute turns down, such as a move on an axis that cannot be
  // selected, is counted just like an unreadable line.
  if (!command || !execute(*command)) refuse(line);
}

void SimulatedController::refuse(const std::string& line) {
  ++refusedLines_;
  lastRefused_ = line;
}

void SimulatedController::reply(std::string bytes) { output_.assign(bytes.begin(), bytes.end()); }

bool SimulatedController::replyPending() { return !output_.empty(); }

SimulatedController::ReplyByte SimulatedController::takeReplyByte() {
  if (output_.empty()) return {0, true};
  const std::uint8_t value = output_.front();
  output_.pop_front();
  // The queue is looked at after the pop: of the three bytes of "0\r\n" only the line feed comes
  // with EOI.
  return {value, output_.empty()};
}

std::uint8_t SimulatedController::serialPoll() {
  settle();
  const std::uint8_t byte = requestPending_ ? kRqs : 0;
  requestPending_ = false;
  return byte;
}

void SimulatedController::deviceClear() {
  input_.clear();
  inputOverflow_ = false;
  output_.clear();
}

bool SimulatedController::requestingService() {
  settle();
  return requestPending_;
}

std::optional<Duration> SimulatedController::nextEventTime() {
  settle();
  std::optional<Duration> next;
  for (const SimulatedAxis& a : axes_) {
    const std::optional<Duration> end = a.NextEventTime();
    if (end) next = next ? std::min(*next, *end) : *end;
  }
  return next;
}

// --- commands -------------------------------------------------------------------

bool SimulatedController::execute(const Command& c) {
  // Ends due by now are booked before the command is judged, so a stop that arrives after a step
  // has run out still leaves that step's request standing.
  settle();
  const Duration now = clock_.now();
  SimulatedAxis& a = axis(c.axis);
  // An axis that cannot be selected answers the queries and nothing else.
  const bool selectable = a.Config().selectable;
  bool accepted = false;
  switch (c.kind) {
    case CommandKind::SelectAxis:
      if (!selectable) return false;
      selected_ = c.axis;
      return true;
    case CommandKind::StatusQuery: {
      const std::uint32_t word = a.StatusWord(now);
      std::string bytes;
      // Low byte first: 0x8040 goes out as 0x40, 0x80, 0, 0.
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
      reply(std::move(bytes));
      return true;
    }
    case CommandKind::PositionQuery:
      reply(std::to_string(a.Counter(now)) + "\r\n");
      return true;
    case CommandKind::OriginMode:
      if (!selectable) return false;
      a.SetOriginMode(c.originMode);
      return true;
    case CommandKind::Stop:
      for (SimulatedAxis& each : axes_) each.Stop(now);
      return true;
    case CommandKind::Preset:
      return selectable && a.Preset(c.presetValue);
    case CommandKind::Move:
      if (!selectable) return false;
      accepted = c.amount == kContinuousAmount ? a.Jog(c.speeds, c.direction, now)
                                               : a.Move(c.speeds, c.direction, c.amount, now);
      break;
    case CommandKind::OriginReturn:
      if (!selectable) return false;
      accepted = a.SearchOrigin(c.speeds, now);
      break;
  }
  // A run that cannot begin ends now.
  if (accepted) settle();
  return accepted;
}

// --- set-up and inspection --------------------------------------------------------

void SimulatedController::configureAxis(Axis which, const AxisConfig& config) {
  // The motion so far is worked out with the old hardware before the new one takes over.
  settle();
  axis(which).Configure(config, clock_.now());
}

const AxisConfig& SimulatedController::axisConfig(Axis which) const { return axis(which).Config(); }

void SimulatedController::reset() {
  for (SimulatedAxis& a : axes_) a.Reset();
  selected_ = Axis::X;
  requestPending_ = false;
  input_.clear();
  inputOverflow_ = false;
  output_.clear();
  refusedLines_ = 0;
  lastRefused_.clear();
}

std::int64_t SimulatedController::physicalPosition(Axis which) {
  settle();
  return axis(which).PhysicalPosition(clock_.now());
}

std::int32_t SimulatedController::position(Axis which) {
  settle();
  return axis(which).Counter(clock_.now());
}

bool SimulatedController::moving(Axis which) {
  settle();
  return axis(which).Moving();
}

std::uint32_t SimulatedController::statusWord(Axis which) {
  settle();
  return axis(which).StatusWord(clock_.now());
}

int SimulatedController::originMode(Axis which) const { return axis(which).OriginMode(); }

}  // namespace kerrow::sim
