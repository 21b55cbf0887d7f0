// The driver with its heartbeat to the guardian is the same driver to the
// connection: every call and what the driver says of itself goes through.

#include "link/heartbeat_driver.h"

#include <gtest/gtest.h>

#include "link/connection.h"
#include "support/fake_panel.h"
#include "support/recording_driver.h"
#include "support/recording_lock.h"

namespace kerrow::link {
namespace {

class CountingGuardian final : public GuardianLink {
 public:
  bool Arm(std::int16_t, std::int16_t, const std::string&) override { return true; }
  void Disarm() override {}
  void Beat() override { ++beats; }
  bool Guarded() const override { return true; }
  int beats = 0;
};

TEST(HeartbeatDriver, NamesTheBusOfTheDriverItBeatsFor) {
  // The controller lock is taken on the driver's bus: a wrapper that lost
  // the name would let two panels drive one controller.
  test::RecordingDriver driver;
  driver.busName = "sim:/run/user/1000/kerrow-sim/bus-default";
  CountingGuardian guardian;
  const HeartbeatDriver beating(driver, guardian);
  EXPECT_EQ(beating.BusName(), driver.busName);
  EXPECT_EQ(guardian.beats, 0) << "naming the bus is no driver call";
}

TEST(HeartbeatDriver, TheLockOfAnOpenIsTakenOnTheWrappedDriversBus) {
  test::RecordingDriver driver;
  driver.busName = "gpib";
  driver.addListener(0, 7);
  CountingGuardian guardian;
  HeartbeatDriver beating(driver, guardian);
  test::FakeSleeper sleeper;
  test::RecordingLock lock(&driver);
  Connection link(beating, sleeper, lock);
  ASSERT_EQ(link.OpenDevice(0, 7), OpenOutcome::Opened);
  EXPECT_EQ(driver.calls().front(), "lock.take(gpib,0,7) = held");
  EXPECT_GT(guardian.beats, 0);
}

}  // namespace
}  // namespace kerrow::link
