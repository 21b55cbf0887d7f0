/*
 * Parses one command line into a Command, or gives nothing when any part of it does not fit.
 * ParseCommandLine picks the form by the first character and leaves lines that begin with an axis
 * to axisCommand. All steps share one Reader: a failed take leaves the position alone, so
 * alternatives can be tried in turn, while a failed designator or number ends the parse. Each
 * accepted form has reached the end of the line, so trailing characters refuse it.
 */
#include "sim/command_parser.h"

#include <cstddef>
#include <limits>

namespace kerrow::sim {
namespace {

// Walks a line from left to right; every read checks the end first.
class Reader {
 public:
  // Keeps a view, not a copy: the line's text must outlive the reader.
  explicit Reader(std::string_view line) : line_(line) {}

  bool atEnd() const { return pos_ >= line_.size(); }
  bool take(char c) {
    if (atEnd() || line_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool take(std::string_view s) {
    // pos_ never exceeds the size, so substr cannot throw; a remainder shorter than `s` just
    // compares unequal.
    if (line_.substr(pos_, s.size()) != s) return false;
    pos_ += s.size();
    return true;
  }
  std::optional<Axis> designator() {
    if (atEnd()) return std::nullopt;
    std::optional<Axis> axis;
    switch (line_[pos_]) {
      case 'X':
        axis = Axis::X;
        break;
      case 'Y':
        axis = Axis::Y;
        break;
      case 'Z':
        axis = Axis::Z;
        break;
      case 'W':
        axis = Axis::W;
        break;
      default:
        return std::nullopt;
    }
    // The letter is used up even when the "1" is missing, so callers must give up on failure and
    // not try another form.
    ++pos_;
    if (!take('1')) return std::nullopt;
    return axis;
  }
  // Decimal digits, at least one, leading zeros allowed. The value saturates
  // above any range the controller knows, so a hundred digits cannot overflow.
  std::optional<std::int64_t> digits() {
    // A value still below 2^40 grows to at most about 1.1e13, far inside 64 bits. After that the
    // value stands still while the remaining digits are still consumed.
    constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
    std::int64_t value = 0;
    std::size_t count = 0;
    while (!atEnd() && line_[pos_] >= '0' && line_[pos_] <= '9') {
      if (value < kSaturated) value = value * 10 + (line_[pos_] - '0');
      ++pos_;
      ++count;
    }
    if (count == 0) return std::nullopt;
    return value;
  }
  // Both limits are included. `high` must stay below 2^40, or a saturated value could pass as a
  // real one.
  std::optional<std::int64_t> number(std::int64_t low, std::int64_t high) {
    const auto value = digits();
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

// All three parts are required, in this order: "L100R50F2000" gives initial 100, rate 50 and drive
// 2000. A drive speed of 0 is refused, the other two may be 0.
std::optional<SpeedSettings> speeds(Reader& r) {
  SpeedSettings s;
  if (!r.take('L')) return std::nullopt;
  const auto l = r.number(0, 9999);
  if (!l || !r.take('R')) return std::nullopt;
  const auto rate = r.number(0, 9999);
  if (!rate || !r.take('F')) return std::nullopt;
  const auto f = r.number(1, 240000);
  if (!f) return std::nullopt;
  s.initial = static_cast<std::int32_t>(*l);
  s.rate = static_cast<std::int32_t>(*rate);
  s.drive = static_cast<std::int32_t>(*f);
  return s;
}

// What follows the designator of an axis command.
std::optional<Command> axisCommand(Reader& r, Axis axis) {
  Command c;
  c.axis = axis;
  if (r.atEnd()) {
    c.kind = CommandKind::SelectAxis;
    return c;
  }
  if (r.take('S')) {
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    std::optional<std::int64_t> value;
    if (r.take('L')) {
      // The minus sign is allowed only after "SL". The magnitude is read first and negated in 64
      // bits, so "SL-2147483648" is accepted while "SL2147483648" is one too many.
      const bool negative = r.take('-');
      value = r.number(0, negative ? -kLow : kHigh);
      if (value && negative) value = -*value;
    } else {
      value = r.number(0, kHigh);
    }
    if (!value || !r.atEnd()) return std::nullopt;
    c.kind = CommandKind::Preset;
    c.presetValue = *value;
    return c;
  }
  // Origin return and move both begin with the speeds. After "X1", "L100R50F2000O" is an origin
  // return and "L100R50F2000P500UG" a move of 500 in direction +1.
  const auto s = speeds(r);
  if (!s) return std::nullopt;
  c.speeds = *s;
  if (r.take('O')) {
    if (!r.atEnd()) return std::nullopt;
    c.kind = CommandKind::OriginReturn;
    return c;
  }
  if (!r.take('P')) return std::nullopt;
  const auto amount = r.number(0, kContinuousAmount);
  if (!amount) return std::nullopt;
  if (r.take("UG")) {
    c.direction = +1;
  } else if (r.take("DG")) {
    c.direction = -1;
  } else {
    return std::nullopt;
  }
  if (!r.atEnd()) return std::nullopt;
  c.kind = CommandKind::Move;
  c.amount = *amount;
  return c;
}

}  // namespace

std::optional<Command> ParseCommandLine(std::string_view line) {
  Reader r(line);
  Command c;
  if (r.take('E')) {
    if (!r.atEnd()) return std::nullopt;
    c.kind = CommandKind::Stop;
    return c;
  }
  if (r.take('%') || r.take('?')) {
    // take has succeeded, so the line is not empty and line[0] is the character it matched.
    c.kind = line[0] == '%' ? CommandKind::StatusQuery : CommandKind::PositionQuery;
    const auto axis = r.designator();
    if (!axis || !r.atEnd()) return std::nullopt;
    c.axis = *axis;
    return c;
  }
  if (r.take('M')) {
    const auto axis = r.designator();
    if (!axis || !r.take("/1")) return std::nullopt;
    // digits() allows leading zeros, so the length test is what holds the mode to one digit:
    // "MX1/12" gives mode 2, while "MX1/102" also reads as 2 but has seven characters and is
    // refused.
    const auto mode = r.digits();
    // One digit only: the mode is a selector, not a quantity.
    if (!mode || *mode > 3 || line.size() != 6 || !r.atEnd()) return std::nullopt;
    c.kind = CommandKind::OriginMode;
    c.axis = *axis;
    c.originMode = static_cast<int>(*mode);
    return c;
  }
  // An empty line comes this far and is refused here, as it has no axis letter.
  const auto axis = r.designator();
  if (!axis) return std::nullopt;
  return axisCommand(r, *axis);
}

}  // namespace kerrow::sim
