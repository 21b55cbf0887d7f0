// Why an open failed, as the system driver tells it over the fake
// libgpib.so.0: the reason comes from the error code and count the library
// left for the calling thread, read right after ibdev, and nothing of it
// outlives the next open.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "link/gpib_driver.h"
#include "link/open_failure.h"
#include "loaded_fake.h"

namespace kerrow::link {
namespace {

constexpr std::int16_t kEos = 0x140A;
constexpr long kENOENT = 2;
constexpr long kEACCES = 13;
constexpr long kENODEV = 19;
constexpr long kEIO = 5;
constexpr long kEBADF = 9;

// The library's configuration, as IB_CONFIG names it: a file that is there,
// or one that is not. /dev/gpib0 is not there on a machine without a board.
enum class Configuration { kThere, kMissing };

struct Refusal {
  const char* name;
  int iberr;
  long ibcntl;
  Configuration configuration;
  OpenFailure reason;
};

class OpenFailureOfLibrary : public testing::LoadedFake,
                             public ::testing::WithParamInterface<Refusal> {
 protected:
  void SetUp() override {
    LoadedFake::SetUp();
    ASSERT_FALSE(std::filesystem::exists("/dev/gpib0")) << "this machine has a GPIB board 0";
    there_ =
        std::filesystem::temp_directory_path() / ("kerrow-gpib-conf-" + std::to_string(::getpid()));
    std::ofstream(there_) << "interface {\n minor = 0\n}\n";
  }
  void TearDown() override {
    ::unsetenv("IB_CONFIG");
    std::filesystem::remove(there_);
  }

  IbStatus Open(std::int16_t board, std::int16_t pad) {
    std::int16_t handle = 0;
    return driver_->ibdev(board, pad, NO_SAD, T1s, 1, kEos, handle);
  }

  std::filesystem::path there_;
};

TEST_P(OpenFailureOfLibrary, ComesFromTheLibrarysCodeAndCount) {
  const Refusal& refusal = GetParam();
  const std::string named = refusal.configuration == Configuration::kThere
                                ? there_.string()
                                : (there_.string() + "-missing");
  ::setenv("IB_CONFIG", named.c_str(), 1);
  EXPECT_EQ(driver_->WhyOpenFailed(), OpenFailure::kUnexplained);

  fake_.FailNext(sta::ERR, refusal.iberr, refusal.ibcntl);
  EXPECT_TRUE(hasError(Open(0, 7)));
  EXPECT_EQ(driver_->WhyOpenFailed(), refusal.reason);

  // An open the driver refuses itself, before the library, tells nothing.
  fake_.FailNext(sta::ERR, refusal.iberr, refusal.ibcntl);
  EXPECT_TRUE(hasError(Open(0, -1)));
  EXPECT_EQ(driver_->WhyOpenFailed(), OpenFailure::kUnexplained);

  // Nor does an open that succeeds after a refusal.
  fake_.FailNext(sta::ERR, refusal.iberr, refusal.ibcntl);
  EXPECT_TRUE(hasError(Open(0, 7)));
  EXPECT_FALSE(hasError(Open(0, 7)));
  EXPECT_EQ(driver_->WhyOpenFailed(), OpenFailure::kUnexplained);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, OpenFailureOfLibrary,
    ::testing::Values(Refusal{"NoDeviceFile", err::EDVR, kENOENT, Configuration::kThere,
                              OpenFailure::kNoDeviceFile},
                      Refusal{"NoDeviceFileAsLinuxGpib43LeavesIt", err::EDVR, kEBADF,
                              Configuration::kThere, OpenFailure::kNoDeviceFile},
                      Refusal{"NoConfiguration", err::EDVR, kENOENT, Configuration::kMissing,
                              OpenFailure::kNoConfiguration},
                      Refusal{"DeviceFileDenied", err::EDVR, kEACCES, Configuration::kThere,
                              OpenFailure::kDeviceFileDenied},
                      Refusal{"BoardNotConfigured", err::EDVR, kENODEV, Configuration::kThere,
                              OpenFailure::kBoardNotConfigured},
                      Refusal{"OtherSystemError", err::EDVR, kEIO, Configuration::kThere,
                              OpenFailure::kUnexplained},
                      Refusal{"BadArgument", err::EARG, 0, Configuration::kThere,
                              OpenFailure::kUnexplained}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

using SystemDriverOverFake = testing::LoadedFake;

// The fake's own refusal of a board it does not have is linux-gpib's: EDVR
// with ENOENT from the device file.
TEST_F(SystemDriverOverFake, ABoardWithoutDeviceFileIsNamedSo) {
  const std::filesystem::path there = std::filesystem::temp_directory_path() /
                                      ("kerrow-gpib-conf-board-" + std::to_string(::getpid()));
  std::ofstream(there) << "\n";
  ::setenv("IB_CONFIG", there.c_str(), 1);
  std::int16_t handle = 0;
  EXPECT_TRUE(hasError(driver_->ibdev(3, 7, NO_SAD, T1s, 1, kEos, handle)));
  EXPECT_EQ(driver_->WhyOpenFailed(), OpenFailure::kNoDeviceFile);
  ::unsetenv("IB_CONFIG");
  std::filesystem::remove(there);
}

// A real driver's library is no simulator.
TEST_F(SystemDriverOverFake, IsNoSimulator) { EXPECT_FALSE(driver_->IsSimulator()); }

}  // namespace
}  // namespace kerrow::link
