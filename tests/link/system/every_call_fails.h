#pragma once
// What the panel's driver is when no usable library was found: every call
// reports ERR with EDVR and writes none of its out-parameters.

#include <gtest/gtest.h>

#include <cstdint>

#include "link/gpib_driver.h"

namespace kerrow::link::testing {

inline void ExpectEveryCallADriverError(GpibDriver& d) {
  std::int16_t handle = 99;
  std::int16_t listener = 1;
  std::uint8_t response = 0x12;
  std::uint8_t storage[4] = {1, 2, 3, 4};
  const std::uint8_t line[] = {'%', 'X', '1', '\r', '\n'};

  struct Call {
    const char* name;
    IbStatus status;
  };
  const Call calls[] = {
      {"ibconfig", d.ibconfig(0, IbcAUTOPOLL, 0)},
      {"ibdev", d.ibdev(0, 7, NO_SAD, T1s, 1, 0x140A, handle)},
      {"ibln", d.ibln(0, 7, NO_SAD, listener)},
      {"ibwrt", d.ibwrt(16, line, 5)},
      {"ibrd", d.ibrd(16, storage, 4)},
      {"ibrsp", d.ibrsp(16, response)},
      {"ibwait", d.ibwait(0, 0)},
      {"ibonl", d.ibonl(16, 0)},
  };
  // (No SCOPED_TRACE: under 32-bit Wine its helper thread outlives the
  // test.)
  for (const Call& c : calls) EXPECT_EQ(c.status, sta::ERR) << c.name;
  EXPECT_EQ(d.iberr(), err::EDVR);
  EXPECT_EQ(d.ibcnt(), 0);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(listener, 0);
  EXPECT_EQ(response, 0x12);
  EXPECT_EQ(storage[0], 1);
  EXPECT_EQ(storage[3], 4);
}

}  // namespace kerrow::link::testing
