// ibconfig and ibask on every option linux-gpib knows, on the board and on
// a device: what each answers before any change, which values ibconfig
// takes and refuses, and that what it takes reads back.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bus_fixture.h"
#include "sim/board_options.h"

namespace kerrow::sim::testing {
namespace {

namespace opt = kerrow::sim::option;
using Settings = Bus;

// In the tables below this is the answer to a value the board understands but cannot provide, such
// as switching system control off. EARG is the answer to a value out of range or an option of the
// other kind of descriptor.
constexpr int ECAP = 11;
// Serves as a marker because no row expects -1 as a real answer.
constexpr int kRefusedAsk = -1;  // ibask answers EARG

// The tests turn kOnBoard into descriptor 0 and kOnDevice into the handle the fixture opened.
enum Where { kOnBoard, kOnDevice };

// Some rows use numbers that are not in the option table, for which FindOption gives null, so the
// name falls back to "unknown".
std::string Named(Where where, std::int16_t option) {
  const BoardOption* o = FindOption(option);
  return std::string(where == kOnBoard ? "board " : "device ") + (o ? o->name : "unknown");
}

// What ibask answers first: the panel's device is opened at 7, T1s, EOI,
// 0x140A (REOS and BIN, line feed).
struct AskCase {
  Where where;
  std::int16_t option;
  std::int32_t value;  // or kRefusedAsk
};

// The fixture is already a gtest test class, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class FirstAnswers : public Settings, public ::testing::WithParamInterface<AskCase> {};

TEST_P(FirstAnswers, AreLinuxGpibs) {
  const AskCase& c = GetParam();
  // No row expects this number, so finding it again after a refusal shows that ibask left the
  // caller's variable alone.
  std::int32_t value = -12345;
  const IbStatus s = board.ibask(c.where == kOnBoard ? 0 : handle, c.option, value);
  SCOPED_TRACE(Named(c.where, c.option));
  if (c.value == kRefusedAsk) {
    EXPECT_TRUE(hasError(s));
    EXPECT_EQ(board.iberr(), err::EARG);
    EXPECT_EQ(value, -12345);
  } else {
    EXPECT_FALSE(hasError(s));
    EXPECT_EQ(value, c.value);
  }
}

// The end-of-string settings are answered as bits in their place, not as 0 or 1. 0x140A gives
// 0x400 for EOSrd, 0x1000 for EOScmp and 0x0A for EOSchar; its 0x800 bit is clear, so EOSwrt is 0.
// The board keeps settings apart from the device's: its time-out is code 12 where the device has
// 11, and its end-of-string mode is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstAnswers,
    ::testing::Values(
        // Any descriptor.
        AskCase{kOnBoard, opt::PAD, 0}, AskCase{kOnDevice, opt::PAD, 7},
        AskCase{kOnBoard, opt::SAD, 0}, AskCase{kOnDevice, opt::SAD, 0},
        AskCase{kOnBoard, opt::TMO, 12}, AskCase{kOnDevice, opt::TMO, 11},
        AskCase{kOnBoard, opt::EOT, 1}, AskCase{kOnDevice, opt::EOT, 1},
        AskCase{kOnDevice, opt::EOSrd, 0x400}, AskCase{kOnDevice, opt::EOSwrt, 0},
        AskCase{kOnDevice, opt::EOScmp, 0x1000}, AskCase{kOnDevice, opt::EOSchar, 0x0A},
        AskCase{kOnBoard, opt::EOSrd, 0}, AskCase{kOnBoard, opt::EOSchar, 0},
        AskCase{kOnBoard, opt::BNA, 0}, AskCase{kOnDevice, opt::BNA, 0},
        AskCase{kOnBoard, opt::ReadAdjust, 0}, AskCase{kOnDevice, opt::WriteAdjust, 0},
        AskCase{kOnBoard, opt::EndBitIsNormal, 1}, AskCase{kOnDevice, opt::EndBitIsNormal, 1},
        // The board's own.
        AskCase{kOnBoard, opt::PPC, 0}, AskCase{kOnBoard, opt::AUTOPOLL, 0},
        AskCase{kOnBoard, opt::CICPROT, 0}, AskCase{kOnBoard, opt::IRQ, 0},
        AskCase{kOnBoard, opt::SC, 1}, AskCase{kOnBoard, opt::SRE, 1},
        AskCase{kOnBoard, opt::PP2, 0}, AskCase{kOnBoard, opt::TIMING, 1},
        AskCase{kOnBoard, opt::DMA, 0}, AskCase{kOnBoard, opt::EventQueue, 0},
        AskCase{kOnBoard, opt::SPollBit, 1}, AskCase{kOnBoard, opt::SendLLO, 0},
        AskCase{kOnBoard, opt::PPollTime, 12}, AskCase{kOnBoard, opt::HSCableLength, 0},
        AskCase{kOnBoard, opt::Ist, 0}, AskCase{kOnBoard, opt::Rsv, 0},
        AskCase{kOnBoard, opt::SevenBitEOS, 1},
        // A device's own.
        AskCase{kOnDevice, opt::READDR, 0}, AskCase{kOnDevice, opt::SPollTime, 11},
        AskCase{kOnDevice, opt::UnAddr, 0},
        // The board's on a device, a device's on the board: EARG, as
        // ibtest expects (an ECAP makes it abort).
        AskCase{kOnDevice, opt::SC, kRefusedAsk}, AskCase{kOnDevice, opt::AUTOPOLL, kRefusedAsk},
        AskCase{kOnDevice, opt::PPC, kRefusedAsk},
        AskCase{kOnDevice, opt::SevenBitEOS, kRefusedAsk},
        AskCase{kOnBoard, opt::READDR, kRefusedAsk}, AskCase{kOnBoard, opt::UnAddr, kRefusedAsk},
        AskCase{kOnBoard, opt::SPollTime, kRefusedAsk},
        // Numbers linux-gpib has no option for (0x25 is NI's IbcEOS).
        AskCase{kOnBoard, 0x25, kRefusedAsk}, AskCase{kOnDevice, 0, kRefusedAsk},
        AskCase{kOnDevice, 0x1C, kRefusedAsk}));

// ibconfig, and ibask after it.
struct ConfigCase {
  Where where;
  std::int16_t option;
  std::int16_t value;
  int refused;            // the error, 0 when it is taken
  // Rows that are refused put 0 here, and it is not looked at.
  std::int32_t readBack;  // what ibask answers after a taken value
};

class Changes : public Settings, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(Changes, AreTakenOrRefusedAsLinuxGpibDoes) {
  const ConfigCase& c = GetParam();
  const std::int16_t ud = c.where == kOnBoard ? 0 : handle;
  std::int32_t before = 0;
  // The question may itself be refused, as for AUTOPOLL on a device, so this is recorded and not
  // asserted. SevenBitEOS on the board is the opposite case: it can be asked but not set.
  const bool asked = !hasError(board.ibask(ud, c.option, before));
  const IbStatus s = board.ibconfig(ud, c.option, c.value);
  SCOPED_TRACE(Named(c.where, c.option) + " = " + std::to_string(c.value));
  if (c.refused != 0) {
    EXPECT_TRUE(hasError(s));
    // Read before ibask is called again, since that call may report an error of its own.
    EXPECT_EQ(board.iberr(), c.refused);
    std::int32_t after = 0;
    if (asked) {
      ASSERT_FALSE(hasError(board.ibask(ud, c.option, after)));
      EXPECT_EQ(after, before);  // a refused value changes nothing
    }
    return;
  }
  ASSERT_FALSE(hasError(s));
  std::int32_t after = -1;
  ASSERT_FALSE(hasError(board.ibask(ud, c.option, after)));
  // A taken value need not read back as given. Flags are normalised, so EOT 5 reads 1, PP2 4 reads
  // 1 and EOSwrt 1 reads 0x800. Other values are accepted without effect: SRE 0 still reads 1, and
  // HSCableLength 15 still reads 0.
  EXPECT_EQ(after, c.readBack);
}

// Several rows sit on either side of a limit: TIMING takes 3 and refuses 4, HSCableLength takes 15
// and refuses 16. Time-out codes end at 17, so 18 is refused for TMO and SPollTime alike. gtest
// builds a new fixture object for every row, so each row starts from the first answers and not
// from the changes of the row before.
INSTANTIATE_TEST_SUITE_P(
    Table, Changes,
    ::testing::Values(
        ConfigCase{kOnDevice, opt::PAD, 9, 0, 9}, ConfigCase{kOnDevice, opt::PAD, 31, err::EARG, 0},
        ConfigCase{kOnBoard, opt::PAD, 3, 0, 3}, ConfigCase{kOnDevice, opt::SAD, 0x65, 0, 0x65},
        ConfigCase{kOnDevice, opt::SAD, 0x7F, err::EARG, 0},
        ConfigCase{kOnBoard, opt::TMO, 9, 0, 9}, ConfigCase{kOnBoard, opt::TMO, 18, err::EARG, 0},
        ConfigCase{kOnDevice, opt::TMO, -1, err::EARG, 0}, ConfigCase{kOnBoard, opt::EOT, 0, 0, 0},
        ConfigCase{kOnDevice, opt::EOT, 5, 0, 1}, ConfigCase{kOnDevice, opt::EOSwrt, 1, 0, 0x800},
        ConfigCase{kOnDevice, opt::EOScmp, 0, 0, 0}, ConfigCase{kOnBoard, opt::EOSrd, 1, 0, 0x400},
        ConfigCase{kOnDevice, opt::EOSchar, 0x0D, 0, 0x0D},
        ConfigCase{kOnDevice, opt::EOSchar, 0x100, err::EARG, 0},
        ConfigCase{kOnDevice, opt::ReadAdjust, 0, 0, 0},
        ConfigCase{kOnDevice, opt::ReadAdjust, 1, ECAP, 0},
        ConfigCase{kOnBoard, opt::WriteAdjust, 2, ECAP, 0},
        ConfigCase{kOnDevice, opt::EndBitIsNormal, 1, 0, 1},
        ConfigCase{kOnDevice, opt::EndBitIsNormal, 0, ECAP, 0},
        ConfigCase{kOnDevice, opt::BNA, 0, 0, 0}, ConfigCase{kOnDevice, opt::BNA, 1, err::EARG, 0},
        // The board's index is answered, not changed.
        ConfigCase{kOnBoard, opt::BNA, 0, err::EARG, 0},
        ConfigCase{kOnDevice, opt::READDR, 3, 0, 1}, ConfigCase{kOnDevice, opt::UnAddr, 1, 0, 1},
        ConfigCase{kOnDevice, opt::SPollTime, 13, 0, 13},
        ConfigCase{kOnDevice, opt::SPollTime, 18, err::EARG, 0},
        ConfigCase{kOnBoard, opt::AUTOPOLL, 1, 0, 1}, ConfigCase{kOnBoard, opt::CICPROT, 0, 0, 0},
        ConfigCase{kOnBoard, opt::CICPROT, 1, ECAP, 0}, ConfigCase{kOnBoard, opt::IRQ, 1, 0, 0},
        ConfigCase{kOnBoard, opt::IRQ, 0, ECAP, 0}, ConfigCase{kOnBoard, opt::SC, 1, 0, 1},
        ConfigCase{kOnBoard, opt::SC, 0, ECAP, 0}, ConfigCase{kOnBoard, opt::SRE, 0, 0, 1},
        ConfigCase{kOnBoard, opt::PP2, 4, 0, 1},
        // Not in local configuration mode: the board cannot configure itself.
        ConfigCase{kOnBoard, opt::PPC, 0x61, ECAP, 0},
        ConfigCase{kOnBoard, opt::PPC, 0x20, err::EARG, 0},
        ConfigCase{kOnBoard, opt::TIMING, 3, 0, 3},
        ConfigCase{kOnBoard, opt::TIMING, 4, err::EARG, 0}, ConfigCase{kOnBoard, opt::DMA, 1, 0, 0},
        ConfigCase{kOnBoard, opt::DMA, 0, ECAP, 0}, ConfigCase{kOnBoard, opt::EventQueue, 1, 0, 1},
        ConfigCase{kOnBoard, opt::SPollBit, 0, 0, 1}, ConfigCase{kOnBoard, opt::SendLLO, 0, 0, 0},
        ConfigCase{kOnBoard, opt::SendLLO, 1, ECAP, 0},
        ConfigCase{kOnBoard, opt::PPollTime, 5, 0, 5},
        ConfigCase{kOnBoard, opt::HSCableLength, 15, 0, 0},
        ConfigCase{kOnBoard, opt::HSCableLength, 16, err::EARG, 0},
        ConfigCase{kOnBoard, opt::Ist, 1, 0, 1}, ConfigCase{kOnBoard, opt::Rsv, 0x41, 0, 0x41},
        ConfigCase{kOnBoard, opt::Rsv, 0x100, err::EARG, 0},
        // ibask only, and options of the other kind of descriptor.
        ConfigCase{kOnBoard, opt::SevenBitEOS, 1, err::EARG, 0},
        ConfigCase{kOnDevice, opt::AUTOPOLL, 1, err::EARG, 0},
        ConfigCase{kOnDevice, opt::SRE, 1, err::EARG, 0},
        ConfigCase{kOnBoard, opt::UnAddr, 1, err::EARG, 0},
        ConfigCase{kOnBoard, opt::READDR, 1, err::EARG, 0},
        ConfigCase{kOnBoard, 0x25, 0x140A, err::EARG, 0}));

TEST_F(Settings, ParallelPollsAreConfiguredInLocalMode) {
  // PP2 has to come first: without local mode a PPC byte of this kind is refused with ECAP, as the
  // 0x61 row of the table shows.
  ASSERT_FALSE(hasError(board.ibconfig(0, opt::PP2, 1)));
  // 0x63 belongs to the parallel poll enable bytes, 0x60 to 0x6F. 0x20 in the table does not, and
  // gets EARG.
  ASSERT_FALSE(hasError(board.ibconfig(0, opt::PPC, 0x63)));
  std::int32_t value = 0;
  ASSERT_FALSE(hasError(board.ibask(0, opt::PPC, value)));
  EXPECT_EQ(value, 0x63);
}

// Going online again resets even the options that ibdev has no argument for. Both are first set to
// something other than their opening values, 0 and 11, so a reset that did nothing would show.
TEST_F(Settings, OnlineAgainADeviceHasItsOpenSettingsBack) {
  ASSERT_FALSE(hasError(board.ibconfig(handle, opt::UnAddr, 1)));
  ASSERT_FALSE(hasError(board.ibconfig(handle, opt::SPollTime, 3)));
  // With 1 the handle stays valid, which the questions below rely on; with 0 it would be released.
  ASSERT_FALSE(hasError(board.ibonl(handle, 1)));
  // Neither -1 is an expected answer, so a value that was not written cannot pass for one.
  std::int32_t unaddr = -1;
  std::int32_t spoll = -1;
  ASSERT_FALSE(hasError(board.ibask(handle, opt::UnAddr, unaddr)));
  ASSERT_FALSE(hasError(board.ibask(handle, opt::SPollTime, spoll)));
  EXPECT_EQ(unaddr, 0);
  EXPECT_EQ(spoll, 11);
}

// Runs over the option table itself, so an option added there is covered without a new row here.
// Only whether ibask answers is checked; the values are the business of FirstAnswers.
TEST_F(Settings, EveryOptionOfTheTableIsAnsweredOnTheDescriptorsItBelongsTo) {
  for (const BoardOption* o = OptionsBegin(); o != OptionsEnd(); ++o) {
    SCOPED_TRACE(o->name);
    std::int32_t value = 0;
    // The board must refuse exactly the options of device scope, and the next line has the device
    // refuse exactly those of board scope. An option with any other scope must be answered on
    // both.
    EXPECT_EQ(hasError(board.ibask(0, o->number, value)), o->scope == OptionScope::kDevice);
    EXPECT_EQ(hasError(board.ibask(handle, o->number, value)), o->scope == OptionScope::kBoard);
  }
}

}  // namespace
}  // namespace kerrow::sim::testing
