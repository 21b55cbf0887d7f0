// The system driver over a libgpib.so.0 that lacks ibrsp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "link/gpib_driver.h"
#include "link/system/system_driver.h"
#include "loaded_fake.h"

namespace kerrow::link {
namespace {

// Over the fake without ibrsp.
using MissingCall = testing::LoadedFake;

// A library without a needed call is passed over and the search goes on, yet the whole report
// stays on one line. For the other two names only the opening bracket is checked, because the
// reason inside it depends on the machine.
TEST_F(MissingCall, DiagnosticNamesTheLibraryAndTheMissingCall) {
  const std::string line = diagnostics_.str();
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  EXPECT_NE(line.find("libgpib.so.0 (has no ibrsp)"), std::string::npos) << line;
  EXPECT_NE(line.find("libni4882.so ("), std::string::npos) << line;
  EXPECT_NE(line.find("libgpibapi.so ("), std::string::npos) << line;
}

// With no usable library, loading still yields a driver object, so callers need no null check. Its
// failures follow the usual rules for outputs: handle becomes -1, listener 0, and the poll byte
// keeps its 0x12.
TEST_F(MissingCall, EveryCallIsADriverErrorAndNoneReachesTheLibrary) {
  GpibDriver& d = *driver_;
  std::int16_t handle = 99;
  std::int16_t listener = 1;
  std::uint8_t response = 0x12;
  std::uint8_t storage[4] = {};
  const std::uint8_t line[] = {'%', 'X', '1', '\r', '\n'};
  EXPECT_EQ(d.ibconfig(0, IbcAUTOPOLL, 0), sta::ERR);
  EXPECT_EQ(d.ibdev(0, 7, NO_SAD, T1s, 1, 0x140A, handle), sta::ERR);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(d.ibln(0, 7, NO_SAD, listener), sta::ERR);
  EXPECT_EQ(listener, 0);
  EXPECT_EQ(d.ibwrt(16, line, 5), sta::ERR);
  EXPECT_EQ(d.ibrd(16, storage, 4), sta::ERR);
  EXPECT_EQ(d.ibrsp(16, response), sta::ERR);
  EXPECT_EQ(response, 0x12);
  EXPECT_EQ(d.ibwait(0, 0), sta::ERR);
  EXPECT_EQ(d.ibonl(16, 0), sta::ERR);
  EXPECT_EQ(d.iberr(), err::EDVR);
  EXPECT_EQ(d.ibcnt(), 0);
  // The fake is present in the process and could have logged a call, so the empty log means
  // something.
  EXPECT_EQ(fake_.Log(), "");
}

}  // namespace
}  // namespace kerrow::link
