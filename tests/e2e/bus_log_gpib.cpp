// A libgpib.so.0 for the end-to-end suite that writes down the bus: every
// call goes on to the simulator's own drop-in library (loaded from the path
// given at build time), and each call is written as one line to the file
// that KERROW_E2E_BUS_LOG names, the moment it returns, with a write of its
// own. The record therefore holds every call made, however the program ends:
// by a signal, by losing its display, or by its window being destroyed.
//
// Lines read as the recording double's: `ibwrt(16,"X1L100R200F1000P9999999UG\r\n")`,
// `ibonl(16,0)`, `ibrsp(16)`, `ibwait(0,0)`.
//
// Beside the log, in `<log>.clock`, each call again with the times it began
// and returned, in milliseconds of CLOCK_MONOTONIC (the clock of Python's
// time.monotonic()): `12345.678 12346.679 ibrd(16,4)`.
//
// The file `<log>.faults`, written by the scenario while the program runs,
// switches faults of the bus on and off; each call reads it. Its words:
//   mute     the controller has stopped answering: every read waits the
//            device's 1-s time-out and fails (ERR TIMO, EABO) with nothing
//            read, without reaching the simulator;
//   nostop   not one write of the stop command goes out: each fails at once
//            (ERR, ENOL), without reaching the simulator.
//
// KERROW_E2E_POSITION_REPLY puts a controller with a broken position reply
// behind it: the simulator still answers each position query (its reply is
// read and thrown away), but the program reads in its place
//   garbage  "#?x!\r\n", a line with no number in it;
//   long     10240 digits, then CR LF: a line longer than any read buffer,
//            handed out read by read, END with its last byte.

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef KERROW_SIM_DRIVER_PATH
#error "KERROW_SIM_DRIVER_PATH: the simulator's libgpib.so.0"
#endif

namespace {

struct Calls {
  int (*ibdev)(int, int, int, int, int, int) = nullptr;
  int (*ibconfig)(int, int, int) = nullptr;
  int (*ibln)(int, int, int, short*) = nullptr;
  int (*ibonl)(int, int) = nullptr;
  int (*ibwrt)(int, const void*, long) = nullptr;
  int (*ibrd)(int, void*, long) = nullptr;
  int (*ibrsp)(int, char*) = nullptr;
  int (*ibwait)(int, int) = nullptr;
  int (*ThreadIbsta)() = nullptr;
  int (*ThreadIberr)() = nullptr;
  int (*ThreadIbcnt)() = nullptr;
  const char* (*kerrow_sim_bus_name)() = nullptr;
};

template <class F>
void Bind(void* library, const char* name, F& entry) {
  entry = reinterpret_cast<F>(dlsym(library, name));
  if (entry == nullptr) {
    std::fprintf(stderr, "bus log: %s lacks %s\n", KERROW_SIM_DRIVER_PATH, name);
    std::abort();
  }
}

const Calls& Simulator() {
  static const Calls calls = [] {
    Calls c;
    void* library = dlopen(KERROW_SIM_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      std::fprintf(stderr, "bus log: %s\n", dlerror());
      std::abort();
    }
    Bind(library, "ibdev", c.ibdev);
    Bind(library, "ibconfig", c.ibconfig);
    Bind(library, "ibln", c.ibln);
    Bind(library, "ibonl", c.ibonl);
    Bind(library, "ibwrt", c.ibwrt);
    Bind(library, "ibrd", c.ibrd);
    Bind(library, "ibrsp", c.ibrsp);
    Bind(library, "ibwait", c.ibwait);
    Bind(library, "ThreadIbsta", c.ThreadIbsta);
    Bind(library, "ThreadIberr", c.ThreadIberr);
    Bind(library, "ThreadIbcnt", c.ThreadIbcnt);
    Bind(library, "kerrow_sim_bus_name", c.kerrow_sim_bus_name);
    return c;
  }();
  return calls;
}

int LogFile() {
  static const int fd = [] {
    const char* path = std::getenv("KERROW_E2E_BUS_LOG");
    if (path == nullptr || *path == '\0') return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The log's path with `suffix`, empty without a log.
std::string BesideLog(const char* suffix) {
  const char* path = std::getenv("KERROW_E2E_BUS_LOG");
  if (path == nullptr || *path == '\0') return std::string();
  return std::string(path) + suffix;
}

int ClockFile() {
  static const int fd = [] {
    const std::string path = BesideLog(".clock");
    if (path.empty()) return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

// When the call under way began.
double callBegan = 0;

void Log(const std::string& line) {
  const double returned = NowMs();
  const int fd = LogFile();
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
  const int clock = ClockFile();
  if (clock < 0) return;
  char times[64];
  std::snprintf(times, sizeof times, "%.3f %.3f ", callBegan, returned);
  const std::string timed = times + text;
  [[maybe_unused]] const ssize_t timedWritten = ::write(clock, timed.data(), timed.size());
}

// ---- faults switched on by the scenario

// Whether the faults file holds `word` now.
bool Fault(const char* word) {
  const std::string path = BesideLog(".faults");
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[256] = {};
  [[maybe_unused]] const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  return std::strstr(text, word) != nullptr;
}

std::string Bytes(const void* data, long count) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "\"";
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (long i = 0; i < count; ++i) {
    const unsigned char b = bytes[i];
    if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b >= 0x20 && b <= 0x7E && b != '"' && b != '\\') {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out + "\"";
}

std::string N(long value) { return std::to_string(value); }

// ---- the broken position reply

constexpr int kCmpl = 0x0100;
constexpr int kEnd = 0x2000;
constexpr int kErr = 0x8000;
constexpr int kTimo = 0x4000;
constexpr int kEnol = 2;
constexpr int kEabo = 6;

// What stands in for the position reply, empty when the switch is off.
const std::string& Substitute() {
  static const std::string text = [] {
    const char* mode = std::getenv("KERROW_E2E_POSITION_REPLY");
    const std::string name = mode == nullptr ? "" : mode;
    if (name == "garbage") return std::string("#?x!\r\n");
    if (name == "long") return std::string(10240, '7') + "\r\n";
    return std::string();
  }();
  return text;
}

// A position query went out and its reply is still to be replaced.
bool positionAsked = false;
// What is left of the reply handed out in its place.
std::string pending;
// The last call was one of ours: the accessors report it.
bool faked = false;
int fakedStatus = 0;
int fakedError = 0;
long fakedCount = 0;

int Faked(int status, int error, long count) {
  faked = true;
  fakedStatus = status;
  fakedError = error;
  fakedCount = count;
  return status;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int ibdev(int board, int pad, int sad, int timo, int eot,
                                                 int eos) {
  faked = false;
  callBegan = NowMs();
  const int handle = Simulator().ibdev(board, pad, sad, timo, eot, eos);
  Log("ibdev(" + N(board) + "," + N(pad) + ") = " + N(handle));
  return handle;
}

__attribute__((visibility("default"))) int ibconfig(int ud, int option, int value) {
  faked = false;
  callBegan = NowMs();
  const int status = Simulator().ibconfig(ud, option, value);
  Log("ibconfig(" + N(ud) + "," + N(option) + "," + N(value) + ")");
  return status;
}

__attribute__((visibility("default"))) int ibln(int ud, int pad, int sad, short* listener) {
  faked = false;
  callBegan = NowMs();
  const int status = Simulator().ibln(ud, pad, sad, listener);
  Log("ibln(" + N(ud) + "," + N(pad) + "," + N(sad) + ")");
  return status;
}

__attribute__((visibility("default"))) int ibonl(int ud, int value) {
  faked = false;
  callBegan = NowMs();
  const int status = Simulator().ibonl(ud, value);
  Log("ibonl(" + N(ud) + "," + N(value) + ")");
  return status;
}

__attribute__((visibility("default"))) int ibwrt(int ud, const void* bytes, long count) {
  faked = false;
  callBegan = NowMs();
  if (count == 3 && std::memcmp(bytes, "E\r\n", 3) == 0 && Fault("nostop")) {
    const int status = Faked(kErr, kEnol, 0);
    Log("ibwrt(" + N(ud) + "," + Bytes(bytes, count) + ")");
    return status;
  }
  const int status = Simulator().ibwrt(ud, bytes, count);
  if (!Substitute().empty() && count > 0 && static_cast<const char*>(bytes)[0] == '?') {
    positionAsked = true;
  }
  Log("ibwrt(" + N(ud) + "," + Bytes(bytes, count) + ")");
  return status;
}

__attribute__((visibility("default"))) int ibrd(int ud, void* storage, long count) {
  faked = false;
  callBegan = NowMs();
  if (Fault("mute")) {
    const timespec timeout{1, 0};
    nanosleep(&timeout, nullptr);
    const int status = Faked(kErr | kTimo | kCmpl, kEabo, 0);
    Log("ibrd(" + N(ud) + "," + N(count) + ")");
    return status;
  }
  if (positionAsked) {
    // The simulator's own reply is taken off the bus, and ours stands in.
    positionAsked = false;
    char scrap[256];
    Simulator().ibrd(ud, scrap, sizeof scrap);
    pending = Substitute();
  }
  if (pending.empty() || count < 0) {
    const int status = Simulator().ibrd(ud, storage, count);
    Log("ibrd(" + N(ud) + "," + N(count) + ")");
    return status;
  }
  // Up to the count, ending after a line feed as the program's reads do.
  std::size_t n = std::min(pending.size(), static_cast<std::size_t>(count));
  const std::size_t feed = pending.find('\n');
  if (feed != std::string::npos && feed < n) n = feed + 1;
  std::memcpy(storage, pending.data(), n);
  pending.erase(0, n);
  Faked(kCmpl | (pending.empty() ? kEnd : 0), 0, static_cast<long>(n));
  Log("ibrd(" + N(ud) + "," + N(count) + ")");
  return fakedStatus;
}

__attribute__((visibility("default"))) int ibrsp(int ud, char* response) {
  faked = false;
  callBegan = NowMs();
  const int status = Simulator().ibrsp(ud, response);
  Log("ibrsp(" + N(ud) + ")");
  return status;
}

__attribute__((visibility("default"))) int ibwait(int ud, int mask) {
  faked = false;
  callBegan = NowMs();
  const int status = Simulator().ibwait(ud, mask);
  Log("ibwait(" + N(ud) + "," + N(mask) + ")");
  return status;
}

__attribute__((visibility("default"))) int ThreadIbsta() {
  return faked ? fakedStatus : Simulator().ThreadIbsta();
}
__attribute__((visibility("default"))) int ThreadIberr() {
  return faked ? fakedError : Simulator().ThreadIberr();
}
__attribute__((visibility("default"))) int ThreadIbcnt() {
  return faked ? static_cast<int>(fakedCount) : Simulator().ThreadIbcnt();
}
// The simulator's bus, not the machine's: a panel on this library takes the
// lock of the bus it really reaches.
__attribute__((visibility("default"))) const char* kerrow_sim_bus_name() {
  return Simulator().kerrow_sim_bus_name();
}

}  // extern "C"
