#pragma once
// The driver interface over one loaded NI-488.2 compatible library.
//
// Besides forwarding, this layer refuses a few arguments itself, without
// calling the library, so that every library answers them the same way and
// none can be made to misbehave: linux-gpib 4.3.5 and 4.3.6 accept a primary
// address of -1 and may crash on a rejected open, take an unknown time-out
// code as "wait for ever", and a negative byte count would reach the library
// as a huge size.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "link/gpib_driver.h"
#include "link/system/driver_calls.h"
#include "link/system/open_failure_reason.h"
#include "link/system/shared_library.h"

namespace kerrow::link {

// The bus name of the machine's own GPIB boards, whichever library drives them.
inline constexpr const char* kMachineBus = "gpib";

template <class Family>
class LibraryDriver final : public GpibDriver {
 public:
  using Calls = calls::CallSet<Family>;

  // Resolves the calls of `library`. Null when a required call is missing;
  // `missingCalls` then names every one of them, separated by ", ".
  static std::unique_ptr<GpibDriver> Bind(SharedLibrary library, std::string& missingCalls) {
    Calls c;
    missingCalls.clear();
    auto require = [&](const char* name, auto& entry) {
      if (!Resolve(library, name, entry)) {
        missingCalls += missingCalls.empty() ? name : std::string(", ") + name;
      }
    };
    require("ibconfig", c.ibconfig);
    require("ibdev", c.ibdev);
    require("ibln", c.ibln);
    require("ibonl", c.ibonl);
    require("ibwrt", c.ibwrt);
    require("ibrd", c.ibrd);
    require("ibrsp", c.ibrsp);
    require("ibwait", c.ibwait);
    // ThreadIbcntl is deliberately not used: ni4882.h has it as a macro only.
    Resolve(library, "ThreadIbsta", c.ThreadIbsta);
    Resolve(library, "ThreadIberr", c.ThreadIberr);
    Resolve(library, "ThreadIbcnt", c.ThreadIbcnt);
    Resolve(library, "kerrow_sim_bus_name", c.kerrow_sim_bus_name);
    if (!missingCalls.empty()) {
      return nullptr;
    }
    return std::unique_ptr<GpibDriver>(new LibraryDriver(std::move(library), c));
  }

  IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) override {
    return Finish(calls_.ibconfig(ud, option, value));
  }

  IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                 std::int16_t eot, std::int16_t eos, std::int16_t& handle) override {
    handle = -1;
    whyOpenFailed_ = OpenFailure::kUnexplained;
    if (!IsPrimaryAddress(pad) || !IsOpenSecondary(sad) || !IsTimeoutCode(tmo)) {
      return Refuse(err::EARG);
    }
    const int descriptor = calls_.ibdev(board, pad, sad, tmo, eot, Bits(eos));
    // ibdev returns the descriptor, not the status. linux-gpib leaves ERR
    // clear on some refusals (4.3.7) and does not copy its thread status to
    // the globals on others, so the -1 is what counts.
    IbStatus status = calls_.ThreadIbsta != nullptr ? Low16(calls_.ThreadIbsta()) : IbStatus{0};
    Capture();
    if (descriptor < 0) {
      whyOpenFailed_ = Explain(board);
      return static_cast<IbStatus>(status | sta::ERR);
    }
    if (descriptor > std::numeric_limits<std::int16_t>::max()) {
      // The panel holds handles in 16 bits. A descriptor it cannot hold would
      // be a device nobody could address or take offline, so give it back.
      calls_.ibonl(descriptor, 0);
      return Refuse(err::EDVR);
    }
    handle = static_cast<std::int16_t>(descriptor);
    return status;
  }

  IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                std::int16_t& listener) override {
    short found = 0;
    const IbStatus status = Finish(calls_.ibln(board, pad, sad, &found));
    // A failed probe found nobody, whatever the library left in the flag.
    listener = hasError(status) ? std::int16_t{0} : static_cast<std::int16_t>(found);
    return status;
  }

  IbStatus ibonl(std::int16_t ud, std::int16_t value) override {
    return Finish(calls_.ibonl(ud, value));
  }

  IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) override {
    if (!IsBuffer(bytes, count)) {
      return Refuse(err::EARG);
    }
    return Finish(calls_.ibwrt(ud, bytes, static_cast<typename Family::Count>(count)));
  }

  IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override {
    if (!IsBuffer(storage, count)) {
      return Refuse(err::EARG);
    }
    return Finish(calls_.ibrd(ud, storage, static_cast<typename Family::Count>(count)));
  }

  IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override {
    char polled = 0;
    const IbStatus status = Finish(calls_.ibrsp(ud, &polled));
    if (!hasError(status)) {
      response = static_cast<std::uint8_t>(static_cast<unsigned char>(polled));
    }
    return status;
  }

  IbStatus ibwait(std::int16_t ud, std::int16_t mask) override {
    return Finish(calls_.ibwait(ud, Bits(mask)));
  }

  int iberr() const override { return iberr_; }
  std::int32_t ibcnt() const override { return ibcnt_; }

  // A real driver reaches the machine's boards, which every program of any
  // user shares. The simulator's library names its own bus, or none for a
  // bus of the calling process alone.
  std::string BusName() const override {
    if (calls_.kerrow_sim_bus_name == nullptr) return kMachineBus;
    const char* name = calls_.kerrow_sim_bus_name();
    if (name == nullptr || name[0] == '\0') return {};
    return std::string("sim:") + name;
  }

  OpenFailure WhyOpenFailed() const override { return whyOpenFailed_; }

  // The simulator's drop-in library names its bus; no other library has
  // that call.
  bool IsSimulator() const override { return calls_.kerrow_sim_bus_name != nullptr; }

 private:
  LibraryDriver(SharedLibrary library, const Calls& c) : library_(std::move(library)), calls_(c) {}

  template <class Entry>
  static bool Resolve(const SharedLibrary& library, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(library.Find(name));
    return entry != nullptr;
  }

  static constexpr bool IsPrimaryAddress(std::int16_t pad) { return pad >= 0 && pad <= 30; }
  // No secondary address, or 0x60 + 0..30. linux-gpib up to 4.3.6 takes the
  // same path as for a bad primary address on anything else.
  static constexpr bool IsOpenSecondary(std::int16_t sad) {
    return sad == NO_SAD || (sad >= 0x60 && sad <= 0x7E);
  }
  static constexpr bool IsTimeoutCode(std::int16_t tmo) { return tmo >= 0 && tmo <= 17; }
  static constexpr bool IsBuffer(const void* bytes, std::int32_t count) {
    return count >= 0 && (count == 0 || bytes != nullptr);
  }

  // Masks and end-of-string modes are bit sets: keep all 16 bits positive.
  static constexpr int Bits(std::int16_t value) {
    return static_cast<int>(static_cast<std::uint16_t>(value));
  }

  template <class Value>
  static constexpr IbStatus Low16(Value status) {
    return static_cast<IbStatus>(static_cast<std::uint32_t>(status) & 0xFFFFu);
  }

  static std::int32_t ToCount(typename Family::Accessor count) {
    if constexpr (std::is_signed_v<typename Family::Accessor>) {
      return static_cast<std::int32_t>(count);
    } else {
      constexpr auto most =
          static_cast<typename Family::Accessor>(std::numeric_limits<std::int32_t>::max());
      return count > most ? std::numeric_limits<std::int32_t>::max()
                          : static_cast<std::int32_t>(count);
    }
  }

  // Error code and count of the call just made. Without the accessors they
  // are unknown: a library that lacks them reports EDVR and 0.
  void Capture() {
    iberr_ = calls_.ThreadIberr != nullptr ? static_cast<int>(calls_.ThreadIberr()) : err::EDVR;
    ibcnt_ = calls_.ThreadIbcnt != nullptr ? ToCount(calls_.ThreadIbcnt()) : 0;
  }

  // The failed open's cause in the terms of the library's family, from the
  // error code and count just captured.
  OpenFailure Explain(std::int16_t board) const {
    if constexpr (std::is_same_v<Family, calls::LinuxGpib>) {
      return LinuxGpibOpenFailure(iberr_, ibcnt_, LinuxGpibFilesOf(board));
    } else {
      return NiOpenFailure(iberr_);
    }
  }

  template <class Value>
  IbStatus Finish(Value status) {
    Capture();
    return Low16(status);
  }

  IbStatus Refuse(int code) {
    iberr_ = code;
    ibcnt_ = 0;
    return sta::ERR;
  }

  SharedLibrary library_;
  Calls calls_;
  int iberr_ = err::EDVR;
  std::int32_t ibcnt_ = 0;
  OpenFailure whyOpenFailed_ = OpenFailure::kUnexplained;
};

}  // namespace kerrow::link
