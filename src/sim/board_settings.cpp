// The settings of the simulated board's descriptors: ibconfig and ibask on
// the table of board_options.h.
#include "sim/board_options.h"
#include "sim/simulated_board.h"

namespace kerrow::sim {

namespace err = kerrow::link::err;
using kerrow::link::IbStatus;

namespace {

constexpr int ECAP = 11;

// For a device the second test reads "not a board option", which lets kDevice through.
bool Belongs(const BoardOption& o, bool board) {
  return o.scope == OptionScope::kAny || (o.scope == OptionScope::kBoard) == board;
}

// The end-of-string bit an option stands for, 0 for the others.
std::int16_t EosBit(std::int16_t option) {
  switch (option) {
    case option::EOSrd:
      return kerrow::link::REOS;
    case option::EOSwrt:
      return kerrow::link::XEOS;
    case option::EOScmp:
      return kerrow::link::BIN;
    default:
      return 0;
  }
}

// An option without readBack answers its initial value even after ibconfig has stored another one.
std::int32_t Kept(const std::map<std::int16_t, std::int32_t>& kept, const BoardOption& o) {
  const auto it = kept.find(o.number);
  return o.readBack && it != kept.end() ? it->second : o.initial;
}

}  // namespace

std::int16_t SimulatedBoard::boardTmo() const {
  return static_cast<std::int16_t>(Kept(boardOwn_, *FindOption(option::TMO)));
}

// A null `d` means the board. Number, scope and value are all checked before anything is stored,
// so a refused call leaves the settings as they were.
IbStatus SimulatedBoard::configure(Device* d, std::int16_t number, std::int16_t value) {
  const bool board = d == nullptr;
  const BoardOption* o = FindOption(number);
  // BNA: ibask answers it for any descriptor, ibconfig only for a device.
  if (o == nullptr || !o->configurable || !Belongs(*o, board) || (board && number == option::BNA)) {
    return fail(err::EARG);
  }
  if (const int refused = o->refuse(value)) return fail(refused);
  if (board) {
    // A parallel poll answer is configured by the board itself only in
    // local configuration mode (PP2).
    if (number == option::PPC && Kept(boardWide_, *FindOption(option::PP2)) == 0) {
      // PP2 has to be set to nonzero first; until then even a PPC value of 0 is refused here.
      return fail(ECAP);
    }
    if (number == kerrow::link::IbcAUTOPOLL) {
      // autopoll_ is what setting() answers from; switching it off also drops what is queued.
      autopoll_ = value != 0;
      if (!autopoll_) autopollQueue_.clear();
    }
    // Any nonzero value is kept as 1, so setting 5 reads back as 1.
    if (number == option::PP2) value = value != 0 ? 1 : 0;
    (o->perDescriptor ? boardOwn_ : boardWide_)[number] = value;
    return boardStatus();
  }
  DeviceSettings& s = d->now;
  if (number == option::TMO) {
    s.tmo = value;
  } else if (number == option::EOT) {
    s.eot = value != 0;
  } else if (number == option::PAD) {
    s.pad = value;
  } else if (number == option::SAD) {
    s.sad = value;
  } else if (number == option::EOSchar) {
    // Only the low byte is replaced, the flag bits above it stay. Byte() has already held the
    // value to 0..0xFF, so it cannot spill into them: a low byte of 0x0A given 0x0D becomes 0x0D.
    s.eos = static_cast<std::int16_t>((s.eos & ~0xFF) | value);
  } else if (const std::int16_t bit = EosBit(number)) {
    s.eos = static_cast<std::int16_t>(value != 0 ? (s.eos | bit) : (s.eos & ~bit));
  } else {
    // Options without a field of their own land in this map; the two on/off ones are stored as 0
    // or 1.
    s.kept[number] = (number == option::READDR || number == option::UnAddr) ? value != 0 : value;
  }
  return deviceStatus(*d);
}

// The table entry is used without a null check, so callers must pass a number FindOption knows, as
// ibask makes sure of.
std::int32_t SimulatedBoard::setting(const Device* d, std::int16_t number) const {
  const BoardOption& o = *FindOption(number);
  if (d == nullptr) {
    if (number == kerrow::link::IbcAUTOPOLL) return autopoll_ ? 1 : 0;
    if (number == option::EOT || number == option::EOSchar || EosBit(number) != 0) {
      const std::int32_t v = Kept(boardOwn_, o);
      // A flag set to any nonzero value answers with its own bit: EOSrd set to 1 reads back as
      // REOS.
      return EosBit(number) != 0 && v != 0 ? EosBit(number) : v;
    }
    return Kept(o.perDescriptor ? boardOwn_ : boardWide_, o);
  }
  const DeviceSettings& s = d->now;
  const auto eos = static_cast<std::uint16_t>(s.eos);
  switch (number) {
    case option::PAD:
      return s.pad;
    case option::SAD:
      return s.sad;
    case option::TMO:
      return s.tmo;
    case option::EOT:
      return s.eot ? 1 : 0;
    case option::EOSchar:
      return eos & 0xFF;
    case option::EOSrd:
    case option::EOSwrt:
    case option::EOScmp:
      // linux-gpib answers the flag's own bit of the end-of-string mode.
      return eos & static_cast<std::uint16_t>(EosBit(number));
    case option::SPollTime:
      // Until it is set itself, the serial poll time follows the device's current TMO: with TMO
      // changed to 10, this answers 10.
      return s.kept.count(number) != 0 ? s.kept.at(number) : s.tmo;
    default:
      return Kept(s.kept, o);
  }
}

IbStatus SimulatedBoard::ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) {
  beforeCall();
  if (ud == kBoard) return configure(nullptr, option, value);
  Device* d = device(ud);
  if (!d) return badDescriptor(ud);
  return configure(d, option, value);
}

IbStatus SimulatedBoard::ibask(std::int16_t ud, std::int16_t number, std::int32_t& value) {
  beforeCall();
  const Device* d = nullptr;
  if (ud != kBoard) {
    d = device(ud);
    if (!d) return badDescriptor(ud);
  }
  const BoardOption* o = FindOption(number);
  // Unlike ibconfig, this does not look at `configurable`: 7BitEOS on a board answers 1 here,
  // though ibconfig refuses it with EARG. On failure `value` is left untouched.
  if (o == nullptr || !Belongs(*o, d == nullptr)) return fail(err::EARG);
  value = setting(d, number);
  return d == nullptr ? boardStatus() : deviceStatus(*d);
}

}  // namespace kerrow::sim
