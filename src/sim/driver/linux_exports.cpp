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
// - what a simulated bus cannot do (command bytes, parallel polls, passing
//   control, DMA, events) answers ECAP, as an unsupported capability does.
// The 488.2 routines are made of the same calls, on a device opened for
// each address and taken offline again.

#define KERROW_GPIB_BUILDING 1
#include "sim/driver/linux_gpib.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/bus/bus_client_posix.h"
#include "sim/bus/bus_wire.h"
#include "sim/driver/call_trace.h"

extern "C" {
volatile int ibsta = 0;
volatile int iberr = 0;
volatile int ibcnt = 0;
volatile long ibcntl = 0;
}

namespace {

namespace bus = kerrow::sim::bus;
namespace trace = kerrow::sim::trace;
using bus::Call;

constexpr int ERR = KERROW_GPIB_ERR;
constexpr int TIMO = KERROW_GPIB_TIMO;
constexpr int END = KERROW_GPIB_END;
constexpr int SRQI = KERROW_GPIB_SRQI;
constexpr int CMPL = KERROW_GPIB_CMPL;
constexpr int EDVR = KERROW_GPIB_EDVR;
constexpr int EARG = KERROW_GPIB_EARG;
constexpr int ECAP = KERROW_GPIB_ECAP;
constexpr int EFSO = KERROW_GPIB_EFSO;
constexpr int ETAB = KERROW_GPIB_ETAB;
constexpr int ENEB = 7;
constexpr int EHDL = 23;       // the board's (NI's) name for a descriptor that is not open
constexpr int kBusDown = 107;  // ENOTCONN, the errno an EDVR carries in ibcnt

struct Result {
  int sta = 0;
  int err = 0;
  long cnt = 0;
};

thread_local Result threadResult;
thread_local Result asyncResult;

int Publish(const Result& r) {
  threadResult = r;
  ibsta = r.sta;
  iberr = r.err;
  ibcntl = r.cnt;
  ibcnt = static_cast<int>(r.cnt);
  return r.sta;
}

Result Fail(int error) { return Result{ERR, error, 0}; }

bool Fits16(long v) { return v >= INT16_MIN && v <= INT16_MAX; }
// Masks and end-of-string words are 16-bit patterns.
bool Bits16(int v) { return v >= INT16_MIN && v <= 0xFFFF; }
std::int16_t To16(int v) { return static_cast<std::int16_t>(v > INT16_MAX ? v - 0x10000 : v); }

// One call on the bus; the reply's results as linux-gpib reports them.
Result Ask(Call call, std::initializer_list<int> args, bus::Reply& reply, bool transfer = false,
           std::vector<std::uint8_t> data = {}, std::int32_t count = 0) {
  bus::Request request;
  request.call = call;
  int i = 0;
  for (const int a : args) request.args[i++] = To16(a);
  request.data = std::move(data);
  request.count = count;
  std::string error;
  if (!bus::Exchange(request, reply, error)) {
    std::fprintf(stderr, "libgpib (simulated bus): %s\n", error.c_str());
    reply = bus::Reply{};
    return Result{ERR, EDVR, kBusDown};
  }
  Result r;
  r.sta = reply.status & 0xFFFF;
  if (r.sta & ERR) r.err = (reply.iberr == EHDL || reply.iberr == ENEB) ? EARG : reply.iberr;
  r.cnt = transfer ? reply.ibcnt : 0;
  return r;
}

Result Ask(Call call, std::initializer_list<int> args) {
  bus::Reply ignored;
  return Ask(call, args, ignored);
}

int Traced(const std::string& call, const Result& r) {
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

// --- the calls, unpublished, for the 488.2 routines to build on -------------

enum Kind { kAny = 0, kBoardOnly = 1, kDeviceOnly = 2 };

Result Touch(int ud, Kind kind) {
  if (!Fits16(ud)) return Fail(EARG);
  return Ask(Call::Touch, {ud, kind});
}

Result Unsupported(int ud, Kind kind = kAny) {
  const Result r = Touch(ud, kind);
  return (r.sta & ERR) ? r : Fail(ECAP);
}

// The simulated board's own primary address, which no device may have.
constexpr int kBoardPad = 0;

Result Open(int board, int pad, int sad, int timo, int eot, int eos, int& ud) {
  ud = -1;
  if (!Fits16(board)) return Fail(EDVR);
  if (!Fits16(pad) || !Fits16(sad) || !Fits16(timo) || !Bits16(eos)) return Fail(EARG);
  if (pad == kBoardPad) return Fail(EARG);  // linux-gpib: "address conflict with board pad"
  bus::Reply reply;
  const Result r = Ask(Call::Dev, {board, pad, sad, timo, eot != 0 ? 1 : 0, eos}, reply);
  if (!(r.sta & ERR)) ud = reply.value;
  return r;
}

// An option number linux-gpib's ibconfig knows (whether or not the simulated
// bus can do it): the rest, such as NI's IbcEOS (0x25), are EARG there.
bool KnownOption(int option) {
  return (option >= 0x1 && option <= 0x1B) || (option >= 0x1F && option <= 0x21) || option == 0x200;
}

Result Config(int ud, int option, int value) {
  if (!Fits16(ud) || !Fits16(option) || !Fits16(value)) return Fail(EARG);
  if (!KnownOption(option)) {
    const Result r = Touch(ud, kAny);
    return (r.sta & ERR) ? r : Fail(EARG);
  }
  return Ask(Call::Config, {ud, option, value});
}

Result Write(int ud, const void* buf, long count) {
  if (!Fits16(ud) || count < 0 || (count > 0 && buf == nullptr)) return Fail(EARG);
  // Command lines are a few bytes; a frame of the bus holds up to 1 MiB.
  if (static_cast<unsigned long>(count) > bus::kMaxData) return Fail(EARG);
  const auto* bytes = static_cast<const std::uint8_t*>(buf);
  bus::Reply reply;
  Result r = Ask(Call::Wrt, {ud}, reply, true,
                 std::vector<std::uint8_t>(bytes, bytes + (count > 0 ? count : 0)));
  if (!(r.sta & ERR) && reply.value == 1) r.sta |= END;
  return r;
}

Result Read(int ud, void* buf, long count) {
  if (!Fits16(ud) || count < 0 || (count > 0 && buf == nullptr)) return Fail(EARG);
  const long n =
      count > static_cast<long>(bus::kMaxData) ? static_cast<long>(bus::kMaxData) : count;
  bus::Reply reply;
  Result r = Ask(Call::Rd, {ud}, reply, true, {}, static_cast<std::int32_t>(n));
  if (!reply.data.empty()) std::memcpy(buf, reply.data.data(), reply.data.size());
  if ((r.sta & ERR) && (r.sta & TIMO)) r.sta |= CMPL;
  return r;
}

Result Poll(int ud, char* spr) {
  if (!Fits16(ud) || spr == nullptr) return Fail(EARG);
  bus::Reply reply;
  const Result r = Ask(Call::Rsp, {ud}, reply);
  if (!(r.sta & ERR)) *spr = static_cast<char>(reply.value);
  return r;
}

Result Wait(int ud, int mask) {
  if (!Fits16(ud) || !Bits16(mask)) return Fail(EARG);
  return Ask(Call::Wait, {ud, mask});
}

Result Offline(int ud, int onl) {
  if (!Fits16(ud)) return Fail(EARG);
  return Ask(Call::Onl, {ud, onl != 0 ? 1 : 0});
}

Result Listen(int ud, int pad, int sad, short* found) {
  if (!Fits16(ud) || !Fits16(pad) || !Fits16(sad) || found == nullptr) return Fail(EARG);
  bus::Reply reply;
  const Result r = Ask(Call::Ln, {ud, pad, sad}, reply);
  if (!(r.sta & ERR)) *found = static_cast<short>(reply.value);
  return r;
}

// The board index a board descriptor stands for (the simulated bus has
// board 0 only; an ibfind descriptor of "gpib0" stands for it).
bool BoardOf(int boardDesc, int& index, Result& r) {
  r = Touch(boardDesc, kBoardOnly);
  if (r.sta & ERR) return false;
  index = boardDesc >= 0 && boardDesc <= 15 ? boardDesc : 0;
  return true;
}

// `op` on a device at `address` of the board, opened for it and taken
// offline after; the results are those of `op`.
template <class Op>
Result AtAddress(int boardDesc, Addr4882_t address, int eot, int eos, Op op) {
  int board = 0;
  Result r;
  if (!BoardOf(boardDesc, board, r)) return r;
  const int pad = address & 0xFF;
  const int sad = (address >> 8) & 0xFF;
  int ud = -1;
  r = Open(board, pad, sad, 12 /* T3s */, eot, eos, ud);
  if (r.sta & ERR) return r;
  r = op(ud);
  Offline(ud, 0);
  return r;
}

long ListLength(const Addr4882_t* list) {
  long n = 0;
  while (list != nullptr && list[n] != KERROW_GPIB_NOADDR) ++n;
  return n;
}

// The listeners and the talker that SendSetup and ReceiveSetup address, for
// the SendDataBytes and RcvRespMsg after them.
std::vector<Addr4882_t> setUpListeners;
Addr4882_t setUpTalker = KERROW_GPIB_NOADDR;

Result SendTo(int board, Addr4882_t address, const void* buffer, long count, int eotMode) {
  std::vector<std::uint8_t> bytes(
      static_cast<const std::uint8_t*>(buffer),
      static_cast<const std::uint8_t*>(buffer) + (count > 0 ? count : 0));
  if (eotMode == KERROW_GPIB_NLend) bytes.push_back('\n');
  const int eot = eotMode == KERROW_GPIB_NULLend ? 0 : 1;
  return AtAddress(board, address, eot, 0, [&](int ud) {
    Result r = Write(ud, bytes.data(), static_cast<long>(bytes.size()));
    if (eotMode == KERROW_GPIB_NLend && r.cnt > count) r.cnt = count;
    return r;
  });
}

Result ReceiveFrom(int board, Addr4882_t address, void* buffer, long count, int termination) {
  const int eos = termination == KERROW_GPIB_STOPend ? 0 : (0x0400 | (termination & 0xFF));
  return AtAddress(board, address, 1, eos, [&](int ud) { return Read(ud, buffer, count); });
}

}  // namespace

extern "C" {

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
  const Result r = Open(board_index, pad, sad, timo, send_eoi, eosmode, ud);
  Traced("ibdev(" + Args({board_index, pad, sad, timo, send_eoi, eosmode}) + ") -> " +
             std::to_string(ud),
         r);
  return ud;
}

int ibconfig(int ud, int option, int value) {
  return Traced(Named("ibconfig", {ud, option, value}), Config(ud, option, value));
}

int ibln(int ud, int pad, int sad, short* found_listener) {
  const Result r = Listen(ud, pad, sad, found_listener);
  return Traced(Named("ibln", {ud, pad, sad}) +
                    (!(r.sta & ERR) ? " -> " + std::to_string(*found_listener) : ""),
                r);
}

int ibonl(int ud, int onl) { return Traced(Named("ibonl", {ud, onl}), Offline(ud, onl)); }

int ibwrt(int ud, const void* buf, long count) {
  const Result r = Write(ud, buf, count);
  return Traced("ibwrt(" + std::to_string(ud) + ", " +
                    (count > 0 && buf != nullptr ? trace::Bytes(buf, count) : "\"\"") + ", " +
                    std::to_string(count) + ")",
                r);
}

int ibrd(int ud, void* buf, long count) {
  const Result r = Read(ud, buf, count);
  return Traced(
      Named("ibrd", {ud, count}) + (!(r.sta & ERR) ? " -> " + trace::Bytes(buf, r.cnt) : ""), r);
}

int ibrsp(int ud, char* spr) {
  const Result r = Poll(ud, spr);
  return Traced(
      Named("ibrsp", {ud}) +
          (!(r.sta & ERR) ? " -> " + std::to_string(static_cast<unsigned char>(*spr)) : ""),
      r);
}

int ibwait(int ud, int mask) { return Traced(Named("ibwait", {ud, mask}), Wait(ud, mask)); }

// --- settings ---------------------------------------------------------------------

int ibtmo(int ud, int v) {
  return Traced(Named("ibtmo", {ud, v}), Config(ud, KERROW_GPIB_IbcTMO, v));
}
int ibeot(int ud, int v) {
  return Traced(Named("ibeot", {ud, v}), Config(ud, KERROW_GPIB_IbcEOT, v != 0 ? 1 : 0));
}
int ibpad(int ud, int v) {
  return Traced(Named("ibpad", {ud, v}), Config(ud, KERROW_GPIB_IbcPAD, v));
}
int ibsad(int ud, int v) {
  return Traced(Named("ibsad", {ud, v}), Config(ud, KERROW_GPIB_IbcSAD, v));
}

int ibeos(int ud, int v) {
  Result r;
  if (!Bits16(v)) {
    r = Fail(EARG);
  } else {
    const int options[4][2] = {{KERROW_GPIB_IbcEOSchar, v & 0xFF},
                               {KERROW_GPIB_IbcEOSrd, (v & 0x0400) != 0},
                               {KERROW_GPIB_IbcEOSwrt, (v & 0x0800) != 0},
                               {KERROW_GPIB_IbcEOScmp, (v & 0x1000) != 0}};
    for (const auto& o : options) {
      r = Config(ud, o[0], o[1]);
      if (r.sta & ERR) break;
    }
  }
  return Traced(Named("ibeos", {ud, v}), r);
}

int ibask(int ud, int option, int* value) {
  Result r;
  if (!Fits16(ud) || !Fits16(option) || value == nullptr) {
    r = Fail(EARG);
  } else {
    bus::Reply reply;
    r = Ask(Call::Ask, {ud, option}, reply);
    if (!(r.sta & ERR)) *value = reply.value;
  }
  return Traced(
      Named("ibask", {ud, option}) + (!(r.sta & ERR) ? " -> " + std::to_string(*value) : ""), r);
}

int ibfind(const char* dev) {
  Result r;
  int ud = -1;
  if (dev == nullptr || std::strlen(dev) > 64) {
    r = Fail(EARG);
  } else {
    bus::Reply reply;
    r = Ask(Call::Find, {}, reply, false, std::vector<std::uint8_t>(dev, dev + std::strlen(dev)));
    if (!(r.sta & ERR)) ud = reply.value;
  }
  Traced("ibfind(" + trace::Bytes(dev, dev != nullptr ? static_cast<long>(std::strlen(dev)) : 0) +
             ") -> " + std::to_string(ud),
         r);
  return ud;
}

int ibbna(int ud, char* board_name) {
  Result r = Touch(ud, kDeviceOnly);
  if (!(r.sta & ERR) && (board_name == nullptr || std::strcmp(board_name, "gpib0") != 0)) {
    r = Fail(EARG);
  }
  return Traced(Named("ibbna", {ud}), r);
}

// --- calls that need nothing done on a simulated bus -------------------------------

int ibclr(int ud) {
  return Traced(Named("ibclr", {ud}), Fits16(ud) ? Ask(Call::Clr, {ud}) : Fail(EARG));
}
int ibloc(int ud) { return Traced(Named("ibloc", {ud}), Touch(ud, kAny)); }
int ibtrg(int ud) { return Traced(Named("ibtrg", {ud}), Touch(ud, kDeviceOnly)); }
int ibstop(int ud) { return Traced(Named("ibstop", {ud}), Touch(ud, kAny)); }
int ibsic(int ud) { return Traced(Named("ibsic", {ud}), Touch(ud, kBoardOnly)); }
int ibsre(int ud, int v) { return Traced(Named("ibsre", {ud, v}), Touch(ud, kBoardOnly)); }
int ibcac(int ud, int synchronous) {
  return Traced(Named("ibcac", {ud, synchronous}), Touch(ud, kBoardOnly));
}
int ibgts(int ud, int shadow_handshake) {
  return Traced(Named("ibgts", {ud, shadow_handshake}), Touch(ud, kBoardOnly));
}
// The simulated board is the system controller, and stays so.
int ibrsc(int ud, int v) {
  return Traced(Named("ibrsc", {ud, v}), v != 0 ? Touch(ud, kBoardOnly) : Unsupported(ud));
}

int iblines(int ud, short* line_status) {
  Result r = Touch(ud, kBoardOnly);
  if (!(r.sta & ERR) && line_status == nullptr) r = Fail(EARG);
  // Only the service request line is simulated: ValidSRQ, and BusSRQ while
  // it is asserted.
  if (!(r.sta & ERR)) *line_status = static_cast<short>(0x20 | ((r.sta & SRQI) ? 0x2000 : 0));
  return Traced(Named("iblines", {ud}), r);
}

int ibspb(int ud, short* sp_bytes) {
  Result r;
  if (!Fits16(ud) || sp_bytes == nullptr) {
    r = Fail(EARG);
  } else {
    bus::Reply reply;
    r = Ask(Call::AutopollQueue, {ud}, reply);
    if (!(r.sta & ERR)) *sp_bytes = static_cast<short>(reply.value);
  }
  return Traced(Named("ibspb", {ud}), r);
}

// --- what a simulated bus cannot do ---------------------------------------------------

int ibcmd(int ud, const void*, long cnt) {
  return Traced(Named("ibcmd", {ud, cnt}), Unsupported(ud, kBoardOnly));
}
int ibcmda(int ud, const void*, long cnt) {
  return Traced(Named("ibcmda", {ud, cnt}), Unsupported(ud, kBoardOnly));
}
int ibdma(int ud, int v) { return Traced(Named("ibdma", {ud, v}), Unsupported(ud)); }
int ibevent(int ud, short*) { return Traced(Named("ibevent", {ud}), Unsupported(ud)); }
int ibist(int ud, int ist) { return Traced(Named("ibist", {ud, ist}), Unsupported(ud)); }
int ibpct(int ud) { return Traced(Named("ibpct", {ud}), Unsupported(ud)); }
int ibppc(int ud, int v) { return Traced(Named("ibppc", {ud, v}), Unsupported(ud)); }
int ibrpp(int ud, char*) { return Traced(Named("ibrpp", {ud}), Unsupported(ud)); }
int ibrsv(int ud, int v) { return Traced(Named("ibrsv", {ud, v}), Unsupported(ud)); }

// --- asynchronous and file transfers --------------------------------------------------

// Carried out at once: the transfer is over when the call returns, and
// ibwait for CMPL finds it so.
int ibrda(int ud, void* buf, long count) {
  asyncResult = Read(ud, buf, count);
  return Traced(Named("ibrda", {ud, count}), asyncResult);
}
int ibwrta(int ud, const void* buf, long count) {
  asyncResult = Write(ud, buf, count);
  return Traced(Named("ibwrta", {ud, count}), asyncResult);
}

int ibrdf(int ud, const char* file_path) {
  Result r;
  std::FILE* file = file_path != nullptr ? std::fopen(file_path, "wb") : nullptr;
  if (file == nullptr) {
    r = Fail(file_path == nullptr ? EARG : EFSO);
  } else {
    long total = 0;
    char chunk[4096];
    do {
      r = Read(ud, chunk, sizeof chunk);
      if (r.cnt > 0 && std::fwrite(chunk, 1, static_cast<std::size_t>(r.cnt), file) !=
                           static_cast<std::size_t>(r.cnt)) {
        r = Fail(EFSO);
      }
      total += r.cnt;
    } while (!(r.sta & (ERR | END)) && r.cnt == static_cast<long>(sizeof chunk));
    if (std::fclose(file) != 0 && !(r.sta & ERR)) r = Fail(EFSO);
    r.cnt = total;
  }
  return Traced(Named("ibrdf", {ud}), r);
}

int ibwrtf(int ud, const char* file_path) {
  Result r;
  std::FILE* file = file_path != nullptr ? std::fopen(file_path, "rb") : nullptr;
  if (file == nullptr) {
    r = Fail(file_path == nullptr ? EARG : EFSO);
  } else {
    std::vector<char> bytes;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    r = failed ? Fail(EFSO) : Write(ud, bytes.data(), static_cast<long>(bytes.size()));
  }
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

// --- the 488.2 routines --------------------------------------------------------------------

void SendIFC(int board_desc) {
  Traced(Named("SendIFC", {board_desc}), Touch(board_desc, kBoardOnly));
}
void SendLLO(int board_desc) {
  Traced(Named("SendLLO", {board_desc}), Touch(board_desc, kBoardOnly));
}
void EnableLocal(int board_desc, const Addr4882_t*) {
  Traced(Named("EnableLocal", {board_desc}), Touch(board_desc, kBoardOnly));
}
void EnableRemote(int board_desc, const Addr4882_t*) {
  Traced(Named("EnableRemote", {board_desc}), Touch(board_desc, kBoardOnly));
}
void SetRWLS(int board_desc, const Addr4882_t*) {
  Traced(Named("SetRWLS", {board_desc}), Touch(board_desc, kBoardOnly));
}
void ResetSys(int board_desc, const Addr4882_t*) {
  Traced(Named("ResetSys", {board_desc}), Touch(board_desc, kBoardOnly));
}
void Trigger(int board_desc, Addr4882_t address) {
  Traced(Named("Trigger", {board_desc, address}), Touch(board_desc, kBoardOnly));
}
void TriggerList(int board_desc, const Addr4882_t*) {
  Traced(Named("TriggerList", {board_desc}), Touch(board_desc, kBoardOnly));
}

void FindLstn(int board_desc, const Addr4882_t padList[], Addr4882_t resultList[],
              int maxNumResults) {
  int board = 0;
  Result r;
  long found = 0;
  if (BoardOf(board_desc, board, r)) {
    if (padList == nullptr || resultList == nullptr || maxNumResults < 0) {
      r = Fail(EARG);
    } else {
      for (long i = 0; padList[i] != KERROW_GPIB_NOADDR; ++i) {
        short listener = 0;
        r = Listen(board, padList[i] & 0xFF, (padList[i] >> 8) & 0xFF, &listener);
        if (r.sta & ERR) break;
        if (listener == 0) continue;
        if (found == maxNumResults) {
          r = Fail(ETAB);
          break;
        }
        resultList[found++] = padList[i];
      }
    }
  }
  r.cnt = found;
  Traced(Named("FindLstn", {board_desc, maxNumResults}), r);
}

void ReadStatusByte(int board_desc, Addr4882_t address, short* result) {
  char byte = 0;
  Result r = result == nullptr
                 ? Fail(EARG)
                 : AtAddress(board_desc, address, 1, 0, [&](int ud) { return Poll(ud, &byte); });
  if (!(r.sta & ERR)) *result = static_cast<unsigned char>(byte);
  Traced(Named("ReadStatusByte", {board_desc, address}), r);
}

void AllSPoll(int board_desc, const Addr4882_t addressList[], short resultList[]) {
  Result r;
  int board = 0;
  long polled = 0;
  if (BoardOf(board_desc, board, r)) {
    const long n = ListLength(addressList);
    for (; polled < n; ++polled) {
      char byte = 0;
      r = AtAddress(board_desc, addressList[polled], 1, 0, [&](int ud) { return Poll(ud, &byte); });
      if (r.sta & ERR) break;
      if (resultList != nullptr) resultList[polled] = static_cast<unsigned char>(byte);
    }
  }
  r.cnt = polled;
  Traced(Named("AllSPoll", {board_desc}), r);
}

void AllSpoll(int board_desc, const Addr4882_t addressList[], short resultList[]) {
  AllSPoll(board_desc, addressList, resultList);
}

void FindRQS(int board_desc, const Addr4882_t addressList[], short* result) {
  Result r;
  int board = 0;
  if (BoardOf(board_desc, board, r)) {
    const long n = ListLength(addressList);
    long i = 0;
    for (; i < n; ++i) {
      char byte = 0;
      r = AtAddress(board_desc, addressList[i], 1, 0, [&](int ud) { return Poll(ud, &byte); });
      if (r.sta & ERR) break;
      if (byte & 0x40) {
        if (result != nullptr) *result = static_cast<unsigned char>(byte);
        break;
      }
    }
    if (!(r.sta & ERR) && i == n) r = Fail(ETAB);  // nobody asked for service
    r.cnt = i;
  }
  Traced(Named("FindRQS", {board_desc}), r);
}

void DevClear(int board_desc, Addr4882_t address) {
  Result r = address == KERROW_GPIB_NOADDR ? Touch(board_desc, kBoardOnly)
                                           : AtAddress(board_desc, address, 1, 0,
                                                       [](int ud) { return Ask(Call::Clr, {ud}); });
  Traced(Named("DevClear", {board_desc, address}), r);
}

void DevClearList(int board_desc, const Addr4882_t addressList[]) {
  Result r = Touch(board_desc, kBoardOnly);
  const long n = ListLength(addressList);
  for (long i = 0; i < n && !(r.sta & ERR); ++i) {
    r = AtAddress(board_desc, addressList[i], 1, 0, [](int ud) { return Ask(Call::Clr, {ud}); });
  }
  Traced(Named("DevClearList", {board_desc}), r);
}

void Send(int board_desc, Addr4882_t address, const void* buffer, long count, int eot_mode) {
  const Result r = (count < 0 || (count > 0 && buffer == nullptr))
                       ? Fail(EARG)
                       : SendTo(board_desc, address, buffer, count, eot_mode);
  Traced("Send(" + Args({board_desc, address}) + ", " + trace::Bytes(buffer, count) + ", " +
             Args({count, eot_mode}) + ")",
         r);
}

void SendList(int board_desc, const Addr4882_t addressList[], const void* buffer, long count,
              int eotmode) {
  Result r = Touch(board_desc, kBoardOnly);
  const long n = ListLength(addressList);
  if (!(r.sta & ERR) && (count < 0 || (count > 0 && buffer == nullptr) || n == 0)) r = Fail(EARG);
  for (long i = 0; i < n && !(r.sta & ERR); ++i) {
    r = SendTo(board_desc, addressList[i], buffer, count, eotmode);
  }
  Traced(Named("SendList", {board_desc, count, eotmode}), r);
}

void Receive(int board_desc, Addr4882_t address, void* buffer, long count, int termination) {
  const Result r = (count < 0 || (count > 0 && buffer == nullptr))
                       ? Fail(EARG)
                       : ReceiveFrom(board_desc, address, buffer, count, termination);
  Traced(Named("Receive", {board_desc, address, count, termination}), r);
}

void SendSetup(int board_desc, const Addr4882_t addressList[]) {
  Result r = Touch(board_desc, kBoardOnly);
  if (!(r.sta & ERR)) {
    setUpListeners.assign(addressList, addressList + ListLength(addressList));
    if (setUpListeners.empty()) r = Fail(EARG);
  }
  Traced(Named("SendSetup", {board_desc}), r);
}

void SendDataBytes(int board_desc, const void* buffer, long count, int eotmode) {
  Result r = Touch(board_desc, kBoardOnly);
  if (!(r.sta & ERR) && (setUpListeners.empty() || count < 0)) r = Fail(EARG);
  for (std::size_t i = 0; i < setUpListeners.size() && !(r.sta & ERR); ++i) {
    r = SendTo(board_desc, setUpListeners[i], buffer, count, eotmode);
  }
  Traced(Named("SendDataBytes", {board_desc, count, eotmode}), r);
}

void ReceiveSetup(int board_desc, Addr4882_t address) {
  const Result r = Touch(board_desc, kBoardOnly);
  if (!(r.sta & ERR)) setUpTalker = address;
  Traced(Named("ReceiveSetup", {board_desc, address}), r);
}

void RcvRespMsg(int board_desc, void* buffer, long count, int termination) {
  Result r = Touch(board_desc, kBoardOnly);
  if (!(r.sta & ERR) && setUpTalker == KERROW_GPIB_NOADDR) r = Fail(EARG);
  if (!(r.sta & ERR)) r = ReceiveFrom(board_desc, setUpTalker, buffer, count, termination);
  Traced(Named("RcvRespMsg", {board_desc, count, termination}), r);
}

void TestSRQ(int board_desc, short* result) {
  Result r = Touch(board_desc, kBoardOnly);
  if (!(r.sta & ERR) && result != nullptr) *result = (r.sta & SRQI) ? 1 : 0;
  Traced(Named("TestSRQ", {board_desc}), r);
}

void WaitSRQ(int board_desc, short* result) {
  Result r = Touch(board_desc, kBoardOnly);
  if (!(r.sta & ERR)) r = Wait(board_desc, SRQI | TIMO);
  if (!(r.sta & ERR) && result != nullptr) *result = (r.sta & SRQI) ? 1 : 0;
  Traced(Named("WaitSRQ", {board_desc}), r);
}

void PassControl(int board_desc, Addr4882_t address) {
  Traced(Named("PassControl", {board_desc, address}), Unsupported(board_desc, kBoardOnly));
}
void PPoll(int board_desc, short*) {
  Traced(Named("PPoll", {board_desc}), Unsupported(board_desc, kBoardOnly));
}
void PPollConfig(int board_desc, Addr4882_t address, int dataLine, int lineSense) {
  Traced(Named("PPollConfig", {board_desc, address, dataLine, lineSense}),
         Unsupported(board_desc, kBoardOnly));
}
void PPollUnconfig(int board_desc, const Addr4882_t*) {
  Traced(Named("PPollUnconfig", {board_desc}), Unsupported(board_desc, kBoardOnly));
}
void SendCmds(int board_desc, const void*, long count) {
  Traced(Named("SendCmds", {board_desc, count}), Unsupported(board_desc, kBoardOnly));
}
// A self-test needs "*TST?", which the Kerrow controller does not know.
void TestSys(int board_desc, const Addr4882_t*, short*) {
  Traced(Named("TestSys", {board_desc}), Unsupported(board_desc, kBoardOnly));
}

}  // extern "C"
