// The system driver over the fake libgpib.so.0 found on LD_LIBRARY_PATH.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "link/gpib_driver.h"
#include "link/system/shared_library.h"
#include "link/system/system_driver.h"
#include "loaded_fake.h"

namespace kerrow::link {
namespace {

// These tests drive the system driver from above and check from below what reached the fake
// library, whose log records the calls it receives in order. The fixture resets the fake and loads
// the driver before the test body runs, so a test starts with an empty log and sets up its own
// failures, descriptors or poll bytes. Most then compare the returned status, the output argument,
// iberr and ibcnt with the log, which tells a refusal by the driver layer from an error of the
// library. The last two tests use SharedLibrary directly, without the fixture.
constexpr std::int16_t kEos = 0x140A;

class LoadedDriver : public testing::LoadedFake {
 protected:
  // Opens board 0, address 7 as the panel does and forgets the calls so far.
  std::int16_t OpenController() {
    // The checks here cannot be ASSERT_ macros, which need a function returning void. A failed
    // open is therefore reported, but the test goes on with whatever handle it got.
    std::int16_t handle = 0;
    EXPECT_FALSE(hasError(driver_->ibdev(0, 7, NO_SAD, T1s, 1, kEos, handle)));
    fake_.ClearLog();
    return handle;
  }
};

TEST_F(LoadedDriver, LoadsWithoutDiagnostics) {
  EXPECT_EQ(diagnostics_.str(), "");
  EXPECT_FALSE(hasError(driver_->ibwait(0, 0)));
}

// A library loaded: nothing to advise, and the program is told so.
TEST_F(LoadedDriver, FoundSaysALibraryLoadedAndNoAdvice) {
  std::ostringstream line;
  const SystemDriver found = FindSystemDriver(line, "advice");
  EXPECT_TRUE(found.libraryLoaded);
  ASSERT_NE(found.driver, nullptr);
  EXPECT_EQ(line.str(), "");
}

// The log was emptied before the driver was loaded, so an empty log here covers the loading as
// well as the BusName call.
TEST_F(LoadedDriver, AnNi4882LibraryReachesTheMachinesOwnBoards) {
  // No kerrow_sim_bus_name: every program of every user shares its boards.
  EXPECT_EQ(driver_->BusName(), "gpib");
  EXPECT_EQ(fake_.Log(), "") << "naming the bus asked nothing of the library";
}

// The log at the end pins both the order of the calls and their arguments as the library sees
// them: NO_SAD arrives as 0 and T1s as 11. A changed constant or an extra call in the layer would
// show up there.
TEST_F(LoadedDriver, PanelSequenceReachesTheLibraryUnchanged) {
  GpibDriver& d = *driver_;
  EXPECT_FALSE(hasError(d.ibconfig(0, IbcAUTOPOLL, 0)));

  std::int16_t handle = 0;
  const IbStatus opened = d.ibdev(0, 7, NO_SAD, T1s, 1, kEos, handle);
  EXPECT_FALSE(hasError(opened));
  EXPECT_EQ(opened, sta::CMPL);
  EXPECT_EQ(handle, 16);

  std::int16_t listener = 0;
  EXPECT_FALSE(hasError(d.ibln(0, 7, NO_SAD, listener)));
  EXPECT_EQ(listener, 1);

  const std::string line = "%X1\r\n";
  EXPECT_FALSE(hasError(d.ibwrt(handle, reinterpret_cast<const std::uint8_t*>(line.data()),
                                static_cast<std::int32_t>(line.size()))));
  EXPECT_EQ(d.ibcnt(), 5);

  // The filler shows where the read stopped: the reply has 6 bytes, so the last 2 of the 8 must
  // still be '#'.
  std::array<std::uint8_t, 8> storage;
  storage.fill('#');
  const IbStatus read = d.ibrd(handle, storage.data(), static_cast<std::int32_t>(storage.size()));
  EXPECT_FALSE(hasError(read));
  EXPECT_EQ(read & sta::END, sta::END);
  EXPECT_EQ(d.ibcnt(), 6);
  EXPECT_EQ(std::string(storage.begin(), storage.end()), "1234\r\n##");

  std::uint8_t response = 0;
  EXPECT_FALSE(hasError(d.ibrsp(handle, response)));
  EXPECT_EQ(response, 0x40);

  EXPECT_FALSE(hasError(d.ibwait(0, 0)));
  EXPECT_FALSE(hasError(d.ibonl(handle, 0)));

  EXPECT_EQ(fake_.Log(),
            "ibconfig(0,7,0)\n"
            "ibdev(0,7,0,11,1,0x140a)\n"
            "ibln(0,7,0)\n"
            "ibwrt(16,\"%X1\\r\\n\",5)\n"
            "ibrd(16,8)\n"
            "ibrsp(16)\n"
            "ibwait(0,0x0)\n"
            "ibonl(16,0)\n");
}

// The listener starts at 1 so that the 0 can only come from the call. The probe itself succeeds:
// nobody at the address is an answer, not an error.
TEST_F(LoadedDriver, ProbeOfAnEmptyAddressFindsNobody) {
  std::int16_t listener = 1;
  EXPECT_FALSE(hasError(driver_->ibln(0, 5, NO_SAD, listener)));
  EXPECT_EQ(listener, 0);
}

// Arguments the layer refuses itself: the library never sees the open.
struct RefusedOpen {
  // Names the case in the trace when a check fails. The struct also serves the test of accepted
  // arguments further down.
  const char* what;
  std::int16_t pad;
  std::int16_t sad;
  std::int16_t tmo;
};

// Together with the next test this fixes the accepted ranges: pad 0 to 30, sad either NO_SAD or
// 0x60 to 0x7E, and time-out code 0 to 17.
TEST_F(LoadedDriver, RefusesBadOpenArgumentsWithoutCallingTheLibrary) {
  const RefusedOpen cases[] = {
      {"pad -1 (every start of the panel)", -1, NO_SAD, T1s},
      {"pad 31 (last entry of the address list)", 31, NO_SAD, T1s},
      {"pad 32767", 32767, NO_SAD, T1s},
      {"pad -32768", -32768, NO_SAD, T1s},
      {"sad 1", 7, 1, T1s},
      {"sad 0x5F", 7, 0x5F, T1s},
      {"sad 0x7F", 7, 0x7F, T1s},
      {"sad -1 (ALL_SAD is for probes only)", 7, -1, T1s},
      {"time-out code -1", 7, NO_SAD, -1},
      {"time-out code 18", 7, NO_SAD, 18},
  };
  for (const RefusedOpen& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.Reset();
    // Neither a valid result nor the failure value, so the -1 below proves that a refused open
    // overwrites the caller's handle.
    std::int16_t handle = 99;
    EXPECT_EQ(driver_->ibdev(0, c.pad, c.sad, c.tmo, 1, kEos, handle), sta::ERR);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(driver_->iberr(), err::EARG);
    EXPECT_EQ(driver_->ibcnt(), 0);
    EXPECT_EQ(fake_.Log(), "");
  }
}

TEST_F(LoadedDriver, PassesTheEdgesOfTheValidRanges) {
  const RefusedOpen cases[] = {
      {"pad 0", 0, NO_SAD, T1s},         {"pad 30", 30, NO_SAD, T1s},
      {"sad 0x60", 7, 0x60, T1s},        {"sad 0x7E", 7, 0x7E, T1s},
      {"time-out code 0", 7, NO_SAD, 0}, {"time-out code 17", 7, NO_SAD, 17},
  };
  for (const RefusedOpen& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.Reset();
    std::int16_t handle = 0;
    EXPECT_FALSE(hasError(driver_->ibdev(0, c.pad, c.sad, c.tmo, 1, kEos, handle)));
    EXPECT_EQ(handle, 16);
    // The secondary address is logged in decimal, so sad 0x60 gives "ibdev(0,7,96,11,1,0x140a)".
    EXPECT_EQ(fake_.Log(), "ibdev(0," + std::to_string(c.pad) + "," + std::to_string(c.sad) + "," +
                               std::to_string(c.tmo) + ",1,0x140a)\n");
  }
}

TEST_F(LoadedDriver, MissingBoardIsAnErrorWithTheLibrarysCode) {
  std::int16_t handle = 0;
  const IbStatus status = driver_->ibdev(3, 7, NO_SAD, T1s, 1, kEos, handle);
  EXPECT_TRUE(hasError(status));
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(driver_->iberr(), err::EDVR);
  // This count comes from the library. A refusal by the layer itself leaves 0 here, as the test of
  // bad open arguments shows.
  EXPECT_EQ(driver_->ibcnt(), 2);
}

// linux-gpib 4.3.7 refuses with -1 and EARG but leaves ERR clear.
TEST_F(LoadedDriver, RefusedOpenHasErrEvenWhenTheLibraryLeftItClear) {
  fake_.FailNext(0, err::EARG);
  std::int16_t handle = 0;
  const IbStatus status = driver_->ibdev(0, 7, NO_SAD, T1s, 1, kEos, handle);
  EXPECT_EQ(status, sta::ERR);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(driver_->iberr(), err::EARG);
}

// A handle has 16 bits but the library's descriptor is an int. Cut to 16 bits, 70000 would become
// 4464 and pass for a valid handle. A descriptor that is too large was really opened, so it must
// be closed with ibonl or it would leak; a negative one opened nothing, and the log shows no ibonl
// for it.
TEST_F(LoadedDriver, DescriptorsOutsideSixteenBitsAreRefusedAndReleased) {
  struct Case {
    int descriptor;
    std::int16_t handle;
    bool error;
    const char* log;
  };
  const Case cases[] = {
      {32767, 32767, false, "ibdev(0,7,0,11,1,0x140a)\n"},
      {32768, -1, true, "ibdev(0,7,0,11,1,0x140a)\nibonl(32768,0)\n"},
      {70000, -1, true, "ibdev(0,7,0,11,1,0x140a)\nibonl(70000,0)\n"},
      {-2, -1, true, "ibdev(0,7,0,11,1,0x140a)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    fake_.Reset();
    fake_.SetNextDescriptor(c.descriptor);
    std::int16_t handle = 0;
    EXPECT_EQ(hasError(driver_->ibdev(0, 7, NO_SAD, T1s, 1, kEos, handle)), c.error);
    EXPECT_EQ(handle, c.handle);
    if (c.error) {
      EXPECT_EQ(driver_->iberr(), err::EDVR);
    }
    EXPECT_EQ(fake_.Log(), c.log);
  }
}

TEST_F(LoadedDriver, StatusIsTheLow16BitsOfTheReturnValue) {
  const std::int16_t handle = OpenController();
  // ERR | TIMO with junk above bit 15, as a partial read that timed out.
  fake_.FailNext(0x7FFF0000 | 0xC000, err::EABO, 3);
  std::array<std::uint8_t, 4> storage{};
  EXPECT_EQ(driver_->ibrd(handle, storage.data(), 4), sta::ERR | sta::TIMO);
  EXPECT_EQ(driver_->iberr(), err::EABO);
  EXPECT_EQ(driver_->ibcnt(), 3);
}

// The caller's byte changes only when the poll succeeds; 0x12 is a marker that must survive the
// failure. The injected failure lasts for one call, so the second poll goes through.
TEST_F(LoadedDriver, FailedPollLeavesTheResponseAlone) {
  const std::int16_t handle = OpenController();
  std::uint8_t response = 0x12;
  fake_.FailNext(sta::ERR | sta::TIMO, err::EABO);
  EXPECT_EQ(driver_->ibrsp(handle, response), sta::ERR | sta::TIMO);
  EXPECT_EQ(response, 0x12);
  EXPECT_EQ(driver_->iberr(), err::EABO);

  fake_.SetPollByte(0xC1);
  EXPECT_FALSE(hasError(driver_->ibrsp(handle, response)));
  EXPECT_EQ(response, 0xC1);
}

// Unlike the poll byte, the listener result is overwritten on failure, so a caller that ignores
// the status does not take a failed probe for a device.
TEST_F(LoadedDriver, FailedProbeReportsNoListener) {
  std::int16_t listener = 1;
  fake_.FailNext(sta::ERR, err::ENOL);
  EXPECT_TRUE(hasError(driver_->ibln(0, 7, NO_SAD, listener)));
  EXPECT_EQ(listener, 0);
  EXPECT_EQ(driver_->iberr(), err::ENOL);
}

// 0xC800 does not fit a positive int16_t and becomes -14336. Widened to int with its sign it would
// reach the library as 0xffffc800, so the layer must widen it as unsigned.
TEST_F(LoadedDriver, MasksAndModesKeepTheirTopBit) {
  EXPECT_FALSE(hasError(driver_->ibwait(0, static_cast<std::int16_t>(0xC800))));
  std::int16_t handle = 0;
  driver_->ibdev(0, 7, NO_SAD, T1s, 1, static_cast<std::int16_t>(0x940A), handle);
  EXPECT_EQ(fake_.Log(), "ibwait(0,0xc800)\nibdev(0,7,0,11,1,0x940a)\n");
}

TEST_F(LoadedDriver, BoardStatusShowsTheServiceRequestLine) {
  fake_.SetSrq(true);
  EXPECT_EQ(driver_->ibwait(0, 0) & sta::SRQI, sta::SRQI);
  fake_.SetSrq(false);
  EXPECT_EQ(driver_->ibwait(0, 0) & sta::SRQI, 0);
}

TEST_F(LoadedDriver, RefusesBuffersThatCannotHoldTheCount) {
  const std::int16_t handle = OpenController();
  std::array<std::uint8_t, 4> storage{};
  struct Case {
    const char* what;
    bool write;
    std::uint8_t* bytes;
    std::int32_t count;
  };
  const Case cases[] = {
      {"write of -1 bytes", true, storage.data(), -1},
      {"read of -1 bytes", false, storage.data(), -1},
      {"write from nowhere", true, nullptr, 4},
      {"read into nowhere", false, nullptr, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IbStatus status = c.write ? driver_->ibwrt(handle, c.bytes, c.count)
                                    : driver_->ibrd(handle, c.bytes, c.count);
    EXPECT_EQ(status, sta::ERR);
    EXPECT_EQ(driver_->iberr(), err::EARG);
    EXPECT_EQ(driver_->ibcnt(), 0);
  }
  // OpenController cleared the log, so this covers all four refusals at once.
  EXPECT_EQ(fake_.Log(), "");

  // Nothing to move is no error of the layer's.
  EXPECT_FALSE(hasError(driver_->ibwrt(handle, nullptr, 0)));
  EXPECT_EQ(fake_.Log(), "ibwrt(16,\"\",0)\n");
}

TEST_F(LoadedDriver, ErrorsOfTheLibraryComeThrough) {
  // A descriptor the library never handed out.
  std::uint8_t response = 0;
  // The first open after a reset gets 16, and this test opens nothing, so 40 is unknown to the
  // library.
  EXPECT_TRUE(hasError(driver_->ibrsp(40, response)));
  EXPECT_EQ(driver_->iberr(), err::EARG);
  EXPECT_TRUE(hasError(driver_->ibonl(40, 0)));
  EXPECT_EQ(driver_->iberr(), err::EARG);
}

// A name with a folder or a drive would bypass the search for the library. "C:gpib-32.dll" has no
// slash at all, so the colon has to be refused too.
TEST(SharedLibrary, RefusesAnythingButABareFileName) {
  for (const char* name : {"./libgpib.so.0", "/usr/lib/libgpib.so.0", "fake-driver/libgpib.so.0",
                           "..\\gpib-32.dll", "C:gpib-32.dll", ""}) {
    SCOPED_TRACE(name);
    std::string error;
    const SharedLibrary library = SharedLibrary::Open(name, error);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(error, "not a bare file name");
  }
}

TEST(SharedLibrary, FindsExportedCallsOnly) {
  std::string error;
  const SharedLibrary library = SharedLibrary::Open("libgpib.so.0", error);
  ASSERT_TRUE(library.IsLoaded()) << error;
  EXPECT_EQ(error, "");
  EXPECT_NE(library.Find("ibdev"), nullptr);
  // A missing export gives a null pointer, which a caller must check before using it as a
  // function.
  EXPECT_EQ(library.Find("ibnothing"), nullptr);
}

}  // namespace
}  // namespace kerrow::link
