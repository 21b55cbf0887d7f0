// The simulator as a drop-in NI-488.2 driver library on Windows
// (ni4882.dll; Linux's libgpib.so.0 is linux_exports.cpp, on the shared bus):
// one simulated board 0 with the Kerrow controller at address 7, on the real
// clock, in the program's own process. The calls are serialised by one lock,
// as a real bus serialises them; a read that waits for its time-out holds the
// bus for that long.

#include "sim/driver/gpib_c_api.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>

#include "sim/clock.h"
#include "sim/simulated_board.h"

// The process-wide results: exported globals in linux-gpib's library, read
// through Ibsta(), Iberr() and Ibcnt() in ni4882.dll.
#ifdef _WIN32
namespace {
#else
extern "C" {
#endif
volatile int ibsta = 0;
volatile int iberr = 0;
volatile int ibcnt = 0;
volatile long ibcntl = 0;
}

namespace {

using kerrow::link::IbStatus;
namespace sta = kerrow::link::sta;
namespace err = kerrow::link::err;

struct Driver {
  std::mutex lock;
  kerrow::sim::SimulatedBoard board{std::make_unique<kerrow::sim::SteadyClock>()};
};

Driver& driver() {
  static Driver instance;
  return instance;
}

thread_local int threadIbsta = 0;
thread_local int threadIberr = 0;
thread_local long threadIbcntl = 0;

void publish(int status, int error, long count) {
  threadIbsta = status;
  threadIberr = error;
  threadIbcntl = count;
  ibsta = status;
  iberr = error;
  ibcntl = count;
  ibcnt = static_cast<int>(count);
}

// The status word as the library's type returns it.
kerrow_sim_status asReturned(int status) { return static_cast<kerrow_sim_status>(status); }

// Results of a call the board answered.
kerrow_sim_status finish(const kerrow::sim::SimulatedBoard& board, IbStatus status) {
  publish(status, board.iberr(), board.ibcnt());
  return asReturned(status);
}

// A call refused before it reached the board (an argument no 16-bit board
// call can carry); the counts stay as they were.
kerrow_sim_status refuse(int error) {
  publish(sta::ERR, error, threadIbcntl);
  return asReturned(sta::ERR);
}

bool fits16(int v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Mask and end-of-string words are 16-bit patterns; they travel as the
// signed 16-bit value with the same bits.
bool bits16(int v, std::int16_t& out) {
  if (v < INT16_MIN || v > 0xFFFF) return false;
  out = static_cast<std::int16_t>(v > INT16_MAX ? v - 0x10000 : v);
  return true;
}

std::int16_t to16(int v) { return static_cast<std::int16_t>(v); }

// A byte count the board can take, which is 32-bit: linux-gpib's long may be
// negative, ni4882.dll's size_t may be beyond 4 GiB.
template <class Count>
bool isNegative(Count count) {
  if constexpr (std::is_signed_v<Count>) {
    return count < 0;
  } else {
    return false;
  }
}

bool beyond32(kerrow_sim_count count) {
  return static_cast<std::uintmax_t>(count) > static_cast<std::uintmax_t>(INT32_MAX);
}

}  // namespace

extern "C" {

int KERROW_SIM_CALL ibdev(int board_index, int pad, int sad, int timo, int send_eoi, int eosmode) {
  std::int16_t eos = 0;
  if (!fits16(board_index)) {
    refuse(err::EDVR);
    return -1;
  }
  if (!fits16(pad) || !fits16(sad) || !fits16(timo) || !bits16(eosmode, eos)) {
    refuse(err::EARG);
    return -1;
  }
  Driver& d = driver();
  std::lock_guard<std::mutex> guard(d.lock);
  std::int16_t handle = -1;
  const IbStatus s = d.board.ibdev(to16(board_index), to16(pad), to16(sad), to16(timo),
                                   send_eoi != 0 ? 1 : 0, eos, handle);
  finish(d.board, s);
  return kerrow::link::hasError(s) ? -1 : handle;
}

kerrow_sim_status KERROW_SIM_CALL ibconfig(int ud, int option, int value) {
  if (!fits16(ud)) return refuse(err::EHDL);
  if (!fits16(option) || !fits16(value)) return refuse(err::EARG);
  Driver& d = driver();
  std::lock_guard<std::mutex> guard(d.lock);
  return finish(d.board, d.board.ibconfig(to16(ud), to16(option), to16(value)));
}

kerrow_sim_status KERROW_SIM_CALL ibln(int ud, int pad, int sad, short* found_listener) {
  if (!fits16(ud)) return refuse(err::EHDL);
  if (!fits16(pad) || !fits16(sad) || found_listener == nullptr) return refuse(err::EARG);
  Driver& d = driver();
  std::lock_guard<std::mutex> guard(d.lock);
  std::int16_t listener = 0;
  const IbStatus s = d.board.ibln(to16(ud), to16(pad), to16(sad), listener);
  if (!kerrow::link::hasError(s)) *found_listener = listener;
  return finish(d.board, s);
}

kerrow_sim_status KERROW_SIM_CALL ibonl(int ud, int onl) {
  if (!fits16(ud)) return refuse(err::EHDL);
  Driver& d = driver();
  std::lock_guard<std::mutex> guard(d.lock);
  return finish(d.board, d.board.ibonl(to16(ud), onl != 0 ? 1 : 0));
}

kerrow_sim_status KERROW_SIM_CALL ibwrt(int ud, const void* buf, kerrow_sim_count count) {
  if (!fits16(ud)) return refuse(err::EHDL);
  // A command line is a few bytes; a write beyond 2 GiB is not worth a loop.
  if (isNegative(count) || beyond32(count)) return refuse(err::EARG);
  Driver& d = driver();
  std::lock_guard<std::mutex> guard(d.lock);
  return finish(d.board, d.board.ibwrt(to16(ud), static_cast<const std::uint8_t*>(buf),
                                       static_cast<std::int32_t>(count)));
}

kerrow_sim_status KERROW_SIM_CALL ibrd(int ud, void* buf, kerrow_sim_count count) {
  if (!fits16(ud)) return refuse(err::EHDL);
  if (isNegative(count)) return refuse(err::EARG);
  // Replies are short; asking for more than 2 GiB simply reads up to that.
  const auto n = beyond32(count) ? INT32_MAX : static_cast<std::int32_t>(count);
  Driver& d = driver();
  std::lock_guard<std::mutex> guard(d.lock);
  return finish(d.board, d.board.ibrd(to16(ud), static_cast<std::uint8_t*>(buf), n));
}

kerrow_sim_status KERROW_SIM_CALL ibrsp(int ud, char* spr) {
  if (!fits16(ud)) return refuse(err::EHDL);
  if (spr == nullptr) return refuse(err::EARG);
  Driver& d = driver();
  std::lock_guard<std::mutex> guard(d.lock);
  std::uint8_t byte = 0;
  const IbStatus s = d.board.ibrsp(to16(ud), byte);
  if (!kerrow::link::hasError(s)) *reinterpret_cast<unsigned char*>(spr) = byte;
  return finish(d.board, s);
}

kerrow_sim_status KERROW_SIM_CALL ibwait(int ud, int mask) {
  std::int16_t bits = 0;
  if (!fits16(ud)) return refuse(err::EHDL);
  if (!bits16(mask, bits)) return refuse(err::EARG);
  Driver& d = driver();
  std::lock_guard<std::mutex> guard(d.lock);
  return finish(d.board, d.board.ibwait(to16(ud), bits));
}

kerrow_sim_status KERROW_SIM_CALL ThreadIbsta(void) { return asReturned(threadIbsta); }
kerrow_sim_status KERROW_SIM_CALL ThreadIberr(void) { return asReturned(threadIberr); }
#ifdef _WIN32
// ni4882.dll's count is the full (unsigned long) count.
unsigned long KERROW_SIM_CALL ThreadIbcnt(void) { return static_cast<unsigned long>(threadIbcntl); }
unsigned long KERROW_SIM_CALL Ibsta(void) { return static_cast<unsigned long>(ibsta); }
unsigned long KERROW_SIM_CALL Iberr(void) { return static_cast<unsigned long>(iberr); }
unsigned long KERROW_SIM_CALL Ibcnt(void) { return static_cast<unsigned long>(ibcntl); }
#else
int ThreadIbcnt(void) { return static_cast<int>(threadIbcntl); }
long ThreadIbcntl(void) { return threadIbcntl; }
#endif

}  // extern "C"
