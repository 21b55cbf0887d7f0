/*
 * Writes the guardian's messages as text lines and reads them back. The line writers add the line
 * feed; MessageReader::Feed takes it off again and hands the bare line to ReadLine, which reports
 * bad input as a Refused message. Feed keeps an unfinished line between calls, so one reader must
 * get one connection's bytes in order.
 */
#include "guardian/messages.h"

#include <optional>

#include "protocol/controller_model.h"

namespace kerrow::guardian {

namespace {

Message Refuse(std::string reason) {
  Message message;
  message.kind = Message::Kind::Refused;
  message.reason = std::move(reason);
  return message;
}

// A number as the panel writes it: decimal digits, no sign, no leading zero,
// no blank; within 0..highest.
std::optional<std::int16_t> SmallNumber(std::string_view text, int highest) {
  // Two digits at most keep the value under 100, so neither the sum nor the cast to 16 bits can
  // overflow.
  if (text.empty() || text.size() > 2) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > highest) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

// The words of a line split at single blanks; an empty word (two blanks, a
// blank at either end) is kept, so that it refuses the line.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the caller's line and hold only as long as its bytes do.
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = line.find(' ', start);
    if (blank == std::string_view::npos) {
      words.push_back(line.substr(start));
      return words;
    }
    words.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
}

}  // namespace

bool IsStopCommand(std::string_view command) { return command == protocol::kStopCommand; }

std::string SecondsText(std::chrono::milliseconds time) {
  const long long ms = time.count();
  std::string text = std::to_string(ms / 1000);
  const long long rest = ms % 1000;
  if (rest != 0) {
    // Adding 1000 keeps the leading zeros: 1050 ms leaves 50, "1050" becomes "050", then "05",
    // giving "1.05 s".
    std::string fraction = std::to_string(1000 + rest).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

std::string ArmLine(const Target& target) {
  return "arm " + std::to_string(target.board) + " " + std::to_string(target.pad) + " " +
         target.stop + "\n";
}

std::string BeatLine() { return "beat\n"; }

std::string DisarmLine() { return "disarm\n"; }

std::string AnswerLine() { return "ok\n"; }

Message ReadLine(std::string_view line) {
  if (line == "beat") return Message{Message::Kind::Beat, {}, {}};
  if (line == "disarm") return Message{Message::Kind::Disarm, {}, {}};
  const std::vector<std::string_view> words = Words(line);
  if (words.empty() || words[0] != "arm") return Refuse("not a message");
  if (words.size() != 4) return Refuse("an arm message without board, address and stop");
  const std::optional<std::int16_t> board = SmallNumber(words[1], kHighestBoard);
  if (!board) return Refuse("no board 0 to 5");
  const std::optional<std::int16_t> pad = SmallNumber(words[2], kHighestPad);
  if (!pad) return Refuse("no primary address 0 to 30");
  if (!IsStopCommand(words[3])) return Refuse("not the controller's stop command");
  Message message;
  message.kind = Message::Kind::Arm;
  // The stop command is copied because Feed clears the line these views point into.
  message.target = Target{*board, *pad, std::string(words[3])};
  return message;
}

std::vector<Message> MessageReader::Feed(std::string_view bytes) {
  std::vector<Message> messages;
  for (const char c : bytes) {
    if (c == '\n') {
      if (skipping_) {
        // Reported only at the line feed, so an overlong line still yields exactly one message.
        messages.push_back(Refuse("a line too long"));
        skipping_ = false;
      } else {
        messages.push_back(ReadLine(line_));
      }
      line_.clear();
      continue;
    }
    if (skipping_) continue;
    // The 1 counts the line feed: 31 bytes and their line feed still pass, a 32nd byte starts the
    // skipping.
    if (line_.size() + 1 >= kLongestLine) {
      // Never held whole: a panel gone wrong could send without end.
      line_.clear();
      skipping_ = true;
      continue;
    }
    line_.push_back(c);
  }
  // An unfinished line stays in line_: "be" now and "at\n" in the next call make one beat.
  return messages;
}

}  // namespace kerrow::guardian
