// The guardian's rule over the recording driver: armed, it opens the device
// at once and holds it; left by its panel (the connection's end, or silence
// past the limit) it stops that axis exactly once on the device it holds and
// takes the device offline; never armed, or fed only what it must refuse,
// it never makes a driver call; disarmed, it writes nothing.

#include "guardian/watch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/recording_driver.h"

namespace kerrow::guardian {
namespace {

using namespace std::chrono_literals;
using Next = Watch::Next;

const std::string kOpen0_7 = "ibdev(0,7,0,11,1,0x140A)";
const std::vector<std::string> kStopAt0_7 = {kOpen0_7, "ibwrt(32,\"E\\r\\n\")", "ibonl(32,0)"};

struct Fixture {
  test::RecordingDriver driver;
  std::ostringstream log;
  Watch watch{&driver, log};
  Clock::time_point t0 = Clock::now();

  Next Feed(const std::string& bytes, Clock::duration at = 0ms) {
    return watch.OnBytes(bytes, t0 + at);
  }
};

// How the panel leaves its guardian.
enum class Leaving { ConnectionEnds, FallsSilent };

Next Leave(Fixture& f, Leaving how, Clock::duration lastHeard = 0ms) {
  if (how == Leaving::ConnectionEnds) return f.watch.OnConnectionEnd();
  return f.watch.OnTime(f.t0 + lastHeard + kSilenceLimit);
}

class GuardianWatch : public ::testing::TestWithParam<Leaving> {};

TEST_P(GuardianWatch, ArmedAndLeftItStopsTheAxisOnceAndTakesTheDeviceOffline) {
  Fixture f;
  EXPECT_EQ(f.Feed("arm 0 7 E\n"), Next::Watch);
  // The device held from the arm: the stop needs nothing new when it is due.
  EXPECT_EQ(f.driver.calls(), std::vector<std::string>{kOpen0_7});
  EXPECT_EQ(f.driver.openHandleCount(), 1u);
  f.Feed("beat\nbeat\n");
  EXPECT_EQ(f.driver.calls().size(), 1u) << "no other driver call while all is well";
  EXPECT_EQ(Leave(f, GetParam()), Next::End);
  EXPECT_EQ(f.driver.calls(), kStopAt0_7);
  EXPECT_EQ(f.driver.openHandleCount(), 0u);
  EXPECT_NE(f.log.str().find("stop sent to board 0, address 7"), std::string::npos) << f.log.str();
}

TEST_P(GuardianWatch, UnarmedOrDisarmedItWritesNothing) {
  const bool ends = GetParam() == Leaving::ConnectionEnds;
  // Never armed: no driver call at all.
  for (const std::string& bytes : {std::string(), std::string("beat\nbeat\n")}) {
    Fixture f;
    f.Feed(bytes);
    EXPECT_FALSE(f.watch.Deadline()) << bytes;
    EXPECT_EQ(Leave(f, GetParam()), ends ? Next::End : Next::Watch) << bytes;
    EXPECT_TRUE(f.driver.calls().empty()) << bytes;
  }
  // Armed once, then disarmed: the device held, nothing written; the
  // panel's end takes it offline.
  for (const std::string& bytes :
       {std::string("arm 0 7 E\ndisarm\n"), std::string("arm 0 7 E\nbeat\ndisarm\nbeat\n")}) {
    Fixture f;
    f.Feed(bytes);
    EXPECT_FALSE(f.watch.Deadline()) << bytes;
    EXPECT_EQ(Leave(f, GetParam()), ends ? Next::End : Next::Watch) << bytes;
    const std::vector<std::string> expected =
        ends ? std::vector<std::string>{kOpen0_7, "ibonl(32,0)"}
             : std::vector<std::string>{kOpen0_7};
    EXPECT_EQ(f.driver.calls(), expected) << bytes;
    EXPECT_EQ(f.driver.openHandleCount(), ends ? 0u : 1u) << bytes;
  }
}

// Whatever a broken panel sends that is no message arms nothing; sent to an
// armed guardian it changes nothing: the stop goes where the arm said.
TEST_P(GuardianWatch, RefusedMessagesAreNeverActedOn) {
  const std::vector<std::string> broken = {
      "arm 0 31 E\n", "arm 6 7 E\n", "arm 0 7 X1L100R200F1000P9999999UG\n", "arm 0 7 e\n",
      "arm 0 7\n",    "disarm!\n",   std::string(100, '\xff') + "\n",       "arm 1 8 E disarm\n"};
  for (const std::string& bytes : broken) {
    Fixture unarmed;
    unarmed.Feed(bytes);
    EXPECT_FALSE(unarmed.watch.Armed()) << bytes;
    Leave(unarmed, GetParam());
    EXPECT_TRUE(unarmed.driver.calls().empty()) << bytes;

    Fixture armed;
    armed.Feed("arm 0 7 E\n");
    armed.Feed(bytes);
    ASSERT_TRUE(armed.watch.Armed()) << bytes;
    EXPECT_EQ(armed.watch.ArmedTarget()->board, 0) << bytes;
    EXPECT_EQ(armed.watch.ArmedTarget()->pad, 7) << bytes;
    EXPECT_EQ(Leave(armed, GetParam()), Next::End) << bytes;
    EXPECT_EQ(armed.driver.calls(), kStopAt0_7) << bytes;
  }
}

INSTANTIATE_TEST_SUITE_P(, GuardianWatch,
                         ::testing::Values(Leaving::ConnectionEnds, Leaving::FallsSilent),
                         [](const ::testing::TestParamInfo<Leaving>& info) {
                           return info.param == Leaving::ConnectionEnds ? "ConnectionEnds"
                                                                        : "FallsSilent";
                         });

TEST(GuardianWatchEnd, ALineCutOffByTheEndIsNotActedOn) {
  // An arm cut off: nothing armed, nothing sent.
  Fixture cutArm;
  cutArm.Feed("arm 0 7 E");
  EXPECT_EQ(cutArm.watch.OnConnectionEnd(), Next::End);
  EXPECT_TRUE(cutArm.driver.calls().empty());

  // A disarm cut off: still armed, so the panel's end stops the axis.
  Fixture cutDisarm;
  cutDisarm.Feed("arm 0 7 E\ndisarm");
  EXPECT_EQ(cutDisarm.watch.OnConnectionEnd(), Next::End);
  EXPECT_EQ(cutDisarm.driver.calls(), kStopAt0_7);
}

TEST(GuardianWatchSilence, BeatsKeepItQuietAndOnlyBeatsAndArmsCount) {
  Fixture f;
  f.driver.addBoard(2);
  f.Feed("arm 2 12 E\n", 0ms);
  ASSERT_TRUE(f.watch.Deadline());
  EXPECT_EQ(*f.watch.Deadline(), f.t0 + kSilenceLimit);
  // Beats every second for a minute: never silent for long enough.
  for (int s = 1; s <= 60; ++s) {
    f.Feed("beat\n", std::chrono::seconds(s));
    EXPECT_EQ(f.watch.OnTime(f.t0 + std::chrono::seconds(s) + kSilenceLimit - 1ms), Next::Watch);
  }
  EXPECT_EQ(f.driver.calls(), std::vector<std::string>{"ibdev(2,12,0,11,1,0x140A)"});
  // Refused lines are no sign of life.
  f.Feed("bogus\nbogus\n", 60s + 1000ms);
  EXPECT_EQ(f.watch.OnTime(f.t0 + 60s + kSilenceLimit), Next::End);
  EXPECT_EQ(f.driver.calls(), (std::vector<std::string>{"ibdev(2,12,0,11,1,0x140A)",
                                                        "ibwrt(32,\"E\\r\\n\")", "ibonl(32,0)"}));
}

TEST(GuardianWatchSilence, TheLimitIsOneDriverTimeOutAndAMargin) {
  // A healthy panel is silent for one driver call at most (its 1-second
  // time-out) and the spacing of its beats.
  EXPECT_GT(kSilenceLimit, 1000ms + kBeatSpacing);
  EXPECT_LE(kSilenceLimit, 2000ms);
}

TEST(GuardianWatchTarget, ANewArmReplacesTheOldAndDisarmThenArmWorks) {
  Fixture f;
  f.driver.addBoard(3);
  f.Feed("arm 0 7 E\narm 3 4 E\n");
  f.watch.OnConnectionEnd();
  // The device of the first arm offline, the new one held and stopped.
  EXPECT_EQ(f.driver.calls(),
            (std::vector<std::string>{kOpen0_7, "ibonl(32,0)", "ibdev(3,4,0,11,1,0x140A)",
                                      "ibwrt(33,\"E\\r\\n\")", "ibonl(33,0)"}));
  EXPECT_EQ(f.driver.openHandleCount(), 0u);

  // The same device again: held once, not opened anew.
  Fixture again;
  again.Feed("arm 0 7 E\ndisarm\narm 0 7 E\n");
  again.watch.OnConnectionEnd();
  EXPECT_EQ(again.driver.calls(), kStopAt0_7);
}

TEST(GuardianWatchFailures, AFailedWriteIsSentAgainAndTheDeviceStillGoesOffline) {
  using link::err::EABO;
  using link::sta::ERR;
  using link::sta::TIMO;
  const std::string stop = "ibwrt(32,\"E\\r\\n\")";
  {
    Fixture f;
    f.driver.failNext("ibwrt", ERR | TIMO, EABO);
    f.Feed("arm 0 7 E\n");
    f.watch.OnConnectionEnd();
    EXPECT_EQ(f.driver.calls(),
              (std::vector<std::string>{"ibdev(0,7,0,11,1,0x140A)", stop, stop, "ibonl(32,0)"}));
  }
  {
    Fixture f;
    f.driver.failEvery("ibwrt", ERR | TIMO, EABO);
    f.Feed("arm 0 7 E\n");
    f.watch.OnConnectionEnd();
    std::vector<std::string> expected{"ibdev(0,7,0,11,1,0x140A)"};
    for (int i = 0; i < kStopTries; ++i) expected.push_back(stop);
    expected.push_back("ibonl(32,0)");
    EXPECT_EQ(f.driver.calls(), expected);
    EXPECT_NE(f.log.str().find("could not be written"), std::string::npos) << f.log.str();
  }
  {
    // A board that is not there: the open at the arm, and again at the
    // stop, nothing written.
    Fixture f;
    f.driver.removeBoard(0);
    f.Feed("arm 0 7 E\n");
    EXPECT_EQ(f.driver.callCount("ibdev"), 1);
    f.watch.OnConnectionEnd();
    EXPECT_EQ(f.driver.callCount("ibdev"), 1 + kStopTries);
    EXPECT_EQ(f.driver.callCount("ibwrt"), 0);
    EXPECT_NE(f.log.str().find("could not be opened"), std::string::npos) << f.log.str();
  }
}

TEST(GuardianWatchFailures, WithoutADriverItOnlySaysWhatItCannotDo) {
  std::ostringstream log;
  Watch watch(nullptr, log);
  watch.OnBytes("arm 0 7 E\n", Clock::now());
  EXPECT_EQ(watch.OnConnectionEnd(), Next::End);
  EXPECT_NE(log.str().find("simulated controller is inside the panel"), std::string::npos)
      << log.str();
}

TEST(GuardianWatchFailures, RefusalsAreLoggedButNotWithoutEnd) {
  Fixture f;
  for (int i = 0; i < 1000; ++i) f.Feed("bogus\n");
  int lines = 0;
  for (const char c : f.log.str()) lines += c == '\n';
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, 10);
}

}  // namespace
}  // namespace kerrow::guardian
