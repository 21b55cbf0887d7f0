// What the panel sends its guardian, read as the guardian reads it: a byte
// stream cut into lines, each a message or refused.
//
// The messages must not depend on how the bytes came (all at once, or in
// pieces of any size); each complete line must give exactly what a plain
// reading gives: "beat", "disarm", or "arm <board> <pad> E" with the
// numbers as the panel writes them and within range, all else refused (and
// a line too long to be the panel's refused unread); a line begun and not
// ended is the reader's partial line; an arm message's target written
// again by the panel reads back as the same target.
//
// Input: byte 0 the size of the pieces the stream comes in (0: at once),
// then the stream.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "guardian/messages.h"

namespace {

using kerrow::fuzz::Require;
namespace guardian = kerrow::guardian;
using Kind = guardian::Message::Kind;

// A number as the panel writes it, 0..highest.
bool PanelNumber(std::string_view text, int highest, int& value) {
  for (value = 0; value <= highest; ++value) {
    if (text == std::to_string(value)) return true;
  }
  return false;
}

guardian::Message Expected(std::string_view line) {
  guardian::Message m;
  if (line.size() + 1 >= guardian::kLongestLine) return m;  // refused unread
  if (line == "beat") {
    m.kind = Kind::Beat;
  } else if (line == "disarm") {
    m.kind = Kind::Disarm;
  } else if (line.substr(0, 4) == "arm " && line.size() >= 2 &&
             line.substr(line.size() - 2) == " E") {
    const std::string_view numbers = line.substr(4, line.size() - 6);
    const std::size_t blank = numbers.find(' ');
    int board = 0;
    int pad = 0;
    if (blank != std::string_view::npos &&
        PanelNumber(numbers.substr(0, blank), guardian::kHighestBoard, board) &&
        PanelNumber(numbers.substr(blank + 1), guardian::kHighestPad, pad)) {
      m.kind = Kind::Arm;
      m.target =
          guardian::Target{static_cast<std::int16_t>(board), static_cast<std::int16_t>(pad), "E"};
    }
  }
  return m;
}

bool Same(const guardian::Message& a, const guardian::Message& b) {
  return a.kind == b.kind && (a.kind != Kind::Arm || a.target == b.target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kerrow::fuzz::CurrentInput input(data, size);
  if (size == 0) return 0;
  const std::size_t piece = data[0] == 0 ? size : data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  guardian::MessageReader whole;
  const std::vector<guardian::Message> atOnce = whole.Feed(stream);
  guardian::MessageReader pieces;
  std::vector<guardian::Message> inPieces;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    for (auto& m : pieces.Feed(stream.substr(at, piece))) inPieces.push_back(std::move(m));
  }
  Require(atOnce.size() == inPieces.size(), "as many messages whichever way the bytes come");

  std::size_t start = 0;
  std::size_t index = 0;
  for (std::size_t end = stream.find('\n'); end != std::string_view::npos;
       start = end + 1, end = stream.find('\n', start), ++index) {
    Require(index < atOnce.size(), "one message for every line");
    const guardian::Message expected = Expected(stream.substr(start, end - start));
    Require(Same(atOnce[index], expected), "a line reads as the panel's message or is refused",
            kerrow::fuzz::Escaped(std::string(stream.substr(start, end - start))));
    Require(Same(inPieces[index], expected), "a line in pieces reads as the line at once");
    if (expected.kind == Kind::Arm) {
      const std::string again = guardian::ArmLine(expected.target);
      const guardian::Message back = guardian::ReadLine(again.substr(0, again.size() - 1));
      Require(Same(back, expected), "an arm message written again reads back the same");
    }
  }
  Require(index == atOnce.size(), "no message without its line feed");
  Require(whole.HasPartialLine() == (start < stream.size()),
          "the bytes after the last line feed are a partial line");
  Require(pieces.HasPartialLine() == whole.HasPartialLine(), "the same partial line in pieces");
  return 0;
}
