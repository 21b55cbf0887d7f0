// The simulator as NI's ni4882.dll on Windows: the calls of NI-488.2's
// ni4882.h (ni4882_api.h), with NI's types and calling convention, on one
// simulated board 0 with the Kerrow controller at address 7, on the bus
// that every program of the user shares (kerrow-sim-bus.exe, started by the
// first program that calls; sim/bus/bus_client_windows.cpp). The calls and
// the 488.2 routines are those of linux-gpib's face too (gpib_calls.h); here
// the results are the board's own, as NI reports them:
// - a descriptor that is not open is EHDL; a board index that is not
//   configured is EDVR, and so is a name ibfind does not know;
// - iberr is 0 after a call without ERR; ibcnt counts the bytes of a
//   transfer and is 0 after any other call;
// - what a simulated bus cannot do (command bytes, parallel polls, passing
//   control, DMA, notification callbacks) answers ECAP.
// Besides ni4882.h's calls, the settings that ni4882.h makes macros over
// ibconfig (ibtmo, ibeos, ibpad...) are functions as well, as gpib-32.dll
// has them, for loaders that look them up by name.

#define KERROW_NI4882_BUILDING 1
#include "sim/driver/ni4882_api.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <string>

#include "sim/bus/bus_address_windows.h"
#include "sim/driver/call_trace.h"
#include "sim/driver/gpib_calls.h"
#include "sim/driver/ni_face.h"

// NI's conventions for the calls shared with libgpib.so.0.
const kerrow::sim::driver::Conventions kerrow::sim::driver::kConventions{false};

namespace {

namespace driver = kerrow::sim::driver;
namespace trace = kerrow::sim::trace;
using driver::ERR;
using driver::Fail;
using driver::kAny;
using driver::kBoardOnly;
using driver::kDeviceOnly;
using driver::Result;
using driver::Touch;
using driver::Unsupported;
using kerrow::sim::driver::ni_face::Args;
using kerrow::sim::driver::ni_face::Count;
using kerrow::sim::driver::ni_face::Eot;
using kerrow::sim::driver::ni_face::Named;
using kerrow::sim::driver::ni_face::Newline;
using kerrow::sim::driver::ni_face::Traced;

thread_local Result threadResult;
std::atomic<int> processIbsta{0};
std::atomic<int> processIberr{0};
std::atomic<long> processIbcnt{0};

// A name of ASCII letters as narrow text; anything else is no name ibfind
// or ibbna knows.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text != nullptr && *text != L'\0'; ++text) {
    if (*text < 0x20 || *text > 0x7E) return "\x01";
    out += static_cast<char>(*text);
  }
  return out;
}

int Find(const char* what, const std::string& name) {
  int ud = -1;
  Result r = driver::Find(name, ud);
  // NI: a name with no entry in the configuration is a driver error.
  if ((r.sta & ERR) && r.err == driver::EARG) r.err = driver::EDVR;
  Traced(std::string(what) + "(" + trace::Bytes(name.data(), static_cast<long>(name.size())) +
             ") -> " + std::to_string(ud),
         r);
  return ud;
}

}  // namespace

namespace kerrow::sim::driver::ni_face {

unsigned long Traced(const std::string& call, const Result& r) {
  threadResult = r;
  processIbsta = r.sta;
  processIberr = r.err;
  processIbcnt = r.cnt;
  if (trace::On()) trace::Line(call, r.sta, r.err, r.cnt);
  return static_cast<unsigned long>(r.sta);
}

std::string Args(std::initializer_list<long long> values) {
  std::string text;
  for (const long long v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return text;
}

std::string Named(const char* name, std::initializer_list<long long> values) {
  return std::string(name) + "(" + Args(values) + ")";
}

// A count as NI's size_t; beyond what the calls take, the largest one.
long long Count(size_t cnt) {
  const auto wide = static_cast<unsigned long long>(cnt);
  return wide > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX
                                                           : static_cast<long long>(wide);
}

bool Eot(int eotMode) { return eotMode != KERROW_NI_NULLend; }
bool Newline(int eotMode) { return eotMode == KERROW_NI_NLend; }

}  // namespace kerrow::sim::driver::ni_face

extern "C" {

// Not one of NI's calls: the name of the bus this library reaches (its
// pipe's name), the same in every program on it and different for every
// other bus of any user. The panel takes its one-panel-per-controller lock
// on it. The plain C calling convention, as the panel's loader calls it.
KERROW_NI4882_API const char* kerrow_sim_bus_name(void);
const char* kerrow_sim_bus_name(void) {
  static const std::string name = [] {
    const std::wstring pipe = kerrow::sim::bus::PipeName();
    // Letters, digits and a few marks only (bus_name.h), so plain ASCII.
    std::string narrow;
    for (const wchar_t c : pipe) narrow += static_cast<char>(c);
    return narrow;
  }();
  return name.c_str();
}

// --- results ------------------------------------------------------------------

unsigned long KERROW_NI488CC Ibsta(void) { return static_cast<unsigned long>(processIbsta.load()); }
unsigned long KERROW_NI488CC Iberr(void) { return static_cast<unsigned long>(processIberr.load()); }
unsigned long KERROW_NI488CC Ibcnt(void) { return static_cast<unsigned long>(processIbcnt.load()); }
unsigned long KERROW_NI488CC ThreadIbsta(void) {
  return static_cast<unsigned long>(threadResult.sta);
}
unsigned long KERROW_NI488CC ThreadIberr(void) {
  return static_cast<unsigned long>(threadResult.err);
}
unsigned long KERROW_NI488CC ThreadIbcnt(void) {
  return static_cast<unsigned long>(threadResult.cnt);
}

// --- opening, reading and writing ------------------------------------------------

int KERROW_NI488CC ibdev(int board_index, int pad, int sad, int tmo, int eot, int eos) {
  int ud = -1;
  const Result r = driver::Open(board_index, pad, sad, tmo, eot, eos, ud);
  Traced("ibdev(" + Args({board_index, pad, sad, tmo, eot, eos}) + ") -> " + std::to_string(ud), r);
  return ud;
}

int KERROW_NI488CC ibfindA(const char* name) {
  return Find("ibfindA", name != nullptr ? name : "");
}
int KERROW_NI488CC ibfindW(const wchar_t* name) { return Find("ibfindW", Narrow(name)); }

unsigned long KERROW_NI488CC ibonl(int ud, int v) {
  return Traced(Named("ibonl", {ud, v}), driver::Offline(ud, v));
}

unsigned long KERROW_NI488CC ibwrt(int ud, const void* buf, size_t cnt) {
  const long long n = Count(cnt);
  const Result r = driver::Write(ud, buf, n);
  return Traced("ibwrt(" + std::to_string(ud) + ", " +
                    (buf != nullptr && n <= 256 ? trace::Bytes(buf, static_cast<long>(n)) : "...") +
                    ", " + std::to_string(cnt) + ")",
                r);
}

unsigned long KERROW_NI488CC ibrd(int ud, void* buf, size_t cnt) {
  const Result r = driver::Read(ud, buf, Count(cnt));
  return Traced(
      Named("ibrd", {ud, Count(cnt)}) + (!(r.sta & ERR) ? " -> " + trace::Bytes(buf, r.cnt) : ""),
      r);
}

// Carried out at once: the transfer is over when the call returns, and
// ibwait for CMPL finds it so.
unsigned long KERROW_NI488CC ibwrta(int ud, const void* buf, size_t cnt) {
  return Traced(Named("ibwrta", {ud, Count(cnt)}), driver::Write(ud, buf, Count(cnt)));
}
unsigned long KERROW_NI488CC ibrda(int ud, void* buf, size_t cnt) {
  return Traced(Named("ibrda", {ud, Count(cnt)}), driver::Read(ud, buf, Count(cnt)));
}

unsigned long KERROW_NI488CC ibrdfA(int ud, const char* file_path) {
  return Traced(Named("ibrdfA", {ud}), file_path == nullptr
                                           ? Fail(driver::EARG)
                                           : driver::ReadToFile(ud, std::fopen(file_path, "wb")));
}
unsigned long KERROW_NI488CC ibrdfW(int ud, const wchar_t* file_path) {
  return Traced(Named("ibrdfW", {ud}), file_path == nullptr
                                           ? Fail(driver::EARG)
                                           : driver::ReadToFile(ud, _wfopen(file_path, L"wb")));
}
unsigned long KERROW_NI488CC ibwrtfA(int ud, const char* file_path) {
  return Traced(Named("ibwrtfA", {ud}),
                file_path == nullptr ? Fail(driver::EARG)
                                     : driver::WriteFromFile(ud, std::fopen(file_path, "rb")));
}
unsigned long KERROW_NI488CC ibwrtfW(int ud, const wchar_t* file_path) {
  return Traced(Named("ibwrtfW", {ud}), file_path == nullptr
                                            ? Fail(driver::EARG)
                                            : driver::WriteFromFile(ud, _wfopen(file_path, L"rb")));
}

unsigned long KERROW_NI488CC ibrsp(int ud, char* spr) {
  const Result r = driver::Poll(ud, spr);
  return Traced(
      Named("ibrsp", {ud}) +
          (!(r.sta & ERR) ? " -> " + std::to_string(static_cast<unsigned char>(*spr)) : ""),
      r);
}

unsigned long KERROW_NI488CC ibwait(int ud, int mask) {
  return Traced(Named("ibwait", {ud, mask}), driver::Wait(ud, mask));
}

unsigned long KERROW_NI488CC ibln(int ud, int pad, int sad, short* listen) {
  const Result r = driver::Listen(ud, pad, sad, listen);
  return Traced(
      Named("ibln", {ud, pad, sad}) + (!(r.sta & ERR) ? " -> " + std::to_string(*listen) : ""), r);
}

unsigned long KERROW_NI488CC ibclr(int ud) {
  return Traced(Named("ibclr", {ud}), driver::Clear(ud));
}

// --- settings ---------------------------------------------------------------------

unsigned long KERROW_NI488CC ibconfig(int ud, int option, int v) {
  return Traced(Named("ibconfig", {ud, option, v}), driver::Config(ud, option, v));
}
unsigned long KERROW_NI488CC ibask(int ud, int option, int* v) {
  const Result r = driver::AskOption(ud, option, v);
  return Traced(Named("ibask", {ud, option}) + (!(r.sta & ERR) ? " -> " + std::to_string(*v) : ""),
                r);
}
unsigned long KERROW_NI488CC ibtmo(int ud, int v) {
  return Traced(Named("ibtmo", {ud, v}), driver::Config(ud, 0x3 /* IbcTMO */, v));
}
unsigned long KERROW_NI488CC ibeot(int ud, int v) {
  return Traced(Named("ibeot", {ud, v}), driver::Config(ud, 0x4 /* IbcEOT */, v != 0 ? 1 : 0));
}
unsigned long KERROW_NI488CC ibpad(int ud, int v) {
  return Traced(Named("ibpad", {ud, v}), driver::Config(ud, 0x1 /* IbcPAD */, v));
}
unsigned long KERROW_NI488CC ibsad(int ud, int v) {
  return Traced(Named("ibsad", {ud, v}), driver::Config(ud, 0x2 /* IbcSAD */, v));
}
unsigned long KERROW_NI488CC ibeos(int ud, int v) {
  return Traced(Named("ibeos", {ud, v}), driver::SetEos(ud, v));
}
unsigned long KERROW_NI488CC ibrsc(int ud, int v) {
  return Traced(Named("ibrsc", {ud, v}), driver::Config(ud, 0xA /* IbcSC */, v));
}
unsigned long KERROW_NI488CC ibbnaA(int ud, const char* board_name) {
  return Traced(Named("ibbnaA", {ud}),
                driver::BoardName(ud, board_name != nullptr ? board_name : ""));
}
unsigned long KERROW_NI488CC ibbnaW(int ud, const wchar_t* board_name) {
  return Traced(Named("ibbnaW", {ud}), driver::BoardName(ud, Narrow(board_name)));
}

// --- calls that need nothing done on a simulated bus -------------------------------

unsigned long KERROW_NI488CC ibloc(int ud) { return Traced(Named("ibloc", {ud}), Touch(ud, kAny)); }
unsigned long KERROW_NI488CC ibtrg(int ud) {
  return Traced(Named("ibtrg", {ud}), Touch(ud, kDeviceOnly));
}
unsigned long KERROW_NI488CC ibstop(int ud) {
  return Traced(Named("ibstop", {ud}), Touch(ud, kAny));
}
unsigned long KERROW_NI488CC ibsic(int ud) {
  return Traced(Named("ibsic", {ud}), Touch(ud, kBoardOnly));
}
unsigned long KERROW_NI488CC ibsre(int ud, int v) {
  return Traced(Named("ibsre", {ud, v}), driver::Config(ud, 0xB /* IbcSRE */, v));
}
unsigned long KERROW_NI488CC ibcac(int ud, int synchronous) {
  return Traced(Named("ibcac", {ud, synchronous}), Touch(ud, kBoardOnly));
}
unsigned long KERROW_NI488CC ibgts(int ud, int v) {
  return Traced(Named("ibgts", {ud, v}), Touch(ud, kBoardOnly));
}
unsigned long KERROW_NI488CC iblines(int ud, short* lines) {
  return Traced(Named("iblines", {ud}), driver::Lines(ud, lines));
}

// --- what a simulated bus cannot do ---------------------------------------------------

unsigned long KERROW_NI488CC ibcmd(int ud, const void*, size_t cnt) {
  return Traced(Named("ibcmd", {ud, Count(cnt)}), Unsupported(ud, kBoardOnly));
}
unsigned long KERROW_NI488CC ibcmda(int ud, const void*, size_t cnt) {
  return Traced(Named("ibcmda", {ud, Count(cnt)}), Unsupported(ud, kBoardOnly));
}
unsigned long KERROW_NI488CC ibdma(int ud, int v) {
  return Traced(Named("ibdma", {ud, v}), driver::Config(ud, 0x12 /* IbcDMA */, v));
}
unsigned long KERROW_NI488CC ibist(int ud, int v) {
  return Traced(Named("ibist", {ud, v}), driver::Config(ud, 0x20 /* IbcIst */, v));
}
unsigned long KERROW_NI488CC ibpct(int ud) { return Traced(Named("ibpct", {ud}), Unsupported(ud)); }
unsigned long KERROW_NI488CC ibppc(int ud, int v) {
  // A board's own answer to parallel polls; a device's needs command bytes.
  const Result r = Touch(ud, kBoardOnly);
  return Traced(Named("ibppc", {ud, v}),
                (r.sta & ERR) ? Unsupported(ud) : driver::Config(ud, 0x5 /* IbcPPC */, v));
}
unsigned long KERROW_NI488CC ibrpp(int ud, char*) {
  return Traced(Named("ibrpp", {ud}), Unsupported(ud));
}
unsigned long KERROW_NI488CC ibrsv(int ud, int v) {
  return Traced(Named("ibrsv", {ud, v}), driver::Config(ud, 0x21 /* IbcRsv */, v));
}
unsigned long KERROW_NI488CC ibpoke(int ud, long option, long v) {
  return Traced(Named("ibpoke", {ud, option, v}), Unsupported(ud));
}
// No callbacks: a program that asks for one polls with ibwait instead.
unsigned long KERROW_NI488CC ibnotify(int ud, int mask, KerrowNiNotifyCallback, void*) {
  return Traced(Named("ibnotify", {ud, mask}), Unsupported(ud));
}

}  // extern "C"
