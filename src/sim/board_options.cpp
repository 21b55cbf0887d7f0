#include "sim/board_options.h"

#include <iterator>

#include "link/gpib_driver.h"

namespace kerrow::sim {

namespace {

namespace err = kerrow::link::err;
constexpr int ECAP = 11;

int AnyValue(std::int32_t) { return 0; }
int Pad(std::int32_t v) { return v >= 0 && v <= 30 ? 0 : err::EARG; }
int Sad(std::int32_t v) { return v == 0 || (v >= 0x60 && v <= 0x7E) ? 0 : err::EARG; }
int TimeoutCode(std::int32_t v) { return v >= 0 && v <= 17 ? 0 : err::EARG; }
int Byte(std::int32_t v) { return v >= 0 && v <= 0xFF ? 0 : err::EARG; }
// What the library cannot do is refused as a missing capability.
int OffOnly(std::int32_t v) { return v == 0 ? 0 : ECAP; }
int OnOnly(std::int32_t v) { return v != 0 ? 0 : ECAP; }
// A parallel poll configuration byte: 0 (unconfigure) or PPE (0x60..0x7F).
int PollConfiguration(std::int32_t v) {
  return v == 0 || (v >= 0 && (v & ~0x1F) == 0x60) ? 0 : err::EARG;
}
// T1 delays 2 us, 500 ns and 350 ns.
int T1Delay(std::int32_t v) { return v >= 1 && v <= 3 ? 0 : err::EARG; }
int CableMetres(std::int32_t v) { return v >= 0 && v <= 15 ? 0 : err::EARG; }
// Board 0 is the only board there is to move a device to.
int BoardIndex(std::int32_t v) { return v == 0 ? 0 : err::EARG; }

constexpr auto kAny = OptionScope::kAny;
constexpr auto kBoard = OptionScope::kBoard;
constexpr auto kDevice = OptionScope::kDevice;

// From linux-gpib 4.3.7 lib/ibask.c and lib/ibconfig.c (and the calls they
// use: lib/ibPad.c, ibSad.c, ibTmo.c, ibppc.c, ibSic.c, ibbna.c, ibOnl.c
// for the values a descriptor starts with). A device's PAD, SAD, TMO, EOT
// and EOS settings start as it was opened with, SPollTime at its TMO.
//   number, name, scope, ibconfig takes it, refused values, initial,
//   read back, kept per descriptor
constexpr BoardOption kOptions[] = {
    {option::PAD, "PAD", kAny, true, Pad, 0, true, false},
    {option::SAD, "SAD", kAny, true, Sad, 0, true, false},
    {option::TMO, "TMO", kAny, true, TimeoutCode, 12 /* T3s */, true, true},
    {option::EOT, "EOT", kAny, true, AnyValue, 1, true, true},
    {option::PPC, "PPC", kBoard, true, PollConfiguration, 0, true, false},
    {option::READDR, "READDR", kDevice, true, AnyValue, 0, true, true},
    {option::AUTOPOLL, "AUTOPOLL", kBoard, true, AnyValue, 0, true, false},
    {option::CICPROT, "CICPROT", kBoard, true, OffOnly, 0, true, false},
    {option::IRQ, "IRQ", kBoard, true, OnOnly, 0, false, false},
    // Giving up system control: the simulated board is the bus's only
    // controller, and stays so.
    {option::SC, "SC", kBoard, true, OnOnly, 1, false, false},
    {option::SRE, "SRE", kBoard, true, AnyValue, 1, false, false},
    {option::EOSrd, "EOSrd", kAny, true, AnyValue, 0, true, true},
    {option::EOSwrt, "EOSwrt", kAny, true, AnyValue, 0, true, true},
    {option::EOScmp, "EOScmp", kAny, true, AnyValue, 0, true, true},
    {option::EOSchar, "EOSchar", kAny, true, Byte, 0, true, true},
    {option::PP2, "PP2", kBoard, true, AnyValue, 0, true, false},
    {option::TIMING, "TIMING", kBoard, true, T1Delay, 1 /* 2 us */, true, false},
    {option::DMA, "DMA", kBoard, true, OnOnly, 0, false, false},
    {option::ReadAdjust, "ReadAdjust", kAny, true, OffOnly, 0, true, true},
    {option::WriteAdjust, "WriteAdjust", kAny, true, OffOnly, 0, true, true},
    {option::EventQueue, "EventQueue", kBoard, true, AnyValue, 0, true, false},
    {option::SPollBit, "SPollBit", kBoard, true, AnyValue, 1, false, false},
    {option::SendLLO, "SendLLO", kBoard, true, OffOnly, 0, true, true},
    {option::SPollTime, "SPollTime", kDevice, true, TimeoutCode, 12, true, true},
    {option::PPollTime, "PPollTime", kBoard, true, TimeoutCode, 12, true, true},
    {option::EndBitIsNormal, "EndBitIsNormal", kAny, true, OnOnly, 1, true, true},
    {option::UnAddr, "UnAddr", kDevice, true, AnyValue, 0, true, true},
    {option::HSCableLength, "HSCableLength", kBoard, true, CableMetres, 0, false, false},
    {option::Ist, "Ist", kBoard, true, AnyValue, 0, true, false},
    {option::Rsv, "Rsv", kBoard, true, Byte, 0, true, false},
    // ibask answers the board index for any descriptor; ibconfig moves a
    // device to another board.
    {option::BNA, "BNA", kAny, true, BoardIndex, 0, true, true},
    {option::SevenBitEOS, "7BitEOS", kBoard, false, AnyValue, 1, false, false},
};

}  // namespace

const BoardOption* FindOption(std::int16_t number) {
  for (const BoardOption& o : kOptions) {
    if (o.number == number) return &o;
  }
  return nullptr;
}

const BoardOption* OptionsBegin() { return std::begin(kOptions); }
const BoardOption* OptionsEnd() { return std::end(kOptions); }

}  // namespace kerrow::sim
