// The system driver when no driver library is on the search path, run in a
// working directory that holds a working fake under each standard name: the
// loader must not pick any of them up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "every_call_fails.h"
#include "link/gpib_driver.h"
#include "link/system/shared_library.h"
#include "link/system/system_driver.h"

namespace kerrow::link {
namespace {

const char* const kStandardNames[] = {"libgpib.so.0", "libni4882.so", "libgpibapi.so"};

class AbsentDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kStandardNames) {
      ASSERT_TRUE(std::filesystem::exists(name))
          << "decoy " << name << " not in the working directory";
      std::string error;
      const SharedLibrary found = SharedLibrary::Open(name, error);
      if (found.IsLoaded()) {
        ASSERT_EQ(found.Find("fake_gpib_log"), nullptr)
            << name << " was loaded from the working directory";
        GTEST_SKIP() << "a real " << name << " is installed on this machine";
      }
    }
    driver_ = LoadSystemDriver(diagnostics_);
    ASSERT_NE(driver_, nullptr);
  }

  std::ostringstream diagnostics_;
  std::unique_ptr<GpibDriver> driver_;
};

TEST_F(AbsentDriver, OneDiagnosticLineNamesEveryFileTried) {
  const std::string line = diagnostics_.str();
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_NE(line.find("libgpib.so.0 ("), std::string::npos) << line;
  EXPECT_NE(line.find("libni4882.so ("), std::string::npos) << line;
  EXPECT_NE(line.find("libgpibapi.so ("), std::string::npos) << line;
  EXPECT_LT(line.find("libgpib.so.0"), line.find("libni4882.so"));
  EXPECT_LT(line.find("libni4882.so"), line.find("libgpibapi.so"));
}

// After the files, what to do next: where a driver comes from, and the way
// to try the panel without one that works wherever the program lies (the
// words for each kind of installation are no_driver_advice_test's).
TEST_F(AbsentDriver, TheLineSaysWhatToDoNext) {
  const std::string line = diagnostics_.str();
  const std::size_t files = line.find("libgpibapi.so (");
  for (const char* part :
       {"Debian has no GPIB driver package", "linux-gpib is built from its sources",
        "NI-488.2 comes with its own installer", "kerrow-control-sim"}) {
    const std::size_t at = line.find(part);
    EXPECT_NE(at, std::string::npos) << part << " missing from: " << line;
    EXPECT_GT(at, files) << part;
  }
}

// The advice the caller gives closes the line, as it stands.
TEST_F(AbsentDriver, TheCallersAdviceEndsTheLine) {
  std::ostringstream line;
  const SystemDriver found = FindSystemDriver(line, "Run the simulator.");
  EXPECT_FALSE(found.libraryLoaded);
  ASSERT_NE(found.driver, nullptr);
  const std::string text = line.str();
  EXPECT_EQ(text.rfind(". Run the simulator.\n"),
            text.size() - std::string(". Run the simulator.\n").size())
      << text;
}

TEST_F(AbsentDriver, EveryCallIsADriverError) { testing::ExpectEveryCallADriverError(*driver_); }

TEST_F(AbsentDriver, EveryLoadTellsOnce) {
  std::ostringstream again;
  const auto second = LoadSystemDriver(again);
  const std::string text = again.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

}  // namespace
}  // namespace kerrow::link
