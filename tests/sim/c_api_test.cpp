// The simulator as a C driver library (libgpib.so.0 on Linux, ni4882.dll on
// Windows), called the way an NI-488.2 program calls the system's library.
// Real clock: only calls that wait for nothing, or for a few microseconds.

#include "sim/driver/gpib_c_api.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "support/private_sim_bus.h"

namespace {

// The library's own status type: int in libgpib.so.0, unsigned long in
// ni4882.dll. The expected values below have it too.
using Status = kerrow_sim_status;

constexpr Status kNone = 0;
constexpr Status ERR = 0x8000;
constexpr Status TIMO = 0x4000;
constexpr Status END = 0x2000;
constexpr Status SRQI = 0x1000;
constexpr Status EDVR = 0;
constexpr Status EARG = 4;
// A descriptor that is not open: linux-gpib says EARG, NI EHDL.
#ifdef _WIN32
constexpr Status kBadDescriptor = 23;  // EHDL
#else
constexpr Status kBadDescriptor = EARG;
#endif

// The process-wide results of the last call of any thread: globals in
// libgpib.so.0, functions in ni4882.dll.
#ifdef _WIN32
Status ProcessIbsta() { return Ibsta(); }
Status ProcessIberr() { return Iberr(); }
Status ProcessIbcnt() { return Ibcnt(); }
#else
Status ProcessIbsta() { return ibsta; }
Status ProcessIberr() { return iberr; }
Status ProcessIbcnt() { return ibcnt; }
#endif

int Open() {
  ibconfig(0, 7, 0);
  return ibdev(0, 7, 0, 11, 1, 0x140A);
}

Status Send(int ud, const std::string& line) {
  const std::string bytes = line + "\r\n";
  return ibwrt(ud, bytes.data(), static_cast<kerrow_sim_count>(bytes.size()));
}

TEST(CApi, OpensTheControllerAtBoard0Address7) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  EXPECT_EQ(ThreadIbsta() & ERR, kNone);
  short listener = 0;
  const Status s = ibln(0, 7, 0, &listener);
  EXPECT_EQ(s & ERR, kNone);
  EXPECT_EQ(s, ThreadIbsta());
  EXPECT_EQ(s, ProcessIbsta());
  EXPECT_NE(listener, 0);
  ibln(0, 8, 0, &listener);
  EXPECT_EQ(listener, 0);
  EXPECT_EQ(ibonl(ud, 0) & ERR, kNone);
}

TEST(CApi, StatusAndPositionReplies) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  EXPECT_EQ(Send(ud, "%X1") & ERR, kNone);
  EXPECT_EQ(ThreadIbcnt(), Status{5});
  EXPECT_EQ(ProcessIbcnt(), Status{5});
#ifndef _WIN32
  EXPECT_EQ(ThreadIbcntl(), 5L);
#endif
  unsigned char status[6];
  std::memset(status, 0xEE, sizeof status);
  const Status s = ibrd(ud, status, 4);
  EXPECT_EQ(s & ERR, kNone);
  EXPECT_NE(s & END, kNone);
  EXPECT_EQ(ProcessIbcnt(), Status{4});
#ifndef _WIN32
  EXPECT_EQ(ibcntl, 4L);
#endif
  const unsigned char expected[6] = {0x00, 0x80, 0x00, 0x00, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(status, expected, 6), 0);

  EXPECT_EQ(Send(ud, "?X1") & ERR, kNone);
  char text[256];
  std::memset(text, ' ', sizeof text);
  EXPECT_EQ(ibrd(ud, text, 256) & ERR, kNone);
  EXPECT_EQ(std::string(text, 4), "0\r\n ");
  EXPECT_EQ(ThreadIbcnt(), Status{3});
  ibonl(ud, 0);
}

TEST(CApi, AStepMoveEndsWithAServiceRequest) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  // One pulse at 240000 pps: over within microseconds of real time.
  EXPECT_EQ(Send(ud, "X1L9999R0F240000P1UG") & ERR, kNone);
  const Status s = ibwait(0, static_cast<int>(SRQI | TIMO));
  EXPECT_NE(s & SRQI, kNone);
  EXPECT_EQ(s & TIMO, kNone);
  char byte = 0;
  EXPECT_EQ(ibrsp(ud, &byte) & ERR, kNone);
  EXPECT_EQ(byte, 0x40);
  EXPECT_EQ(ibrsp(ud, &byte) & ERR, kNone);
  EXPECT_EQ(byte, 0x00);
  EXPECT_EQ(ibwait(0, 0) & SRQI, kNone);
  ibonl(ud, 0);
}

struct Refused {
  int board, pad;
  Status error;
};

class RefusedOpens : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedOpens, ReturnMinusOne) {
  const auto& c = GetParam();
  EXPECT_EQ(ibdev(c.board, c.pad, 0, 11, 1, 0x140A), -1);
  EXPECT_NE(ThreadIbsta() & ERR, kNone);
  EXPECT_NE(ProcessIbsta() & ERR, kNone);
  EXPECT_EQ(ThreadIberr(), c.error);
  EXPECT_EQ(ProcessIberr(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedOpens,
                         ::testing::Values(Refused{1, 7, EDVR}, Refused{0, -1, EARG},
                                           Refused{0, 31, EARG}, Refused{70000, 7, EDVR},
                                           Refused{0, 70000, EARG}));

TEST(CApi, ArgumentsBeyond16BitsAreRefusedNotCutDown) {
  // 65552 would be 16 in 16 bits.
  EXPECT_NE(ibonl(65552, 0) & ERR, kNone);
  EXPECT_EQ(ThreadIberr(), kBadDescriptor);
  char byte = 0;
  EXPECT_NE(ibrsp(65552, &byte) & ERR, kNone);
  EXPECT_NE(ibwait(0, 0x10000) & ERR, kNone);
  EXPECT_EQ(ThreadIberr(), EARG);
  // -1 as linux-gpib's long; as ni4882.dll's size_t, the largest count there is.
  EXPECT_NE(ibwrt(16, "E\r\n", static_cast<kerrow_sim_count>(-1)) & ERR, kNone);
  EXPECT_NE(ibrsp(16, nullptr) & ERR, kNone);
  EXPECT_NE(ibln(0, 7, 0, nullptr) & ERR, kNone);
  // The ERR bit arrives as a mask bit, and is refused.
  EXPECT_NE(ibwait(0, static_cast<int>(ERR)) & ERR, kNone);
  EXPECT_EQ(ThreadIberr(), EARG);
}

TEST(CApi, AHandleThatIsNotOpenFails) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  ibonl(ud, 0);
  EXPECT_NE(Send(ud, "E") & ERR, kNone);
  EXPECT_EQ(ThreadIberr(), kBadDescriptor);
}

TEST(CApi, ResultsAreKeptPerThread) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  ASSERT_EQ(ThreadIbsta() & ERR, kNone);
  Status otherStatus = 0;
  Status otherError = 99;
  std::thread other([&] {
    ibdev(3, 7, 0, 11, 1, 0x140A);
    otherStatus = ThreadIbsta();
    otherError = ThreadIberr();
  });
  other.join();
  EXPECT_NE(otherStatus & ERR, kNone);
  EXPECT_EQ(otherError, EDVR);
  EXPECT_EQ(ThreadIbsta() & ERR, kNone) << "this thread's last call succeeded";
  EXPECT_NE(ProcessIbsta() & ERR, kNone) << "the process results are the last call of any thread";
  ibonl(ud, 0);
}

}  // namespace
