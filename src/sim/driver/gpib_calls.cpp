/*
 * Carries out the driver library's calls: arguments are checked, packed into a request to the bus,
 * and the reply is turned into a Result of status, error and count. Requests go out through Ask,
 * which also covers a bus that cannot be reached. Wait repeats its request in parts, and the two
 * file transfers build on Read and Write. The checks come before Ask because the request carries
 * its arguments as 16-bit values. kConventions marks the places where linux-gpib answers
 * differently.
 */
#include "sim/driver/gpib_calls.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "sim/bus/bus_client.h"
#include "sim/bus/bus_wire.h"

namespace kerrow::sim::driver {

namespace bus = kerrow::sim::bus;
using bus::Call;

namespace {

bool Fits16(long long v) { return v >= INT16_MIN && v <= INT16_MAX; }
// Masks and end-of-string words are 16-bit patterns.
bool Bits16(int v) { return v >= INT16_MIN && v <= 0xFFFF; }
// Keeps the bit pattern: 0xFFFF becomes -1 and 0x8000 becomes -32768. The range must have been
// checked before, by Fits16 or Bits16.
std::int16_t To16(int v) { return static_cast<std::int16_t>(v > INT16_MAX ? v - 0x10000 : v); }

// One call on the bus; the reply's results as the libraries report them.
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
    // Once for each new reason, not for every call of a program that polls.
    static thread_local std::string told;
    if (error != told) std::fprintf(stderr, "GPIB (simulated bus): %s\n", error.c_str());
    told = error;
    // Callers may look at the reply even after an error, as Read does with its data, so nothing a
    // failed exchange left in it may remain.
    reply = bus::Reply{};
    return Result{ERR, EDVR, kBusDown};
  }
  Result r;
  r.sta = reply.status & 0xFFFF;
  // The reply's iberr is taken over only beside ERR, and its count only for a transfer; other
  // calls report a count of 0.
  if (r.sta & ERR) r.err = reply.iberr;
  r.cnt = transfer ? reply.ibcnt : 0;
  return r;
}

Result Ask(Call call, std::initializer_list<int> args) {
  bus::Reply ignored;
  return Ask(call, args, ignored);
}

// The longest part of a wait on the bus: how late a signal may end it.
constexpr int kWaitPartMs = 100;

// The simulated board's own primary address, which no device may have.
constexpr int kBoardPad = 0;

}  // namespace

Result Fail(int error) { return Result{ERR, error, 0}; }

// A null buffer is accepted only with a count of 0.
bool BadBuffer(const void* buf, long long count) { return count < 0 || (count > 0 && !buf); }

Result Touch(int ud, Kind kind) {
  if (!Fits16(ud)) return Fail(EHDL);
  return Ask(Call::Touch, {ud, kind});
}

// A descriptor the bus refuses keeps its own error; ECAP is the answer only for one it accepts.
Result Unsupported(int ud, Kind kind) {
  const Result r = Touch(ud, kind);
  return (r.sta & ERR) ? r : Fail(ECAP);
}

Result Open(int board, int pad, int sad, int timo, int eot, int eos, int& ud) {
  // Set ahead of the checks, so that every refusal leaves -1 in ud.
  ud = -1;
  if (!Fits16(board)) return Fail(EDVR);
  if (!Fits16(pad) || !Fits16(sad) || !Fits16(timo) || !Bits16(eos)) return Fail(EARG);
  if (pad == kBoardPad) return Fail(EARG);  // an address conflict with the board's own
  bus::Reply reply;
  const Result r = Ask(Call::Dev, {board, pad, sad, timo, eot != 0 ? 1 : 0, eos}, reply);
  if (!(r.sta & ERR)) ud = reply.value;
  return r;
}

Result Find(const std::string& name, int& ud) {
  ud = -1;
  if (name.size() > 64) return Fail(EARG);
  bus::Reply reply;
  const Result r =
      Ask(Call::Find, {}, reply, false, std::vector<std::uint8_t>(name.begin(), name.end()));
  if (!(r.sta & ERR)) ud = reply.value;
  return r;
}

Result Config(int ud, int option, int value) {
  if (!Fits16(ud)) return Fail(EHDL);
  // Ahead of the Fits16 test on value, which would refuse an end-of-string word above 0x7FFF;
  // SetEos accepts patterns up to 0xFFFF.
  if (!kConventions.linuxGpib && option == IbcEOS) return SetEos(ud, value);
  if (!Fits16(option) || !Fits16(value)) return Fail(EARG);
  return Ask(Call::Config, {ud, option, value});
}

Result SetEos(int ud, int v) {
  if (!Bits16(v)) return Fail(EARG);
  // 0x140A, for example, splits into the character 0x0A, IbcEOSrd 1, IbcEOSwrt 0 and IbcEOScmp 1.
  const int options[4][2] = {{0xF /* IbcEOSchar */, v & 0xFF},
                             {0xC /* IbcEOSrd */, (v & 0x0400) != 0},
                             {0xD /* IbcEOSwrt */, (v & 0x0800) != 0},
                             {0xE /* IbcEOScmp */, (v & 0x1000) != 0}};
  Result r;
  for (const auto& o : options) {
    if (!Fits16(ud)) return Fail(EHDL);
    r = Ask(Call::Config, {ud, o[0], o[1]});
    // Each option is a call of its own. A refusal stops the rest and becomes the Result; the
    // options sent before it are not taken back here.
    if (r.sta & ERR) break;
  }
  return r;
}

Result AskOption(int ud, int option, int* value) {
  if (!Fits16(ud)) return Fail(EHDL);
  if (!Fits16(option) || value == nullptr) return Fail(EARG);
  bus::Reply reply;
  const Result r = Ask(Call::Ask, {ud, option}, reply);
  if (!(r.sta & ERR)) *value = reply.value;
  return r;
}

Result Write(int ud, const void* buf, long long count) {
  if (!Fits16(ud)) return Fail(EHDL);
  // Command lines are a few bytes; a frame of the bus holds up to 1 MiB.
  if (BadBuffer(buf, count) || static_cast<unsigned long long>(count) > bus::kMaxData) {
    return Fail(EARG);
  }
  const auto* bytes = static_cast<const std::uint8_t*>(buf);
  bus::Reply reply;
  Result r = Ask(Call::Wrt, {ud}, reply, true,
                 std::vector<std::uint8_t>(bytes, bytes + (count > 0 ? count : 0)));
  if (kConventions.linuxGpib && !(r.sta & ERR) && reply.value == 1) r.sta |= END;
  return r;
}

Result Read(int ud, void* buf, long long count) {
  if (!Fits16(ud)) return Fail(EHDL);
  if (BadBuffer(buf, count)) return Fail(EARG);
  // A count above kMaxData is cut, where Write refuses it; the caller learns from cnt how much
  // came.
  const long long n =
      count > static_cast<long long>(bus::kMaxData) ? static_cast<long long>(bus::kMaxData) : count;
  bus::Reply reply;
  Result r = Ask(Call::Rd, {ud}, reply, true, {}, static_cast<std::int32_t>(n));
  // Copied whatever the status, so bytes that came with an error still reach the caller. With no
  // data memcpy is left out, as buf may be null for a count of 0.
  if (!reply.data.empty()) std::memcpy(buf, reply.data.data(), reply.data.size());
  // Under linux-gpib's conventions a read that timed out carries CMPL beside ERR and TIMO.
  if (kConventions.linuxGpib && (r.sta & ERR) && (r.sta & TIMO)) r.sta |= CMPL;
  return r;
}

Result Poll(int ud, char* spr) {
  if (!Fits16(ud)) return Fail(EHDL);
  if (spr == nullptr) return Fail(EARG);
  bus::Reply reply;
  const Result r = Ask(Call::Rsp, {ud}, reply);
  if (!(r.sta & ERR)) *spr = static_cast<char>(reply.value);
  return r;
}

Result Wait(int ud, int mask) {
  if (!Fits16(ud)) return Fail(EHDL);
  if (!Bits16(mask)) return Fail(EARG);
  // In parts, so that a signal to the program ends its wait as it ends one
  // on a real board (a handler installed without SA_RESTART; with it, the
  // wait goes on): ERR with EDVR and the errno, EINTR, in ibcnt.
  using Steady = std::chrono::steady_clock;
  const auto start = Steady::now();
  // The count only grows, so it is compared with its value at the start: a signal from before this
  // wait does not end it.
  const unsigned long long interruptions = bus::Interruptions();
  for (;;) {
    // Each part tells the bus how long the whole wait has run, as a part by itself lasts at most
    // kWaitPartMs.
    const long long waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
    bus::Reply reply;
    const Result r = Ask(Call::Wait, {ud, mask, kWaitPartMs}, reply, false, {},
                         static_cast<std::int32_t>(std::min<long long>(waited, INT32_MAX)));
    // Looked at before the interruptions, so an answer that came in the same part wins over a
    // signal. A value other than 0 means the wait is not over.
    if ((r.sta & ERR) || reply.value == 0) return r;
    if (bus::Interruptions() != interruptions) return Result{ERR, EDVR, EINTR};
  }
}

Result Offline(int ud, int onl) {
  if (!Fits16(ud)) return Fail(EHDL);
  return Ask(Call::Onl, {ud, onl != 0 ? 1 : 0});
}

Result Listen(int ud, int pad, int sad, short* found) {
  if (!Fits16(ud)) return Fail(EHDL);
  if (!Fits16(pad) || !Fits16(sad) || found == nullptr) return Fail(EARG);
  bus::Reply reply;
  const Result r = Ask(Call::Ln, {ud, pad, sad}, reply);
  if (!(r.sta & ERR)) *found = static_cast<short>(reply.value);
  return r;
}

Result Clear(int ud) { return Fits16(ud) ? Ask(Call::Clr, {ud}) : Fail(EHDL); }

Result BoardName(int ud, const std::string& name) {
  Result r = Touch(ud, kDeviceOnly);
  // The descriptor's own error comes first. Only the name "gpib0" is accepted, and accepting it
  // changes nothing.
  if (!(r.sta & ERR) && name != "gpib0") r = Fail(EARG);
  return r;
}

// The service request is read from the status that Touch brings back: with SRQI the word is
// 0x2020, without it 0x0020.
Result Lines(int ud, short* line_status) {
  Result r = Touch(ud, kBoardOnly);
  if (!(r.sta & ERR) && line_status == nullptr) r = Fail(EARG);
  // Only the service request line is simulated: ValidSRQ, and BusSRQ while
  // it is asserted.
  if (!(r.sta & ERR)) *line_status = static_cast<short>(0x20 | ((r.sta & SRQI) ? 0x2000 : 0));
  return r;
}

Result AutopollQueue(int ud, short* sp_bytes) {
  if (!Fits16(ud)) return Fail(EHDL);
  if (sp_bytes == nullptr) return Fail(EARG);
  bus::Reply reply;
  const Result r = Ask(Call::AutopollQueue, {ud}, reply);
  if (!(r.sta & ERR)) *sp_bytes = static_cast<short>(reply.value);
  return r;
}

// Takes over the file and closes it. Data of 5000 bytes comes as 4096 and 904, and the short chunk
// ends the loop; when the last chunk is exactly full, END does.
Result ReadToFile(int ud, std::FILE* file) {
  if (file == nullptr) return Fail(EFSO);
  Result r;
  long total = 0;
  char chunk[4096];
  do {
    r = Read(ud, chunk, sizeof chunk);
    if (r.cnt > 0 && std::fwrite(chunk, 1, static_cast<std::size_t>(r.cnt), file) !=
                         static_cast<std::size_t>(r.cnt)) {
      // Fail also sets cnt to 0, so a chunk that did not go to the file in full adds nothing to
      // the total.
      r = Fail(EFSO);
    }
    total += r.cnt;
  } while (!(r.sta & (ERR | END)) && r.cnt == static_cast<long>(sizeof chunk));
  // Buffered bytes may fail to reach the file only at the close, so its result counts too; an
  // earlier error is kept.
  if (std::fclose(file) != 0 && !(r.sta & ERR)) r = Fail(EFSO);
  r.cnt = total;
  return r;
}

// Gathers the whole file first, so that it goes out as a single Write. That call also checks ud
// and the size, after the file has been read and closed.
Result WriteFromFile(int ud, std::FILE* file) {
  if (file == nullptr) return Fail(EFSO);
  std::vector<char> bytes;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // Has to be asked before fclose, after which the stream may no longer be used.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? Fail(EFSO) : Write(ud, bytes.data(), static_cast<long long>(bytes.size()));
}

}  // namespace kerrow::sim::driver
