#pragma once
// The settings of a descriptor that ibconfig changes and ibask reads back:
// every option linux-gpib 4.3.7 knows, with the descriptors it belongs to,
// the values ibconfig takes and what ibask answers. NI's ni4882 numbers the
// same options the same way; its own extras (IbcEOS) are its face's
// (sim/driver/).
//
// An option of the wrong kind of descriptor (a board's on a device, or a
// device's on a board) is EARG, as a number nobody knows is; so are values
// out of range. ECAP stays for what linux-gpib itself cannot do (byte
// swapping, END on EOI only, disabling interrupts or DMA, the pass-control
// protocol, local lockout on open, parallel polls while the board is not in
// local configuration mode) and for what the simulated bus has no bus
// lines for (giving up system control).

#include <cstdint>

namespace kerrow::sim {

enum class OptionScope : std::uint8_t { kAny, kBoard, kDevice };

struct BoardOption {
  std::int16_t number;
  const char* name;
  OptionScope scope;
  // ibconfig takes the option (ibask takes every one of the table).
  bool configurable;
  // The error for a value ibconfig does not take, 0 when it takes it.
  int (*refuse)(std::int32_t value);
  // What ibask answers before any ibconfig.
  std::int32_t initial;
  // ibask reads back what ibconfig set; false: it always answers `initial`
  // (an option the library takes and does nothing with).
  bool readBack;
  // Each descriptor of a board holds its own (linux-gpib keeps these in the
  // descriptor, the rest in the board); every device setting is its own.
  bool perDescriptor;
};

// The option of that number, or null when linux-gpib has none.
const BoardOption* FindOption(std::int16_t number);

// The whole table, for listing it.
const BoardOption* OptionsBegin();
const BoardOption* OptionsEnd();

namespace option {
constexpr std::int16_t PAD = 0x1;
constexpr std::int16_t SAD = 0x2;
constexpr std::int16_t TMO = 0x3;
constexpr std::int16_t EOT = 0x4;
constexpr std::int16_t PPC = 0x5;
constexpr std::int16_t READDR = 0x6;
constexpr std::int16_t AUTOPOLL = 0x7;
constexpr std::int16_t CICPROT = 0x8;
constexpr std::int16_t IRQ = 0x9;
constexpr std::int16_t SC = 0xA;
constexpr std::int16_t SRE = 0xB;
constexpr std::int16_t EOSrd = 0xC;
constexpr std::int16_t EOSwrt = 0xD;
constexpr std::int16_t EOScmp = 0xE;
constexpr std::int16_t EOSchar = 0xF;
constexpr std::int16_t PP2 = 0x10;
constexpr std::int16_t TIMING = 0x11;
constexpr std::int16_t DMA = 0x12;
constexpr std::int16_t ReadAdjust = 0x13;
constexpr std::int16_t WriteAdjust = 0x14;
constexpr std::int16_t EventQueue = 0x15;
constexpr std::int16_t SPollBit = 0x16;
constexpr std::int16_t SendLLO = 0x17;
constexpr std::int16_t SPollTime = 0x18;
constexpr std::int16_t PPollTime = 0x19;
constexpr std::int16_t EndBitIsNormal = 0x1A;
constexpr std::int16_t UnAddr = 0x1B;
constexpr std::int16_t HSCableLength = 0x1F;
constexpr std::int16_t Ist = 0x20;
constexpr std::int16_t Rsv = 0x21;
constexpr std::int16_t BNA = 0x200;
constexpr std::int16_t SevenBitEOS = 0x1000;
}  // namespace option

}  // namespace kerrow::sim
