// The guardian's messages as the panel writes them and as the guardian reads
// them: exactly these lines and nothing else, however the bytes are cut.

#include "guardian/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kerrow::guardian {
namespace {

using Kind = Message::Kind;

TEST(GuardianProtocol, ThePanelsLinesReadBackAsWritten) {
  for (const Target& target : {Target{0, 7, "E"}, Target{5, 30, "E"}, Target{0, 0, "E"}}) {
    const std::string line = ArmLine(target);
    ASSERT_EQ(line.back(), '\n');
    const Message read = ReadLine(line.substr(0, line.size() - 1));
    EXPECT_EQ(read.kind, Kind::Arm) << line;
    EXPECT_EQ(read.target, target) << line;
  }
  EXPECT_EQ(ReadLine("beat").kind, Kind::Beat);
  EXPECT_EQ(ReadLine("disarm").kind, Kind::Disarm);
  EXPECT_EQ(BeatLine(), "beat\n");
  EXPECT_EQ(DisarmLine(), "disarm\n");
  EXPECT_LE(ArmLine(Target{5, 30, "E"}).size(), kLongestLine);
}

// Lines a broken panel (or anyone else) might send: none of them arms,
// beats or disarms.
TEST(GuardianProtocol, RefusesEveryOtherLine) {
  const std::vector<std::string> refused = {
      "",                                   // empty
      "arm",                                // nothing after it
      "arm 0 7",                            // no stop command
      "arm 0 7 E extra",                    // one word too many
      "arm 6 7 E",                          // a board the panel does not offer
      "arm 0 31 E",                         // no primary address
      "arm 0 99 E",                         //
      "arm -1 7 E",                         // a sign
      "arm +0 7 E",                         //
      "arm 00 7 E",                         // a leading zero
      "arm 0 07 E",                         //
      "arm 0x0 7 E",                        // another notation
      "arm 0 7 e",                          // not the controller's stop
      "arm 0 7 X1L100R200F1000P9999999UG",  // a move, not a stop
      "arm 0 7 E\r",                        // a carriage return left in it
      "arm 0  7 E",                         // two blanks
      " arm 0 7 E",                         // a blank before
      "arm 0 7 E ",                         // a blank after
      "arm\t0\t7\tE",                       // tabs
      "ARM 0 7 E",                          // another case
      "Beat",                               //
      "beat ",                              //
      "disarm now",                         //
      std::string("beat\0", 5),
      std::string("arm 0 7\0E", 9),
  };
  for (const std::string& line : refused) {
    const Message read = ReadLine(line);
    EXPECT_EQ(read.kind, Kind::Refused) << '"' << line << '"';
    EXPECT_FALSE(read.reason.empty()) << '"' << line << '"';
  }
}

std::vector<Kind> KindsOf(const std::vector<Message>& messages) {
  std::vector<Kind> kinds;
  for (const Message& message : messages) kinds.push_back(message.kind);
  return kinds;
}

TEST(GuardianProtocol, MessagesCountOnceTheirLineEnds) {
  MessageReader reader;
  const std::string bytes = "arm 0 7 E\nbeat\ndisarm\n";
  std::vector<Kind> kinds;
  // One byte at a time: nothing counts before its line feed.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::vector<Message> got = reader.Feed(bytes.substr(i, 1));
    if (bytes[i] != '\n') {
      EXPECT_TRUE(got.empty()) << "at byte " << i;
      EXPECT_TRUE(reader.HasPartialLine());
    }
    for (const Message& message : got) kinds.push_back(message.kind);
  }
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Arm, Kind::Beat, Kind::Disarm}));
  EXPECT_FALSE(reader.HasPartialLine());

  // All at once, the same.
  MessageReader whole;
  EXPECT_EQ(KindsOf(whole.Feed(bytes)), (std::vector<Kind>{Kind::Arm, Kind::Beat, Kind::Disarm}));
}

TEST(GuardianProtocol, ALineTooLongIsRefusedWholeAndTheNextReadAfresh) {
  MessageReader reader;
  // An arm message hidden at the end of an endless line is not read.
  const std::string endless(10000, 'x');
  EXPECT_TRUE(reader.Feed(endless).empty());
  EXPECT_TRUE(reader.Feed("arm 0 7 E").empty());
  const std::vector<Message> got = reader.Feed("\narm 1 8 E\n");
  ASSERT_EQ(KindsOf(got), (std::vector<Kind>{Kind::Refused, Kind::Arm}));
  EXPECT_EQ(got[1].target, (Target{1, 8, "E"}));
  // Just too long: kLongestLine bytes before the line feed.
  EXPECT_EQ(KindsOf(reader.Feed(std::string(kLongestLine, 'a') + "\n")),
            std::vector<Kind>{Kind::Refused});
}

TEST(GuardianProtocol, OnlyTheControllersStopIsAStop) {
  EXPECT_TRUE(IsStopCommand("E"));
  for (const char* other : {"", "e", "E\r\n", "EE", "X1E", "@E", "E "}) {
    EXPECT_FALSE(IsStopCommand(other)) << other;
  }
}

}  // namespace
}  // namespace kerrow::guardian
