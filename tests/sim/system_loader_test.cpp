// kerrow-control's loader finding the simulator as the system's library
// (libgpib.so.0 through LD_LIBRARY_PATH; ni4882.dll in the program's folder)
// and talking to the simulated controller.

#include "link/system/system_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "link/gpib_driver.h"
#include "support/private_sim_bus.h"

namespace {

using kerrow::link::hasError;
namespace sta = kerrow::link::sta;

std::string Bytes(const std::uint8_t* p, std::int32_t n) {
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

TEST(SystemLoaderOnSimulator, NamesTheSimulatedBusNotTheMachines) {
  std::ostringstream log;
  auto driver = kerrow::link::LoadSystemDriver(log);
  ASSERT_EQ(log.str(), "");
  // The library reaches the bus this test has of its own (by its socket on
  // Linux, its pipe on Windows); never the machine's boards.
  const std::string name = driver->BusName();
  EXPECT_EQ(name.rfind("sim:", 0), 0u) << name;
  EXPECT_NE(name.find(kerrow::testing::kPrivateSimBus), std::string::npos) << name;
}

TEST(SystemLoaderOnSimulator, OpensAndTalksToTheController) {
  std::ostringstream log;
  auto driver = kerrow::link::LoadSystemDriver(log);
  // The loader always returns a driver; only its silence says it found one.
  ASSERT_EQ(log.str(), "");

  driver->ibconfig(0, kerrow::link::IbcAUTOPOLL, 0);
  std::int16_t refused = 0;
  EXPECT_TRUE(hasError(driver->ibdev(0, -1, 0, 11, 1, 0x140A, refused)));
  std::int16_t h = 0;
  ASSERT_FALSE(hasError(driver->ibdev(0, 7, 0, 11, 1, 0x140A, h)));
  EXPECT_NE(h, 0);
  std::int16_t listener = 0;
  ASSERT_FALSE(hasError(driver->ibln(0, 7, 0, listener)));
  EXPECT_NE(listener, 0);

  const std::string status = "%X1\r\n";
  ASSERT_FALSE(hasError(driver->ibwrt(h, reinterpret_cast<const std::uint8_t*>(status.data()),
                                      static_cast<std::int32_t>(status.size()))));
  std::uint8_t words[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  ASSERT_FALSE(hasError(driver->ibrd(h, words, 4)));
  EXPECT_EQ(driver->ibcnt(), 4);
  EXPECT_EQ(Bytes(words, 6), std::string("\x00\x80\x00\x00\xEE\xEE", 6));

  const std::string position = "?X1\r\n";
  ASSERT_FALSE(hasError(driver->ibwrt(h, reinterpret_cast<const std::uint8_t*>(position.data()),
                                      static_cast<std::int32_t>(position.size()))));
  std::uint8_t text[256];
  const auto s = driver->ibrd(h, text, 256);
  ASSERT_FALSE(hasError(s));
  EXPECT_TRUE(s & sta::END);
  EXPECT_EQ(Bytes(text, driver->ibcnt()), "0\r\n");

  std::uint8_t poll = 0xEE;
  EXPECT_FALSE(hasError(driver->ibrsp(h, poll)));
  EXPECT_EQ(poll, 0x00);
  EXPECT_FALSE(driver->ibwait(0, 0) & sta::SRQI);
  EXPECT_TRUE(hasError(driver->ibwait(1, 0)));
  EXPECT_FALSE(hasError(driver->ibonl(h, 0)));
}

}  // namespace
