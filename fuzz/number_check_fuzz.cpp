// The number check's four tests over arbitrary texts, locales and ranges.
//
// What passes must be printable ASCII with a whole, finite leading number in
// the range; what goes into the command line is that value in plain decimal,
// and the line built from it must reach the controller as exactly one line:
// the bytes on the bus end with the one carriage return and line feed that
// the connection appends, and the simulated controller sees one line, which
// it understands when the value was checked against its own box's range.
//
// Input: byte 0 picks the range, byte 1 the locale, the field and the move;
// a fuzzed locale then takes five symbols (a length byte, then its bytes);
// the rest is the typed text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "link/connection.h"
#include "protocol/command_lines.h"
#include "protocol/controller_model.h"
#include "protocol/numbers.h"
#include "sim/clock.h"
#include "sim/command_parser.h"
#include "sim/simulated_board.h"
#include "support/fake_panel.h"
#include "support/recording_driver.h"
#include "ui/number_check/number_text_rules.h"

namespace {

using kerrow::fuzz::Escaped;
using kerrow::fuzz::Require;
using kerrow::ui::NumberFormat;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t take() { return empty() ? 0 : data_[pos_++]; }
  std::int32_t takeInt32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | take();
    std::int32_t s;
    std::memcpy(&s, &v, sizeof s);
    return s;
  }
  std::string takeSymbol() {
    const std::size_t n = take() % 4;
    std::string s;
    for (std::size_t i = 0; i < n && !empty(); ++i) s += static_cast<char>(take());
    return s;
  }
  std::string rest() {
    std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

using Range = kerrow::protocol::SettingRange;

// The ranges of the panel's boxes: initial speed, rate, drive speed and
// amount (the move line's fields, in their order), then the preset value.
constexpr Range kRanges[] = {kerrow::protocol::kInitialSpeedRange, kerrow::protocol::kRateRange,
                             kerrow::protocol::kDriveSpeedRange, kerrow::protocol::kStepRange,
                             kerrow::protocol::kPresetRange};

// Writes down the raw bytes of every write, besides what the double records.
class ByteCapturingDriver : public kerrow::test::RecordingDriver {
 public:
  kerrow::link::IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes,
                               std::int32_t count) override {
    written.emplace_back(bytes, bytes + count);
    return RecordingDriver::ibwrt(ud, bytes, count);
  }
  std::vector<std::vector<std::uint8_t>> written;
};

bool IsPrintableAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte <= 0x7E;
}

// No leading zero, blank, plus sign or separator; "-" only before a value
// other than 0.
bool IsPlainDecimal(const std::string& text) {
  const std::string digits = text.rfind('-', 0) == 0 ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  if (digits == "0") return text == "0";
  return digits[0] != '0';
}

std::string TrimBlanks(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void CheckBytesOnBus(const std::string& line) {
  ByteCapturingDriver driver;
  driver.addListener(0, 7);
  kerrow::test::FakeSleeper sleeper;
  kerrow::link::Connection connection(driver, sleeper);
  connection.OpenDevice(0, 7);
  Require(connection.hDevice() != 0, "the double's controller opens");
  Require(connection.SendCommand(line), "the line is sent");
  Require(driver.written.size() == 1, "one line is one write");

  const std::vector<std::uint8_t>& bytes = driver.written.front();
  const std::string sent(bytes.begin(), bytes.end());
  Require(sent == line + "\r\n", "the bus carries the line as built, then CR LF",
          "sent \"" + Escaped(sent) + "\"");
  std::size_t returns = 0;
  std::size_t feeds = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '\r') ++returns;
    if (sent[i] == '\n') ++feeds;
    if (i + 2 < sent.size()) {
      Require(IsPrintableAscii(sent[i]), "every byte before the line end is printable ASCII");
    }
  }
  Require(returns == 1 && feeds == 1, "exactly one CR and one LF go out",
          "sent \"" + Escaped(sent) + "\"");
}

void CheckSimulatedController(const std::string& line, bool inTheFieldsRange) {
  kerrow::sim::SimulatedBoard board(std::make_unique<kerrow::sim::ManualClock>());
  kerrow::test::FakeSleeper sleeper;
  kerrow::link::Connection connection(board, sleeper);
  connection.OpenDevice(0, 7);
  Require(connection.hDevice() != 0, "the simulated controller opens");
  connection.SendCommand(line);

  // The controller at power-on acts on every line it can read, so one line
  // is either acted on or refused whole, never split into two. A line
  // longer than it reads (leading zeros typed without end) is refused, and
  // it keeps what it read of it.
  auto& controller = board.controller();
  constexpr std::size_t kLongest = kerrow::sim::SimulatedController::kMaxLine;
  const bool understood =
      line.size() <= kLongest && kerrow::sim::ParseCommandLine(line).has_value();
  Require(controller.refusedLineCount() == (understood ? 0u : 1u),
          "the controller receives exactly one line");
  Require(controller.refusedLineCount() == 0 || !inTheFieldsRange,
          "a value checked against its box's range is understood", "\"" + Escaped(line) + "\"");
  if (!understood) {
    const std::string kept = line.size() <= kLongest ? line : (line + "\r").substr(0, kLongest + 1);
    Require(controller.lastRefusedLine() == kept, "the controller receives the line whole",
            "it kept \"" + Escaped(controller.lastRefusedLine()) + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kerrow::fuzz::CurrentInput input(data, size);
  Bytes in(data, size);

  const std::uint8_t rangeChoice = in.take();
  Range range = kRanges[rangeChoice % std::size(kRanges)];
  if (rangeChoice >= 0xF0) {
    range.low = in.takeInt32();
    range.high = in.takeInt32();
  }
  const std::uint8_t shape = in.take();
  NumberFormat format;
  const bool stockFormat = (shape & 0x03) < 2;
  if ((shape & 0x03) == 0) {
    format = NumberFormat::EnglishUnitedStates();
  } else if ((shape & 0x03) == 1) {
    format = NumberFormat::German();
  } else {
    format.decimalSeparator = in.takeSymbol();
    format.groupSeparator = in.takeSymbol();
    format.negativeSign = in.takeSymbol();
    format.positiveSign = in.takeSymbol();
    format.exponent = in.takeSymbol();
  }
  const int field = (shape >> 2) & 0x03;
  const auto direction =
      (shape & 0x10) != 0 ? kerrow::protocol::Direction::Minus : kerrow::protocol::Direction::Plus;
  const std::string axis = kerrow::protocol::AxisName(
      kerrow::protocol::kAxes[(shape >> 5) % kerrow::protocol::kAxisCount].number);
  const std::string text = in.rest();

  const auto outcome = kerrow::ui::CheckNumberText(text, range.low, range.high, format);
  Require(kerrow::fuzz::SameDouble(outcome.leadingNumber, kerrow::protocol::LeadingNumber(text)),
          "the range tests use the leading number");

  if (stockFormat) {
    // Blanks at either end of a text change nothing, under a locale whose
    // symbols have no blank in them.
    const bool passed = outcome.Passed();
    for (const std::string& padded : {" " + text, text + " ", "  " + text + "  "}) {
      Require(kerrow::ui::CheckNumberText(padded, range.low, range.high, format).Passed() == passed,
              "blanks at the ends do not change the verdict");
    }
  }

  if (!outcome.Passed()) return 0;

  for (const char c : text) {
    Require(IsPrintableAscii(c), "a text that passes is printable ASCII");
  }
  Require(text.find('.') == std::string::npos, "a text that passes has no full stop");
  Require(
      format.decimalSeparator.empty() || text.find(format.decimalSeparator) == std::string::npos,
      "a text that passes has no decimal separator of the locale");
  Require(std::isfinite(outcome.leadingNumber), "a text that passes has a finite leading number");
  Require(outcome.leadingNumber >= range.low && outcome.leadingNumber <= range.high,
          "a text that passes lies in the range");

  // Under the stock locales a text without group separators or the "&"
  // forms is plain C notation: the whole of it must read as the very value
  // the range was tested with.
  if (stockFormat && text.find(format.groupSeparator) == std::string::npos &&
      text.find('&') == std::string::npos) {
    const std::string body = TrimBlanks(text);
    char* end = nullptr;
    const double whole = std::strtod(body.c_str(), &end);
    Require(end == body.c_str() + body.size(), "the C conversion reads the whole text");
    Require(whole == outcome.leadingNumber,
            "the number the check accepts is the number the range was tested with");
  }

  // What goes out is the checked value itself, in plain decimal.
  Require(std::trunc(outcome.leadingNumber) == outcome.leadingNumber,
          "a text that passes is a whole number");
  const std::string sent = kerrow::ui::CheckedNumberText(text);
  Require(IsPlainDecimal(sent), "what goes out is plain decimal text", "\"" + Escaped(sent) + "\"");
  Require(std::strtod(sent.c_str(), nullptr) == outcome.leadingNumber,
          "what goes out is the value that was checked", "\"" + Escaped(sent) + "\"");
  // (A fuzzed locale may spell its signs with digits, which plain decimal
  // text then reads otherwise.)
  Require(!stockFormat || kerrow::ui::CheckNumberText(sent, range.low, range.high, format).Passed(),
          "what goes out passes the check again");

  // The value in the field of a move line, the other fields at the window's
  // defaults.
  std::string fields[4] = {"100", "200", "1000", "100"};
  fields[field] = sent;
  const std::string line =
      kerrow::protocol::MoveCommand(axis, fields[0], fields[1], fields[2], fields[3], direction);
  CheckBytesOnBus(line);
  // Checked against its own box's range, the value is one the controller
  // takes.
  // (kRanges holds them in the fields' order, the preset's after them.)
  CheckSimulatedController(line, rangeChoice < 0xF0 && rangeChoice % std::size(kRanges) ==
                                                           static_cast<std::size_t>(field));
  return 0;
}
