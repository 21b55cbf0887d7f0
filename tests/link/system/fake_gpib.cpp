// A stand-in for the system's NI-488.2 library, with its call names and
// signatures, for loading through the system driver in tests.
//
// One board (index 0) with one listener, at primary address 7. Writes are
// remembered, reads answer a fixed reply, serial polls a fixed byte (a poll
// that reads the request bit withdraws the request, as a device does). Every
// ib* call is written to a log that the tests fetch with fake_gpib_log();
// further fake_gpib_* functions steer the next answers. A program run on it
// from outside is steered by FAKE_GPIB_OPEN_ERRNO: when set, every call
// that opens the board (ibconfig, ibdev) fails as linux-gpib fails when the
// kernel layer refuses, EDVR with that errno in ibcnt.
//
// Built as one of three libraries, each with its own types:
//   - linux-gpib's libgpib.so.0 (the default): int status, long counts;
//   - NI's ni4882.dll (FAKE_GPIB_NI4882): unsigned long status, size_t
//     counts, __stdcall on 32-bit Windows, Ibsta() and friends;
//   - NI's older gpib-32.dll (FAKE_GPIB_LEGACY_NI): int status, long counts,
//     __stdcall, the user_ibsta globals.
// libgpib.so.0 is also built without ibrsp (FAKE_GPIB_WITHOUT_IBRSP) and
// without the thread accessors (FAKE_GPIB_WITHOUT_ACCESSORS). On Windows the
// calls are exported under their plain names, as the real DLLs export them,
// or under the decorated names only (FAKE_GPIB_DECORATED: ibdev@24), as a
// 32-bit DLL linked without care would export them.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#if defined(FAKE_GPIB_NI4882)
using FakeStatus = unsigned long;
using FakeCount = std::size_t;
using FakeAccessor = unsigned long;
#else
using FakeStatus = int;
using FakeCount = long;
using FakeAccessor = int;
#endif

#if defined(_WIN32)
#define FAKE_GPIB_API __declspec(dllexport)
#else
#define FAKE_GPIB_API
#endif

#if defined(_WIN32) && (defined(FAKE_GPIB_NI4882) || defined(FAKE_GPIB_LEGACY_NI))
#define FAKE_GPIB_CALL __stdcall
#else
#define FAKE_GPIB_CALL
#endif

// The decorated names on x64, which has no decoration of its own: the name,
// "@" and the bytes of the arguments as 32-bit Windows counts them. (On
// 32-bit Windows the linker decorates __stdcall names by itself unless told
// not to.)
#if defined(FAKE_GPIB_DECORATED) && defined(_WIN64)
#define FAKE_GPIB_NAME(name, bytes) __asm__(#name "@" #bytes)
#else
#define FAKE_GPIB_NAME(name, bytes)
#endif

namespace {

constexpr int kERR = 0x8000;
constexpr int kEND = 0x2000;
constexpr int kSRQI = 0x1000;
constexpr int kRQS = 0x40;  // of a serial-poll status byte
constexpr int kCMPL = 0x0100;
constexpr int kEDVR = 0;
constexpr int kEARG = 4;

constexpr int kBoard = 0;
constexpr int kListenerPad = 7;

struct Injected {
  bool armed = false;
  int status = 0;
  int error = 0;
  long count = 0;
};

struct Fake {
  std::string log;
  int sta = 0;
  int err = 0;
  long cnt = 0;
  int nextDescriptor = 16;
  int forcedDescriptor = 0;
  bool descriptorForced = false;
  std::set<int> open;
  std::string reply = "1234\r\n";
  std::string written;
  char pollByte = 0x40;
  bool srq = false;
  Injected next;
};

Fake& fake() {
  static Fake instance;
  return instance;
}

void Log(const std::string& line) {
  fake().log += line;
  fake().log += '\n';
}

std::string Hex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

std::string Quoted(const void* bytes, FakeCount count) {
  std::string out = "\"";
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (FakeCount i = 0; i < count; ++i) {
    const unsigned char c = p[i];
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02x", c);
      out += text;
    }
  }
  return out + "\"";
}

int Done(int status, int error, long count) {
  fake().sta = status;
  fake().err = error;
  fake().cnt = count;
  return status;
}

// An injected failure replaces the call's own answer once.
bool TakeInjected(int& status) {
  Injected& next = fake().next;
  if (!next.armed) {
    return false;
  }
  next.armed = false;
  status = Done(next.status, next.error, next.count);
  return true;
}

bool IsOpen(int ud) { return fake().open.count(ud) != 0; }

}  // namespace

extern "C" {

// ---- the driver calls ----

FAKE_GPIB_API FakeStatus FAKE_GPIB_CALL ibconfig(int ud, int option, int value)
    FAKE_GPIB_NAME(ibconfig, 12);
FAKE_GPIB_API int FAKE_GPIB_CALL ibdev(int board, int pad, int sad, int timo, int send_eoi,
                                       int eosmode) FAKE_GPIB_NAME(ibdev, 24);
FAKE_GPIB_API FakeStatus FAKE_GPIB_CALL ibln(int ud, int pad, int sad, short* found_listener)
    FAKE_GPIB_NAME(ibln, 16);
FAKE_GPIB_API FakeStatus FAKE_GPIB_CALL ibonl(int ud, int onl) FAKE_GPIB_NAME(ibonl, 8);
FAKE_GPIB_API FakeStatus FAKE_GPIB_CALL ibwrt(int ud, const void* buf, FakeCount count)
    FAKE_GPIB_NAME(ibwrt, 12);
FAKE_GPIB_API FakeStatus FAKE_GPIB_CALL ibrd(int ud, void* buf, FakeCount count)
    FAKE_GPIB_NAME(ibrd, 12);
#ifndef FAKE_GPIB_WITHOUT_IBRSP
FAKE_GPIB_API FakeStatus FAKE_GPIB_CALL ibrsp(int ud, char* spr) FAKE_GPIB_NAME(ibrsp, 8);
#endif
FAKE_GPIB_API FakeStatus FAKE_GPIB_CALL ibwait(int ud, int mask) FAKE_GPIB_NAME(ibwait, 8);
#ifndef FAKE_GPIB_WITHOUT_ACCESSORS
FAKE_GPIB_API FakeAccessor FAKE_GPIB_CALL ThreadIbsta(void) FAKE_GPIB_NAME(ThreadIbsta, 0);
FAKE_GPIB_API FakeAccessor FAKE_GPIB_CALL ThreadIberr(void) FAKE_GPIB_NAME(ThreadIberr, 0);
FAKE_GPIB_API FakeAccessor FAKE_GPIB_CALL ThreadIbcnt(void) FAKE_GPIB_NAME(ThreadIbcnt, 0);
#endif

// The errno the board's open fails with, from FAKE_GPIB_OPEN_ERRNO; 0 when
// the board opens.
long OpenErrno() {
  const char* value = std::getenv("FAKE_GPIB_OPEN_ERRNO");
  return value != nullptr ? std::strtol(value, nullptr, 10) : 0;
}

FakeStatus FAKE_GPIB_CALL ibconfig(int ud, int option, int value) {
  Log("ibconfig(" + std::to_string(ud) + "," + std::to_string(option) + "," +
      std::to_string(value) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    return status;
  }
  if (const long error = OpenErrno()) return Done(kERR, kEDVR, error);
  return ud == kBoard ? Done(kCMPL, 0, 0) : Done(kERR, kEARG, 0);
}

int FAKE_GPIB_CALL ibdev(int board, int pad, int sad, int timo, int send_eoi, int eosmode) {
  Log("ibdev(" + std::to_string(board) + "," + std::to_string(pad) + "," + std::to_string(sad) +
      "," + std::to_string(timo) + "," + std::to_string(send_eoi) + "," + Hex(eosmode) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    return -1;
  }
  if (board != kBoard) {
    Done(kERR, kEDVR, 2);  // no /dev/gpibN: EDVR with ibcnt = ENOENT
    return -1;
  }
  if (const long error = OpenErrno()) {
    Done(kERR, kEDVR, error);
    return -1;
  }
  // Like linux-gpib up to 4.3.6, any primary address gets a descriptor.
  int descriptor = fake().nextDescriptor++;
  if (fake().descriptorForced) {
    fake().descriptorForced = false;
    descriptor = fake().forcedDescriptor;
  }
  fake().open.insert(descriptor);
  Done(kCMPL, 0, 0);
  return descriptor;
}

FakeStatus FAKE_GPIB_CALL ibln(int ud, int pad, int sad, short* found_listener) {
  Log("ibln(" + std::to_string(ud) + "," + std::to_string(pad) + "," + std::to_string(sad) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    *found_listener = 1;  // garbage: a failed probe proves nothing
    return status;
  }
  if (ud != kBoard) {
    return Done(kERR, kEARG, 0);
  }
  *found_listener = (pad == kListenerPad && sad == 0) ? 1 : 0;
  return Done(kCMPL, 0, 0);
}

FakeStatus FAKE_GPIB_CALL ibonl(int ud, int onl) {
  Log("ibonl(" + std::to_string(ud) + "," + std::to_string(onl) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    return status;
  }
  if (!IsOpen(ud)) {
    return Done(kERR, kEARG, 0);
  }
  if (onl == 0) {
    fake().open.erase(ud);
  }
  return Done(kCMPL, 0, 0);
}

FakeStatus FAKE_GPIB_CALL ibwrt(int ud, const void* buf, FakeCount count) {
  Log("ibwrt(" + std::to_string(ud) + "," + Quoted(buf, count) + "," + std::to_string(count) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    return status;
  }
  if (!IsOpen(ud)) {
    return Done(kERR, kEARG, 0);
  }
  fake().written.append(static_cast<const char*>(buf), static_cast<std::size_t>(count));
  return Done(kCMPL, 0, count);
}

FakeStatus FAKE_GPIB_CALL ibrd(int ud, void* buf, FakeCount count) {
  Log("ibrd(" + std::to_string(ud) + "," + std::to_string(count) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    return status;
  }
  if (!IsOpen(ud)) {
    return Done(kERR, kEARG, 0);
  }
  // The layer never passes a negative count.
  const std::string& reply = fake().reply;
  const std::size_t wanted = static_cast<std::size_t>(count);
  const std::size_t n = wanted < reply.size() ? wanted : reply.size();
  std::memcpy(buf, reply.data(), n);
  return Done(kCMPL | kEND, 0, static_cast<long>(n));
}

#ifndef FAKE_GPIB_WITHOUT_IBRSP
FakeStatus FAKE_GPIB_CALL ibrsp(int ud, char* spr) {
  Log("ibrsp(" + std::to_string(ud) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    *spr = 0x7F;  // garbage: a failed poll answered nothing
    return status;
  }
  if (!IsOpen(ud)) {
    return Done(kERR, kEARG, 0);
  }
  *spr = fake().pollByte;
  // The poll that reads the request withdraws it.
  if ((fake().pollByte & kRQS) != 0) {
    fake().pollByte = static_cast<char>(fake().pollByte & ~kRQS);
    fake().srq = false;
  }
  return Done(kCMPL, 0, 1);
}
#endif

FakeStatus FAKE_GPIB_CALL ibwait(int ud, int mask) {
  Log("ibwait(" + std::to_string(ud) + "," + Hex(mask) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    return status;
  }
  if (ud == kBoard) {
    return Done(kCMPL | (fake().srq ? kSRQI : 0), 0, 0);
  }
  return IsOpen(ud) ? Done(kCMPL, 0, 0) : Done(kERR, kEARG, 0);
}

#ifndef FAKE_GPIB_WITHOUT_ACCESSORS
FakeAccessor FAKE_GPIB_CALL ThreadIbsta(void) { return static_cast<FakeAccessor>(fake().sta); }
FakeAccessor FAKE_GPIB_CALL ThreadIberr(void) { return static_cast<FakeAccessor>(fake().err); }
FakeAccessor FAKE_GPIB_CALL ThreadIbcnt(void) { return static_cast<FakeAccessor>(fake().cnt); }
#endif

#if defined(FAKE_GPIB_NI4882)
// ni4882.dll's process-wide results; the loader does not use them.
FAKE_GPIB_API unsigned long FAKE_GPIB_CALL Ibsta(void) FAKE_GPIB_NAME(Ibsta, 0);
FAKE_GPIB_API unsigned long FAKE_GPIB_CALL Iberr(void) FAKE_GPIB_NAME(Iberr, 0);
FAKE_GPIB_API unsigned long FAKE_GPIB_CALL Ibcnt(void) FAKE_GPIB_NAME(Ibcnt, 0);
unsigned long FAKE_GPIB_CALL Ibsta(void) { return static_cast<unsigned long>(fake().sta); }
unsigned long FAKE_GPIB_CALL Iberr(void) { return static_cast<unsigned long>(fake().err); }
unsigned long FAKE_GPIB_CALL Ibcnt(void) { return static_cast<unsigned long>(fake().cnt); }
#elif defined(FAKE_GPIB_LEGACY_NI)
// gpib-32.dll's long count and its globals under the names it exports them
// by; the loader uses neither, so the globals stay 0.
FAKE_GPIB_API long FAKE_GPIB_CALL ThreadIbcntl(void) FAKE_GPIB_NAME(ThreadIbcntl, 0);
long FAKE_GPIB_CALL ThreadIbcntl(void) { return fake().cnt; }
FAKE_GPIB_API int user_ibsta = 0;
FAKE_GPIB_API int user_iberr = 0;
FAKE_GPIB_API int user_ibcnt = 0;
FAKE_GPIB_API long user_ibcntl = 0;
#endif

// ---- control for the tests ----

FAKE_GPIB_API const char* fake_gpib_log(void) { return fake().log.c_str(); }
FAKE_GPIB_API const char* fake_gpib_written(void) { return fake().written.c_str(); }

FAKE_GPIB_API void fake_gpib_reset(void) { fake() = Fake(); }

FAKE_GPIB_API void fake_gpib_clear_log(void) { fake().log.clear(); }

FAKE_GPIB_API void fake_gpib_set_next_descriptor(int descriptor) {
  fake().descriptorForced = true;
  fake().forcedDescriptor = descriptor;
}

FAKE_GPIB_API void fake_gpib_fail_next(int status, int error, long count) {
  fake().next = Injected{true, status, error, count};
}

FAKE_GPIB_API void fake_gpib_set_reply(const char* bytes, long count) {
  fake().reply.assign(bytes, static_cast<std::size_t>(count));
}

FAKE_GPIB_API void fake_gpib_set_poll_byte(int value) {
  fake().pollByte = static_cast<char>(value);
}

FAKE_GPIB_API void fake_gpib_set_srq(int asserted) { fake().srq = asserted != 0; }

}  // extern "C"
