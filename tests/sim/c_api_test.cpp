// The simulator as a C driver library (libgpib.so.0), called the way an
// NI-488.2 program calls linux-gpib. Real clock: only calls that wait for
// nothing, or for a few microseconds.

#include "sim/driver/gpib_c_api.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int ERR = 0x8000;
constexpr int TIMO = 0x4000;
constexpr int END = 0x2000;
constexpr int SRQI = 0x1000;
constexpr int EDVR = 0;
constexpr int EARG = 4;
constexpr int EHDL = 23;

int Open() {
  ibconfig(0, 7, 0);
  return ibdev(0, 7, 0, 11, 1, 0x140A);
}

int Send(int ud, const std::string& line) {
  const std::string bytes = line + "\r\n";
  return ibwrt(ud, bytes.data(), static_cast<long>(bytes.size()));
}

TEST(CApi, OpensTheControllerAtBoard0Address7) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  EXPECT_EQ(ThreadIbsta() & ERR, 0);
  short listener = 0;
  const int s = ibln(0, 7, 0, &listener);
  EXPECT_EQ(s & ERR, 0);
  EXPECT_EQ(s, ThreadIbsta());
  EXPECT_EQ(s, ibsta);
  EXPECT_NE(listener, 0);
  ibln(0, 8, 0, &listener);
  EXPECT_EQ(listener, 0);
  EXPECT_EQ(ibonl(ud, 0) & ERR, 0);
}

TEST(CApi, StatusAndPositionReplies) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  EXPECT_EQ(Send(ud, "%X1") & ERR, 0);
  EXPECT_EQ(ThreadIbcnt(), 5);
  EXPECT_EQ(ibcnt, 5);
  EXPECT_EQ(ThreadIbcntl(), 5L);
  unsigned char status[6];
  std::memset(status, 0xEE, sizeof status);
  const int s = ibrd(ud, status, 4);
  EXPECT_EQ(s & ERR, 0);
  EXPECT_NE(s & END, 0);
  EXPECT_EQ(ibcntl, 4L);
  const unsigned char expected[6] = {0x00, 0x80, 0x00, 0x00, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(status, expected, 6), 0);

  EXPECT_EQ(Send(ud, "?X1") & ERR, 0);
  char text[256];
  std::memset(text, ' ', sizeof text);
  EXPECT_EQ(ibrd(ud, text, 256) & ERR, 0);
  EXPECT_EQ(std::string(text, 4), "0\r\n ");
  EXPECT_EQ(ThreadIbcnt(), 3);
  ibonl(ud, 0);
}

TEST(CApi, AStepMoveEndsWithAServiceRequest) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  // One pulse at 240000 pps: over within microseconds of real time.
  EXPECT_EQ(Send(ud, "X1L9999R0F240000P1UG") & ERR, 0);
  const int s = ibwait(0, SRQI | TIMO);
  EXPECT_NE(s & SRQI, 0);
  EXPECT_EQ(s & TIMO, 0);
  char byte = 0;
  EXPECT_EQ(ibrsp(ud, &byte) & ERR, 0);
  EXPECT_EQ(byte, 0x40);
  EXPECT_EQ(ibrsp(ud, &byte) & ERR, 0);
  EXPECT_EQ(byte, 0x00);
  EXPECT_EQ(ibwait(0, 0) & SRQI, 0);
  ibonl(ud, 0);
}

struct Refused {
  int board, pad, error;
};

class RefusedOpens : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedOpens, ReturnMinusOne) {
  const auto& c = GetParam();
  EXPECT_EQ(ibdev(c.board, c.pad, 0, 11, 1, 0x140A), -1);
  EXPECT_NE(ThreadIbsta() & ERR, 0);
  EXPECT_NE(ibsta & ERR, 0);
  EXPECT_EQ(ThreadIberr(), c.error);
  EXPECT_EQ(iberr, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedOpens,
                         ::testing::Values(Refused{1, 7, EDVR}, Refused{0, -1, EARG},
                                           Refused{0, 31, EARG}, Refused{70000, 7, EDVR},
                                           Refused{0, 70000, EARG}));

TEST(CApi, ArgumentsBeyond16BitsAreRefusedNotCutDown) {
  // 65552 would be 16 in 16 bits.
  EXPECT_NE(ibonl(65552, 0) & ERR, 0);
  EXPECT_EQ(ThreadIberr(), EHDL);
  char byte = 0;
  EXPECT_NE(ibrsp(65552, &byte) & ERR, 0);
  EXPECT_NE(ibwait(0, 0x10000) & ERR, 0);
  EXPECT_EQ(ThreadIberr(), EARG);
  EXPECT_NE(ibwrt(16, "E\r\n", -1) & ERR, 0);
  EXPECT_NE(ibrsp(16, nullptr) & ERR, 0);
  EXPECT_NE(ibln(0, 7, 0, nullptr) & ERR, 0);
  EXPECT_NE(ibwait(0, ERR) & ERR, 0);  // the ERR bit arrives as a mask bit, and is refused
  EXPECT_EQ(ThreadIberr(), EARG);
}

TEST(CApi, AHandleThatIsNotOpenFails) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  ibonl(ud, 0);
  EXPECT_NE(Send(ud, "E") & ERR, 0);
  EXPECT_EQ(ThreadIberr(), EHDL);
}

TEST(CApi, ResultsAreKeptPerThread) {
  const int ud = Open();
  ASSERT_GE(ud, 16);
  ASSERT_EQ(ThreadIbsta() & ERR, 0);
  int otherStatus = 0, otherError = -1;
  std::thread other([&] {
    ibdev(3, 7, 0, 11, 1, 0x140A);
    otherStatus = ThreadIbsta();
    otherError = ThreadIberr();
  });
  other.join();
  EXPECT_NE(otherStatus & ERR, 0);
  EXPECT_EQ(otherError, EDVR);
  EXPECT_EQ(ThreadIbsta() & ERR, 0) << "this thread's last call succeeded";
  EXPECT_NE(ibsta & ERR, 0) << "the process globals hold the last call of any thread";
  ibonl(ud, 0);
}

}  // namespace
