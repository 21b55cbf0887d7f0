// A stand-in for linux-gpib's libgpib.so.0, with the same call names and
// signatures, for loading through the system driver in tests.
//
// One board (index 0) with one listener, at primary address 7. Writes are
// remembered, reads answer a fixed reply, serial polls a fixed byte. Every ib*
// call is written to a log that the tests fetch with fake_gpib_log(); further
// fake_gpib_* functions steer the next answers.
//
// Built three times: complete, without ibrsp (FAKE_GPIB_WITHOUT_IBRSP) and
// without the thread accessors (FAKE_GPIB_WITHOUT_ACCESSORS).

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

constexpr int kERR = 0x8000;
constexpr int kEND = 0x2000;
constexpr int kSRQI = 0x1000;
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

std::string Quoted(const void* bytes, long count) {
  std::string out = "\"";
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (long i = 0; i < count; ++i) {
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

int ibconfig(int ud, int option, int value) {
  Log("ibconfig(" + std::to_string(ud) + "," + std::to_string(option) + "," +
      std::to_string(value) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    return status;
  }
  return ud == kBoard ? Done(kCMPL, 0, 0) : Done(kERR, kEARG, 0);
}

int ibdev(int board, int pad, int sad, int timo, int send_eoi, int eosmode) {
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

int ibln(int ud, int pad, int sad, short* found_listener) {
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

int ibonl(int ud, int onl) {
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

int ibwrt(int ud, const void* buf, long count) {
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

int ibrd(int ud, void* buf, long count) {
  Log("ibrd(" + std::to_string(ud) + "," + std::to_string(count) + ")");
  int status = 0;
  if (TakeInjected(status)) {
    return status;
  }
  if (!IsOpen(ud)) {
    return Done(kERR, kEARG, 0);
  }
  const std::string& reply = fake().reply;
  const long n = count < static_cast<long>(reply.size()) ? count : static_cast<long>(reply.size());
  std::memcpy(buf, reply.data(), static_cast<std::size_t>(n));
  return Done(kCMPL | kEND, 0, n);
}

#ifndef FAKE_GPIB_WITHOUT_IBRSP
int ibrsp(int ud, char* spr) {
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
  return Done(kCMPL, 0, 1);
}
#endif

int ibwait(int ud, int mask) {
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
int ThreadIbsta(void) { return fake().sta; }
int ThreadIberr(void) { return fake().err; }
int ThreadIbcnt(void) { return static_cast<int>(fake().cnt); }
#endif

// ---- control for the tests ----

const char* fake_gpib_log(void) { return fake().log.c_str(); }
const char* fake_gpib_written(void) { return fake().written.c_str(); }

void fake_gpib_reset(void) { fake() = Fake(); }

void fake_gpib_clear_log(void) { fake().log.clear(); }

void fake_gpib_set_next_descriptor(int descriptor) {
  fake().descriptorForced = true;
  fake().forcedDescriptor = descriptor;
}

void fake_gpib_fail_next(int status, int error, long count) {
  fake().next = Injected{true, status, error, count};
}

void fake_gpib_set_reply(const char* bytes, long count) {
  fake().reply.assign(bytes, static_cast<std::size_t>(count));
}

void fake_gpib_set_poll_byte(int value) { fake().pollByte = static_cast<char>(value); }

void fake_gpib_set_srq(int asserted) { fake().srq = asserted != 0; }

}  // extern "C"
