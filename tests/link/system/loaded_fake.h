#pragma once
// A test on the system driver as the panel loads it, over one of the fake
// libraries: the fake found on the search path and reset to a fresh board,
// the driver loaded through the system loader, and what the loader said on
// its diagnostics stream kept for the test.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "fake_library.h"
#include "link/gpib_driver.h"
#include "link/system/system_driver.h"

namespace kerrow::link::testing {

class LoadedFake : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.IsFake()) << "this test's fake libgpib.so.0 is not on LD_LIBRARY_PATH";
    fake_.Reset();
    driver_ = LoadSystemDriver(diagnostics_);
    ASSERT_NE(driver_, nullptr);
  }

  FakeLibrary fake_;
  std::ostringstream diagnostics_;
  std::unique_ptr<GpibDriver> driver_;
};

}  // namespace kerrow::link::testing
