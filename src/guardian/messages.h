#pragma once
// What the panel tells its guardian, one text line a message:
//
//   "arm <board> <pad> <stop>\n"   an axis may move on the controller at
//                                  that board and primary address; <stop>
//                                  is the command that stops it
//   "beat\n"                       the panel is alive (only looked at while
//                                  armed; sent while unarmed too, to hear
//                                  the guardian's answer)
//   "disarm\n"                     nothing moves any more
//
// The guardian answers every line it has read, whatever it said, with
// "ok\n", before it acts on it: that is how the panel knows that its
// guardian is there and not frozen. A message that does not read exactly so
// (a number out of range or written another way, a command the panel never
// sends as its stop, a line that is cut off or too long) is refused and
// changes nothing; the next line is read afresh. Free of any toolkit: the
// panel writes these lines and the guardian reads them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kerrow::guardian {

// The controller the guardian is to stop when the panel can no longer.
struct Target {
  std::int16_t board = 0;
  std::int16_t pad = 0;
  std::string stop;

  bool operator==(const Target& other) const {
    return board == other.board && pad == other.pad && stop == other.stop;
  }
};

// The boards the panel offers, the primary addresses a device can have, and
// the stop commands the panel sends (the controller's, kStopCommand).
inline constexpr int kHighestBoard = 5;
inline constexpr int kHighestPad = 30;
bool IsStopCommand(std::string_view command);

// The longest line the panel ever writes ("arm 5 30 E\n" has 11 bytes), with
// room to spare; anything longer is refused unread.
inline constexpr std::size_t kLongestLine = 32;

// A healthy panel beats at least this often while armed: before every driver
// call, in every pass of the end-of-motion wait, and on a timer of its event
// loop. The longest silence of a panel that is not frozen is then one driver
// call, at most its 1-second time-out, plus the spacing of the beats.
inline constexpr std::chrono::milliseconds kBeatSpacing{100};
// Armed and silent for longer than this: the panel is frozen. One driver
// time-out (1 s) and the beat spacing, with 0.4 s to spare for a busy
// machine's scheduler.
inline constexpr std::chrono::milliseconds kSilenceLimit{1500};
// A time as the guardian's messages write it, in seconds: 1500 ms is
// "1.5 s", 2000 ms "2 s". Every message that names the silence limit writes
// it so, from kSilenceLimit.
std::string SecondsText(std::chrono::milliseconds time);

// The panel hears an answer to each of its lines within this, or takes its
// guardian for lost (frozen, or stuck) and puts a new one in its place. With
// a line at least every kBeatSpacing the panel notices a frozen guardian
// within the two, 0.35 s, and its next look (the beats' timer, or the next
// driver call).
inline constexpr std::chrono::milliseconds kAnswerLimit{250};

std::string ArmLine(const Target& target);
std::string BeatLine();
std::string DisarmLine();
std::string AnswerLine();

struct Message {
  enum class Kind { Arm, Beat, Disarm, Refused };
  Kind kind = Kind::Refused;
  Target target;       // for Arm
  std::string reason;  // for Refused: what was wrong, for the guardian's log
};

// Cuts the byte stream from the panel into messages. Bytes may come in any
// pieces; a message counts once its line feed has come.
class MessageReader {
 public:
  // The messages completed by `bytes`, in order.
  std::vector<Message> Feed(std::string_view bytes);
  // Bytes of a line begun and not ended: what the connection's end cut off.
  bool HasPartialLine() const { return !line_.empty() || skipping_; }

 private:
  std::string line_;
  // Inside a line that grew too long: its rest is dropped up to its end.
  bool skipping_ = false;
};

// One whole line, without its line feed.
Message ReadLine(std::string_view line);

}  // namespace kerrow::guardian
