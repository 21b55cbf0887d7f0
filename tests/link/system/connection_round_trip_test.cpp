// The controller connection over the system driver and the fake
// libgpib.so.0: what the panel does at start, in a query and at the end of
// a motion, down to the library's calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "link/connection.h"
#include "link/controller_lock.h"
#include "link/gpib_driver.h"
#include "link/sleeper.h"
#include "link/system/system_driver.h"
#include "link/wait_events.h"
#include "loaded_fake.h"

namespace kerrow::link {
namespace {

class NoSleep : public Sleeper {
 public:
  void sleepMs(int milliseconds) override { sleeps.push_back(milliseconds); }
  std::vector<int> sleeps;
};

class Window : public WaitEvents {
 public:
  void ProcessPendingEvents() override {
    if (++passes == 3) fake->SetSrq(true);
  }
  bool StopRequested() const override { return false; }

  const testing::FakeLibrary* fake = nullptr;
  int passes = 0;
};

class ConnectionRoundTrip : public testing::LoadedFake {
 protected:
  void SetUp() override {
    LoadedFake::SetUp();
    if (HasFatalFailure()) return;
    // The fake is a library of the machine's boards, whose lock is the
    // machine's: tests run side by side (or a panel on this machine) would
    // take board 0, address 7 from each other. The lock has tests of its
    // own.
    connection_ = std::make_unique<Connection>(*driver_, sleeper_, noLock_);
  }

  NoSleep sleeper_;
  link::NoControllerLock noLock_;
  std::unique_ptr<Connection> connection_;
};

TEST_F(ConnectionRoundTrip, StartOpensTheControllerAtSeven) {
  EXPECT_EQ(connection_->OpenDevice(0, -1), OpenOutcome::Refused);
  EXPECT_EQ(connection_->hDevice(), 0);

  EXPECT_EQ(connection_->OpenDevice(0, 7), OpenOutcome::Opened);
  EXPECT_EQ(connection_->hDevice(), 16);
  EXPECT_TRUE(sleeper_.sleeps.empty());
  // The refused address never reached the library.
  EXPECT_EQ(fake_.Log(),
            "ibconfig(0,7,0)\n"
            "ibconfig(0,7,0)\n"
            "ibdev(0,7,0,11,1,0x140a)\n"
            "ibln(0,7,0)\n");
}

TEST_F(ConnectionRoundTrip, WritesAndReadsThroughTheLibrary) {
  connection_->OpenDevice(0, 7);
  ASSERT_EQ(connection_->hDevice(), 16);
  fake_.ClearLog();

  EXPECT_TRUE(connection_->SendCommand("?X1"));
  std::string reply = "before";
  EXPECT_TRUE(connection_->ReceiveString(reply));
  EXPECT_EQ(reply, "1234\r\n" + std::string(250, ' '));

  fake_.SetReply(std::string("\x05\x80\x00\x00", 4));
  std::int16_t words[3] = {0, 0, 0x1111};
  EXPECT_TRUE(connection_->SendCommand("%X1"));
  EXPECT_TRUE(connection_->ReceiveWords(words, 4));
  EXPECT_EQ(words[0], static_cast<std::int16_t>(0x8005));
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[2], 0x1111);

  connection_->CloseDevice();
  EXPECT_EQ(connection_->hDevice(), 0);
  EXPECT_EQ(fake_.Written(), "?X1\r\n%X1\r\n");
  EXPECT_EQ(fake_.Log(),
            "ibwrt(16,\"?X1\\r\\n\",5)\n"
            "ibrd(16,256)\n"
            "ibwrt(16,\"%X1\\r\\n\",5)\n"
            "ibrd(16,4)\n"
            "ibonl(16,0)\n");
}

TEST_F(ConnectionRoundTrip, EmptyAddressOrMissingBoardLeavesNoDevice) {
  EXPECT_EQ(connection_->OpenDevice(0, 5), OpenOutcome::NoListener);
  EXPECT_EQ(connection_->hDevice(), 0);
  EXPECT_EQ(sleeper_.sleeps, std::vector<int>(10, 20));
  EXPECT_EQ(connection_->OpenDevice(2, 7), OpenOutcome::Refused);
  EXPECT_EQ(connection_->hDevice(), 0);
}

TEST_F(ConnectionRoundTrip, EndOfMotionIsTheControllersRequest) {
  connection_->OpenDevice(0, 7);
  ASSERT_EQ(connection_->hDevice(), 16);
  fake_.ClearLog();
  Window window;
  window.fake = &fake_;
  connection_->WaitMoveEnd(0, window);
  EXPECT_EQ(window.passes, 3);
  EXPECT_EQ(fake_.Log(),
            "ibwait(0,0x0)\n"
            "ibwait(0,0x0)\n"
            "ibwait(0,0x0)\n"
            "ibrsp(16)\n");
}

}  // namespace
}  // namespace kerrow::link
