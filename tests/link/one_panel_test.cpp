// One panel per controller, as the connection keeps it: the lock of the
// board and address is taken before any driver call and let go of after
// the device went offline, on close and on every failed open; a controller
// another panel holds gets no call at all.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "link/connection.h"
#include "support/fake_panel.h"
#include "support/recording_driver.h"
#include "support/recording_lock.h"

namespace kerrow::link {
namespace {

using test::FakeSleeper;
using test::RecordingDriver;
using test::RecordingLock;
using Lines = std::vector<std::string>;

const char* const kBus = "gpib";
// The connection's key carries the driver's bus name, so this key matches it only because the
// fixture sets busName to the same kBus.
const ControllerKey kAt07{kBus, 0, 7};

class OnePanel : public ::testing::Test {
 protected:
  OnePanel() { driver.busName = kBus; }

  // The lock gets the driver so that its lines land in the same record as the driver calls, which
  // lets the tests compare their order. link works on the other three members, so it is declared
  // last and destroyed first.
  RecordingDriver driver;
  FakeSleeper sleeper{&driver};
  RecordingLock lock{&driver};
  Connection link{driver, sleeper, lock};
};

TEST_F(OnePanel, ControllerHeldElsewhereGetsNoCallAtAll) {
  // A device listens at this address, so the refusal can come only from the lock.
  driver.addListener(0, 7);
  lock.holdElsewhere(kAt07);

  EXPECT_EQ(link.OpenDevice(0, 7), OpenOutcome::InUse);

  EXPECT_EQ(driver.calls(), (Lines{"lock.take(gpib,0,7) = in use"}));
  EXPECT_EQ(link.hDevice(), 0);
  EXPECT_FALSE(lock.held());
  // Nothing the panel sends reaches it either.
  driver.clearCalls();
  std::string reply = "kept";
  std::int16_t words[3] = {1, 2, 3};
  EXPECT_FALSE(link.SendCommand("X1"));
  EXPECT_FALSE(link.ReceiveString(reply));
  EXPECT_FALSE(link.ReceiveWords(words, 4));
  link.ClearSrq();
  EXPECT_EQ(driver.calls(), Lines{});
}

TEST_F(OnePanel, RefusalAfterAnOpenDeviceTakesThatOneOfflineOnly) {
  driver.addListener(0, 6);
  driver.addListener(0, 7);
  ASSERT_EQ(link.OpenDevice(0, 6), OpenOutcome::Opened);
  lock.holdElsewhere(kAt07);
  driver.clearCalls();

  EXPECT_EQ(link.OpenDevice(0, 7), OpenOutcome::InUse);

  // The switch is not undone: device 6 goes offline under handle 32, its lock is released, and
  // only then is address 7 tried. The refusal leaves the panel with no device.
  EXPECT_EQ(driver.calls(),
            (Lines{"ibonl(32,0)", "lock.release(gpib,0,6)", "lock.take(gpib,0,7) = in use"}));
  EXPECT_EQ(driver.openHandleCount(), 0u);
}

TEST_F(OnePanel, LetGoElsewhereTheNextOpenOpens) {
  driver.addListener(0, 7);
  lock.holdElsewhere(kAt07);
  ASSERT_EQ(link.OpenDevice(0, 7), OpenOutcome::InUse);
  lock.freeElsewhere(kAt07);
  driver.clearCalls();

  EXPECT_EQ(link.OpenDevice(0, 7), OpenOutcome::Opened);

  EXPECT_EQ(driver.calls(), (Lines{"lock.take(gpib,0,7) = held", "ibconfig(0,7,0)",
                                   "ibdev(0,7,0,11,1,0x140A)", "ibln(0,7,0)"}));
  ASSERT_TRUE(lock.held());
  EXPECT_EQ(lock.held()->address, 7);
  EXPECT_TRUE(link.SendCommand("X1"));
}

TEST_F(OnePanel, CloseTakesTheDeviceOfflineThenLetsGo) {
  driver.addListener(0, 7);
  ASSERT_EQ(link.OpenDevice(0, 7), OpenOutcome::Opened);
  driver.clearCalls();

  link.CloseDevice();
  link.CloseDevice();

  // Two closes give one offline call and one release, as the second finds nothing open. Offline
  // must come first, or another panel could take the controller while this one still has it open.
  EXPECT_EQ(driver.calls(), (Lines{"ibonl(32,0)", "lock.release(gpib,0,7)"}));
  EXPECT_FALSE(lock.held());
}

TEST_F(OnePanel, TheKeyIsTheDriversBusWithTheBoardAndAddressAsGiven) {
  driver.busName = "sim:/run/user/1000/kerrow-sim/bus-default";
  // A board that was not added refuses the open, as the MissingBoard case shows with board 4.
  driver.addBoard(3);
  driver.addListener(3, 12);
  ASSERT_EQ(link.OpenDevice(3, 12), OpenOutcome::Opened);
  ASSERT_TRUE(lock.held());
  EXPECT_EQ(lock.held()->bus, driver.busName);
  EXPECT_EQ(lock.held()->board, 3);
  EXPECT_EQ(lock.held()->address, 12);
}

// Every way an open fails lets go of the lock it took, after the driver's
// last call of that open.
struct FailingOpen {
  const char* name;
  // May be null; the driver then stays without a listener.
  std::function<void(RecordingDriver&)> arrange;
  std::int16_t board;
  std::int16_t address;
  OpenOutcome outcome;
  std::string lastCall;
};

void PrintTo(const FailingOpen& c, std::ostream* os) { *os << c.name; }

class FailedOpen : public ::testing::TestWithParam<FailingOpen> {};

TEST_P(FailedOpen, LetsGoOfTheLock) {
  const FailingOpen& c = GetParam();
  RecordingDriver driver;
  driver.busName = kBus;
  FakeSleeper sleeper;
  RecordingLock lock(&driver);
  Connection link(driver, sleeper, lock);
  if (c.arrange) c.arrange(driver);

  EXPECT_EQ(link.OpenDevice(c.board, c.address), c.outcome);

  const Lines calls = driver.calls();
  // The record needs at least the take, one driver call and the release; with fewer, the index
  // size() - 2 below would miss the driver call or wrap round.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().rfind("lock.take(", 0), 0u) << "the lock comes before any driver call";
  EXPECT_EQ(calls[calls.size() - 2], c.lastCall);
  EXPECT_EQ(calls.back(),
            "lock.release(gpib," + std::to_string(c.board) + "," + std::to_string(c.address) + ")");
  EXPECT_FALSE(lock.held());
  // An empty held() would not reveal a second release; equal counts do.
  EXPECT_EQ(lock.takes, lock.releases);
}

// Where ibdev itself fails, at address -1 or on board 4, there is no handle to close and ibdev is
// the last call. Where the probe fails, handle 32 is already open, so ibonl(32,0) must come before
// the release.
INSTANTIATE_TEST_SUITE_P(
    Connection, FailedOpen,
    ::testing::Values(
        FailingOpen{"AddressMinus1", nullptr, 0, -1, OpenOutcome::Refused,
                    "ibdev(0,-1,0,11,1,0x140A)"},
        // Refused before the driver's open: 31 is no device address.
        FailingOpen{"Address31", nullptr, 0, 31, OpenOutcome::Refused, "ibconfig(0,7,0)"},
        FailingOpen{"MissingBoard", nullptr, 4, 7, OpenOutcome::Refused,
                    "ibdev(4,7,0,11,1,0x140A)"},
        FailingOpen{"NoListener", nullptr, 0, 7, OpenOutcome::NoListener, "ibonl(32,0)"},
        FailingOpen{"ProbeInError",
                    [](RecordingDriver& d) {
                      // With a listener present, only the forced ibln error can fail this open; it
                      // ends as NoListener, just like an empty address.
                      d.addListener(0, 7);
                      d.failEvery("ibln", sta::ERR, err::ENOL);
                    },
                    0, 7, OpenOutcome::NoListener, "ibonl(32,0)"}),
    [](const ::testing::TestParamInfo<FailingOpen>& i) { return std::string(i.param.name); });

// With the lock free the bus sees exactly what it saw before there was one.
TEST(OnePanelBus, AFreeLockChangesNoDriverCall) {
  // Both runs replay this one sequence, so their driver records can be compared line by line.
  const auto session = [](Connection& link) {
    link.OpenDevice(0, -1);
    link.OpenDevice(0, 7);
    link.SendCommand("X1");
    link.OpenDevice(0, 8);
    link.CloseDevice();
  };
  const auto arrange = [](RecordingDriver& d) {
    d.busName = kBus;
    d.addListener(0, 7);
  };
  RecordingDriver plain;
  arrange(plain);
  FakeSleeper plainSleeper;
  NoControllerLock none;
  Connection withoutLock(plain, plainSleeper, none);
  session(withoutLock);

  RecordingDriver locked;
  arrange(locked);
  FakeSleeper lockedSleeper;
  RecordingLock lock;  // writes nothing into the record
  Connection withLock(locked, lockedSleeper, lock);
  session(withLock);

  EXPECT_EQ(locked.calls(), plain.calls());
  // Three opens make three takes. Address -1 fails and releases, address 7 is released when 8 is
  // opened, and 8 has no listener and releases too. The final close finds nothing open and adds no
  // release.
  EXPECT_EQ(lock.takes, 3);
  EXPECT_EQ(lock.releases, 3);
}

}  // namespace
}  // namespace kerrow::link
