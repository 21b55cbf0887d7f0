// The system driver over a libgpib.so.0 without ThreadIbsta, ThreadIberr and
// ThreadIbcnt: the calls work, error codes and counts are unknown.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "link/gpib_driver.h"
#include "link/system/system_driver.h"
#include "loaded_fake.h"

namespace kerrow::link {
namespace {

// Over the fake without the thread accessors.
using NoAccessors = testing::LoadedFake;

TEST_F(NoAccessors, LoadsSilently) { EXPECT_EQ(diagnostics_.str(), ""); }

TEST_F(NoAccessors, OpenTrustsTheDescriptor) {
  std::int16_t handle = 0;
  EXPECT_EQ(driver_->ibdev(0, 7, NO_SAD, T1s, 1, 0x140A, handle), 0);
  EXPECT_EQ(handle, 16);

  EXPECT_EQ(driver_->ibdev(2, 7, NO_SAD, T1s, 1, 0x140A, handle), sta::ERR);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(driver_->iberr(), err::EDVR);
  EXPECT_EQ(driver_->ibcnt(), 0);
}

TEST_F(NoAccessors, StatusComesFromTheReturnValueAndCountsAreUnknown) {
  std::int16_t handle = 0;
  driver_->ibdev(0, 7, NO_SAD, T1s, 1, 0x140A, handle);
  std::uint8_t storage[8] = {};
  EXPECT_EQ(driver_->ibrd(handle, storage, 8), sta::CMPL | sta::END);
  EXPECT_EQ(driver_->ibcnt(), 0);
  EXPECT_EQ(std::string(storage, storage + 6), "1234\r\n");

  EXPECT_TRUE(hasError(driver_->ibonl(99, 0)));
  EXPECT_EQ(driver_->iberr(), err::EDVR);

  // A refusal of the layer's own still says why.
  EXPECT_EQ(driver_->ibdev(0, -1, NO_SAD, T1s, 1, 0x140A, handle), sta::ERR);
  EXPECT_EQ(driver_->iberr(), err::EARG);
}

}  // namespace
}  // namespace kerrow::link
