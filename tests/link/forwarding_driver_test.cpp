// The panel's wrappers of the driver (the heartbeat to the guardian, the
// count of calls) are the same driver to the connection: every call and
// what the driver says of itself goes through.

#include <functional>

#include "link/call_counting_driver.h"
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

// Every call of the interface, made once on a wrapper.
void EveryCall(GpibDriver& d) {
  std::int16_t handle = 0;
  std::int16_t listener = 0;
  std::uint8_t byte = 0;
  std::uint8_t bytes[4] = {};
  d.ibconfig(0, IbcAUTOPOLL, 0);
  d.ibdev(0, 7, NO_SAD, T1s, 1, 0, handle);
  d.ibln(0, 7, NO_SAD, listener);
  d.ibwrt(32, bytes, 1);
  d.ibrd(32, bytes, 4);
  d.ibrsp(32, byte);
  d.ibwait(0, 0);
  d.ibonl(32, 0);
}

// A wrapper over a driver, and how many calls it has seen.
using Use = std::function<void(GpibDriver& wrapper, const std::function<int()>& seen)>;
struct Wrapped {
  const char* name;
  std::function<void(GpibDriver& driver, const Use& use)> with;
};

class Wrappers : public ::testing::TestWithParam<Wrapped> {};

TEST_P(Wrappers, TellWhatTheDriverTellsOfItselfAndSeeEveryCall) {
  // An open that failed must say why through every wrapper, and the
  // simulator must be named as such: a wrapper that lost either showed a
  // bare "GPIB接続エラー", or a real driver's title on the simulator.
  test::RecordingDriver driver;
  driver.busName = "gpib";
  driver.openFailure = OpenFailure::kDeviceFileDenied;
  driver.simulator = true;
  driver.removeBoard(0);
  GetParam().with(driver, [&](GpibDriver& wrapper, const std::function<int()>& seen) {
    EXPECT_EQ(wrapper.BusName(), "gpib");
    EXPECT_TRUE(wrapper.IsSimulator());
    EXPECT_EQ(seen(), 0) << "telling of itself is no driver call";
    driver.clearCalls();
    EveryCall(wrapper);  // its open of board 0 is refused
    EXPECT_EQ(wrapper.WhyOpenFailed(), OpenFailure::kDeviceFileDenied);
    EXPECT_EQ(seen(), 8);
    EXPECT_EQ(driver.calls().size(), 8u);
  });
}

INSTANTIATE_TEST_SUITE_P(Link, Wrappers,
                         ::testing::Values(Wrapped{"Heartbeat",
                                                   [](GpibDriver& driver, const Use& use) {
                                                     CountingGuardian guardian;
                                                     HeartbeatDriver beating(driver, guardian);
                                                     use(beating, [&] { return guardian.beats; });
                                                   }},
                                           Wrapped{"CallCounting",
                                                   [](GpibDriver& driver, const Use& use) {
                                                     CallCountingDriver counting(driver);
                                                     use(counting, [&] {
                                                       return static_cast<int>(counting.calls());
                                                     });
                                                   }}),
                         [](const ::testing::TestParamInfo<Wrapped>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kerrow::link
