#pragma once
// A simulated board on the driven clock with the controller opened as the
// panel opens it (board 0, address 7, T1s, EOI, reads ending at LF), and
// small helpers that speak to it over the bus.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "link/gpib_driver.h"
#include "sim/clock.h"
#include "sim/simulated_board.h"

namespace kerrow::sim::testing {

using kerrow::link::hasError;
using kerrow::link::IbStatus;
namespace sta = kerrow::link::sta;
namespace err = kerrow::link::err;

constexpr std::int16_t kPanelEos = 0x140A;

inline Clock::Duration Seconds(double s) {
  return Clock::Duration(static_cast<Clock::Duration::rep>(s * 1e6 + (s >= 0 ? 0.5 : -0.5)));
}

class Bus : public ::testing::Test {
 protected:
  void SetUp() override {
    board.ibconfig(0, kerrow::link::IbcAUTOPOLL, 0);
    ASSERT_FALSE(hasError(board.ibdev(0, 7, 0, 11, 1, kPanelEos, handle)));
    ASSERT_GE(handle, SimulatedBoard::kFirstDeviceHandle);
  }

  SimulatedController& controller() { return board.controller(); }

  void advance(double seconds) { clock.advance(Seconds(seconds)); }
  double elapsed() const { return static_cast<double>(clock.now().count()) / 1e6; }

  // One command line, as the panel sends it: CR LF appended, EOI on the LF.
  IbStatus send(const std::string& line) { return write(line + "\r\n"); }
  IbStatus write(const std::string& bytes) {
    return board.ibwrt(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                       static_cast<std::int32_t>(bytes.size()));
  }

  struct Read {
    IbStatus status = 0;
    std::vector<std::uint8_t> bytes;
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
  };
  Read read(std::int32_t count) {
    Read r;
    std::vector<std::uint8_t> storage(static_cast<std::size_t>(count), 0xEE);
    r.status = board.ibrd(handle, storage.data(), count);
    if (!hasError(r.status)) {
      storage.resize(static_cast<std::size_t>(board.ibcnt()));
      r.bytes = storage;
    }
    return r;
  }

  // The status query's reply bytes, as received (empty when the read fails).
  std::vector<std::uint8_t> statusBytes(const std::string& designator = "X1") {
    EXPECT_FALSE(hasError(send("%" + designator)));
    return read(4).bytes;
  }
  // The position query's reply, as received.
  std::string positionReply(const std::string& designator = "X1") {
    EXPECT_FALSE(hasError(send("?" + designator)));
    return read(256).text();
  }

  std::uint8_t poll() {
    std::uint8_t byte = 0xEE;
    EXPECT_FALSE(hasError(board.ibrsp(handle, byte)));
    return byte;
  }
  bool srqi() { return (board.ibwait(0, 0) & sta::SRQI) != 0; }

  ManualClock clock;
  SimulatedBoard board{clock};
  std::int16_t handle = 0;
};

inline std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

}  // namespace kerrow::sim::testing
