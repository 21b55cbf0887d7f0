// The simulator as linux-gpib's libgpib.so.0: every call of linux-gpib's
// interface (linux_gpib.h), with its types, its symbol version
// (linux_exports.map) and its conventions for the results, on the simulated
// bus that every program on the machine shares (sim/bus/). A program built
// against linux-gpib, the panel's loader, linux-gpib's own tools and its
// Python binding run on it unchanged.
//
// linux-gpib's conventions, applied here to the board's answers:
// - iberr is set by every call: to the error when ERR is set, else 0;
// - ibcnt counts the bytes of a read or write; every other call leaves 0;
// - a write that sent EOI with its last byte reports END with CMPL; a read
//   that timed out reports ERR | TIMO | CMPL;
// - a descriptor that is not open, or a board with no configuration, is
//   EARG ("invalid descriptor"), and so is a device at the board's own
//   address 0;
// - every option of ibconfig and ibask that linux-gpib has, on the
//   descriptors linux-gpib takes it on (sim/board_options.h), and EARG on
//   the others;
// - what a simulated bus cannot do (command bytes, parallel polls, passing
//   control, events) answers ECAP, as an unsupported capability does.
// The calls themselves, and the 488.2 routines made of them, are those of
// ni4882.dll too (gpib_calls.h).

#define KERROW_GPIB_BUILDING 1
#include "sim/driver/linux_gpib.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/bus/bus_address_posix.h"
#include "sim/driver/call_trace.h"
#include "sim/driver/gpib_calls.h"
#include "sim/driver/linux_face.h"

// linux-gpib's conventions for the calls shared with ni4882.dll.
const kerrow::sim::driver::Conventions kerrow::sim::driver::kConventions{true};

extern "C" {
volatile int ibsta = 0;
volatile int iberr = 0;
volatile int ibcnt = 0;
volatile long ibcntl = 0;
}

namespace {

namespace driver = kerrow::sim::driver;
namespace trace = kerrow::sim::trace;
using driver::Fail;
using driver::kAny;
using driver::kBoardOnly;
using driver::kDeviceOnly;
using driver::Kind;
using driver::Result;
using driver::Touch;
using driver::Unsupported;

constexpr int ERR = KERROW_GPIB_ERR;
constexpr int EARG = KERROW_GPIB_EARG;

thread_local Result threadResult;
thread_local Result asyncResult;

// linux-gpib's name for a descriptor that is not open, or a board with no
// configuration, is EARG ("invalid descriptor").
Result AsLinuxGpib(Result r) {
  if (r.err == driver::EHDL || r.err == driver::ENEB) r.err = EARG;
  return r;
}

int Publish(const Result& r) {
  threadResult = r;
  ibsta = r.sta;
  iberr = r.err;
  ibcntl = r.cnt;
  ibcnt = static_cast<int>(r.cnt);
  return r.sta;
}

}  // namespace

namespace kerrow::sim::driver::linux_face {

int Traced(const std::string& call, const Result& result) {
  const Result r = AsLinuxGpib(result);
  Publish(r);
  if (trace::On()) trace::Line(call, r.sta, r.err, r.cnt);
  return r.sta;
}

std::string Args(std::initializer_list<long> values) {
  std::string text;
  for (const long v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return text;
}

std::string Named(const char* name, std::initializer_list<long> values) {
  return std::string(name) + "(" + Args(values) + ")";
}

bool Eot(int eotMode) { return eotMode != KERROW_GPIB_NULLend; }
bool Newline(int eotMode) { return eotMode == KERROW_GPIB_NLend; }

}  // namespace kerrow::sim::driver::linux_face

using kerrow::sim::driver::linux_face::Args;
using kerrow::sim::driver::linux_face::Eot;
using kerrow::sim::driver::linux_face::Named;
using kerrow::sim::driver::linux_face::Newline;
using kerrow::sim::driver::linux_face::Traced;

extern "C" {

// Not one of linux-gpib's calls: the name of the bus this library reaches,
// the same in every program on it and different for every other bus of any
// user (the path of its socket). The panel takes its one-panel-per-controller
// lock on it. Empty when there is no bus to reach.
KERROW_GPIB_API const char* kerrow_sim_bus_name(void);
const char* kerrow_sim_bus_name(void) {
  static const std::string name = [] {
    std::string error;
    const auto address = kerrow::sim::bus::LocateBus(error);
    return address ? address->socket : std::string();
  }();
  return name.c_str();
}

// --- results ------------------------------------------------------------------

int ThreadIbsta(void) { return threadResult.sta; }
int ThreadIberr(void) { return threadResult.err; }
int ThreadIbcnt(void) { return static_cast<int>(threadResult.cnt); }
long ThreadIbcntl(void) { return threadResult.cnt; }
int AsyncIbsta(void) { return asyncResult.sta; }
int AsyncIberr(void) { return asyncResult.err; }
int AsyncIbcnt(void) { return static_cast<int>(asyncResult.cnt); }
long AsyncIbcntl(void) { return asyncResult.cnt; }

// --- the calls the panel makes ----------------------------------------------------

int ibdev(int board_index, int pad, int sad, int timo, int send_eoi, int eosmode) {
  int ud = -1;
  const Result r = driver::Open(board_index, pad, sad, timo, send_eoi, eosmode, ud);
  Traced("ibdev(" + Args({board_index, pad, sad, timo, send_eoi, eosmode}) + ") -> " +
             std::to_string(ud),
         r);
  return ud;
}

int ibconfig(int ud, int option, int value) {
  return Traced(Named("ibconfig", {ud, option, value}), driver::Config(ud, option, value));
}

int ibln(int ud, int pad, int sad, short* found_listener) {
  const Result r = driver::Listen(ud, pad, sad, found_listener);
  return Traced(Named("ibln", {ud, pad, sad}) +
                    (!(r.sta & ERR) ? " -> " + std::to_string(*found_listener) : ""),
                r);
}

int ibonl(int ud, int onl) { return Traced(Named("ibonl", {ud, onl}), driver::Offline(ud, onl)); }

int ibwrt(int ud, const void* buf, long count) {
  const Result r = driver::Write(ud, buf, count);
  return Traced("ibwrt(" + std::to_string(ud) + ", " +
                    (count > 0 && buf != nullptr ? trace::Bytes(buf, count) : "\"\"") + ", " +
                    std::to_string(count) + ")",
                r);
}

int ibrd(int ud, void* buf, long count) {
  const Result r = driver::Read(ud, buf, count);
  return Traced(
      Named("ibrd", {ud, count}) + (!(r.sta & ERR) ? " -> " + trace::Bytes(buf, r.cnt) : ""), r);
}

int ibrsp(int ud, char* spr) {
  const Result r = driver::Poll(ud, spr);
  return Traced(
      Named("ibrsp", {ud}) +
          (!(r.sta & ERR) ? " -> " + std::to_string(static_cast<unsigned char>(*spr)) : ""),
      r);
}

int ibwait(int ud, int mask) { return Traced(Named("ibwait", {ud, mask}), driver::Wait(ud, mask)); }

// --- settings ---------------------------------------------------------------------

int ibtmo(int ud, int v) {
  return Traced(Named("ibtmo", {ud, v}), driver::Config(ud, KERROW_GPIB_IbcTMO, v));
}
int ibeot(int ud, int v) {
  return Traced(Named("ibeot", {ud, v}), driver::Config(ud, KERROW_GPIB_IbcEOT, v != 0 ? 1 : 0));
}
int ibpad(int ud, int v) {
  return Traced(Named("ibpad", {ud, v}), driver::Config(ud, KERROW_GPIB_IbcPAD, v));
}
int ibsad(int ud, int v) {
  return Traced(Named("ibsad", {ud, v}), driver::Config(ud, KERROW_GPIB_IbcSAD, v));
}
int ibeos(int ud, int v) { return Traced(Named("ibeos", {ud, v}), driver::SetEos(ud, v)); }
int ibist(int ud, int ist) {
  return Traced(Named("ibist", {ud, ist}), driver::Config(ud, KERROW_GPIB_IbcIst, ist));
}
int ibrsv(int ud, int v) {
  return Traced(Named("ibrsv", {ud, v}), driver::Config(ud, KERROW_GPIB_IbcRsv, v));
}
// A board's own answer to parallel polls; a device is configured with
// command bytes, which the simulated bus has none of.
int ibppc(int ud, int v) {
  const Result r = Touch(ud, kBoardOnly);
  return Traced(Named("ibppc", {ud, v}),
                (r.sta & ERR) ? Unsupported(ud) : driver::Config(ud, KERROW_GPIB_IbcPPC, v));
}
// linux-gpib takes it on any descriptor and does nothing with it.
int ibdma(int ud, int v) { return Traced(Named("ibdma", {ud, v}), Touch(ud, kAny)); }

int ibask(int ud, int option, int* value) {
  const Result r = driver::AskOption(ud, option, value);
  return Traced(
      Named("ibask", {ud, option}) + (!(r.sta & ERR) ? " -> " + std::to_string(*value) : ""), r);
}

int ibfind(const char* dev) {
  int ud = -1;
  const Result r = dev == nullptr ? Fail(EARG) : driver::Find(dev, ud);
  Traced("ibfind(" + trace::Bytes(dev, dev != nullptr ? static_cast<long>(std::strlen(dev)) : 0) +
             ") -> " + std::to_string(ud),
         r);
  return ud;
}

int ibbna(int ud, char* board_name) {
  const Result r = driver::BoardName(ud, board_name != nullptr ? board_name : "");
  return Traced(Named("ibbna", {ud}), r);
}

// --- calls that need nothing done on a simulated bus -------------------------------

int ibclr(int ud) { return Traced(Named("ibclr", {ud}), driver::Clear(ud)); }
int ibloc(int ud) { return Traced(Named("ibloc", {ud}), Touch(ud, kAny)); }
int ibtrg(int ud) { return Traced(Named("ibtrg", {ud}), Touch(ud, kDeviceOnly)); }
int ibstop(int ud) { return Traced(Named("ibstop", {ud}), Touch(ud, kAny)); }
int ibsic(int ud) { return Traced(Named("ibsic", {ud}), Touch(ud, kBoardOnly)); }
int ibsre(int ud, int v) {
  return Traced(Named("ibsre", {ud, v}), driver::Config(ud, KERROW_GPIB_IbcSRE, v));
}
int ibcac(int ud, int synchronous) {
  return Traced(Named("ibcac", {ud, synchronous}), Touch(ud, kBoardOnly));
}
int ibgts(int ud, int shadow_handshake) {
  return Traced(Named("ibgts", {ud, shadow_handshake}), Touch(ud, kBoardOnly));
}
int ibrsc(int ud, int v) {
  return Traced(Named("ibrsc", {ud, v}), driver::Config(ud, KERROW_GPIB_IbcSC, v));
}

int iblines(int ud, short* line_status) {
  return Traced(Named("iblines", {ud}), driver::Lines(ud, line_status));
}

int ibspb(int ud, short* sp_bytes) {
  return Traced(Named("ibspb", {ud}), driver::AutopollQueue(ud, sp_bytes));
}

// --- what a simulated bus cannot do ---------------------------------------------------

int ibcmd(int ud, const void*, long cnt) {
  return Traced(Named("ibcmd", {ud, cnt}), Unsupported(ud, kBoardOnly));
}
int ibcmda(int ud, const void*, long cnt) {
  return Traced(Named("ibcmda", {ud, cnt}), Unsupported(ud, kBoardOnly));
}
int ibevent(int ud, short*) { return Traced(Named("ibevent", {ud}), Unsupported(ud)); }
int ibpct(int ud) { return Traced(Named("ibpct", {ud}), Unsupported(ud)); }
int ibrpp(int ud, char*) { return Traced(Named("ibrpp", {ud}), Unsupported(ud)); }

// --- asynchronous and file transfers --------------------------------------------------

// Carried out at once: the transfer is over when the call returns, and
// ibwait for CMPL finds it so.
int ibrda(int ud, void* buf, long count) {
  asyncResult = AsLinuxGpib(driver::Read(ud, buf, count));
  return Traced(Named("ibrda", {ud, count}), asyncResult);
}
int ibwrta(int ud, const void* buf, long count) {
  asyncResult = AsLinuxGpib(driver::Write(ud, buf, count));
  return Traced(Named("ibwrta", {ud, count}), asyncResult);
}

int ibrdf(int ud, const char* file_path) {
  const Result r =
      file_path == nullptr ? Fail(EARG) : driver::ReadToFile(ud, std::fopen(file_path, "wb"));
  return Traced(Named("ibrdf", {ud}), r);
}

int ibwrtf(int ud, const char* file_path) {
  const Result r =
      file_path == nullptr ? Fail(EARG) : driver::WriteFromFile(ud, std::fopen(file_path, "rb"));
  return Traced(Named("ibwrtf", {ud}), r);
}

void ibvers(char** version) {
  static char text[] = "Kerrow Control simulated bus";
  if (version != nullptr) *version = text;
}

const char* gpib_error_string(int error) {
  switch (error) {
    case 0:
      return "EDVR 0: OS error";
    case 1:
      return "ECIC 1: Board not controller in charge";
    case 2:
      return "ENOL 2: No listeners";
    case 3:
      return "EADR 3: Improper addressing";
    case 4:
      return "EARG 4: Invalid argument";
    case 5:
      return "ESAC 5: Board not system controller";
    case 6:
      return "EABO 6: Operation aborted";
    case 7:
      return "ENEB 7: Non-existent board";
    case 8:
      return "EDMA 8: DMA error";
    case 10:
      return "EOIP 10: Operation in progress";
    case 11:
      return "ECAP 11: Capability not supported";
    case 12:
      return "EFSO 12: File system error";
    case 14:
      return "EBUS 14: Bus error";
    case 15:
      return "ESTB 15: Lost serial poll bytes";
    case 16:
      return "ESRQ 16: Service request stuck on";
    case 17:
      return "ECNF 17: Configuration error";
    case 20:
      return "ETAB 20: Table error";
    default:
      return "Unknown error code";
  }
}

}  // extern "C"
