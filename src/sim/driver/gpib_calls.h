#pragma once
// The driver calls of the simulator's drop-in libraries, made of the calls
// of the simulated bus (bus_wire.h), for both faces the simulator has:
// linux-gpib's libgpib.so.0 (linux_exports.cpp) and NI's ni4882.dll
// (ni4882_exports.cpp). Each face declares its own types and names and
// publishes the results; the work of a call, the 488.2 routines built from
// the 488.1 ones and the descriptors a program opens (held by the bus's
// session of the program) are the same for both.
//
// The two libraries differ in a few conventions, which the face that links
// this code states in `kConventions`.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/gpib_status.h"

namespace kerrow::sim::driver {

// The results of one call: ibsta, iberr (0 unless ERR is set) and ibcnt
// (the bytes of a transfer, 0 after any other call).
struct Result {
  int sta = 0;
  int err = 0;
  long cnt = 0;
};

struct Conventions {
  // linux-gpib: a write that sent EOI reports END; a read that timed out
  // reports CMPL with ERR | TIMO; ibconfig knows linux-gpib's options only
  // (NI's IbcEOS is EARG, as every option the board does not know). NI: the
  // board's own answers, and ibconfig sets the end-of-string mode with
  // IbcEOS, as ni4882.h's ibeos does.
  bool linuxGpib = false;
};
extern const Conventions kConventions;

using gpib::CMPL;
using gpib::END;
using gpib::ERR;
using gpib::SRQI;
using gpib::TIMO;
constexpr int EDVR = 0;
constexpr int EARG = 4;
constexpr int ENEB = 7;
constexpr int ECAP = 11;
constexpr int EFSO = 12;
constexpr int ETAB = 20;
constexpr int EHDL = 23;       // a descriptor that is not open (linux-gpib says EARG)
constexpr int kBusDown = 107;  // ENOTCONN, the errno an EDVR carries in ibcnt
constexpr int IbcEOS = 0x25;

// A 488.2 address: primary address in the low byte, secondary in the high;
// a list of them ends at NOADDR.
using Address = std::uint16_t;
constexpr Address kNoAddress = 0xFFFF;
using Addresses = std::vector<Address>;

// A list as a program passes it, in the face's own address type.
template <class A>
Addresses ListOf(const A* list) {
  Addresses out;
  for (long i = 0; list != nullptr && static_cast<Address>(list[i]) != kNoAddress; ++i) {
    out.push_back(static_cast<Address>(list[i]));
  }
  return out;
}

Result Fail(int error);
// A count below 0, or a count with no buffer.
bool BadBuffer(const void* buf, long long count);

enum Kind { kAny = 0, kBoardOnly = 1, kDeviceOnly = 2 };

// The 488.1 calls. Counts are those of the program, whatever their type,
// widened: a negative one is refused.
Result Touch(int ud, Kind kind);
Result Unsupported(int ud, Kind kind = kAny);
Result Open(int board, int pad, int sad, int timo, int eot, int eos, int& ud);
Result Find(const std::string& name, int& ud);
Result Config(int ud, int option, int value);
Result SetEos(int ud, int eosmode);
Result AskOption(int ud, int option, int* value);
Result Write(int ud, const void* buf, long long count);
Result Read(int ud, void* buf, long long count);
Result Poll(int ud, char* spr);
Result Wait(int ud, int mask);
Result Offline(int ud, int onl);
Result Listen(int ud, int pad, int sad, short* found);
Result Clear(int ud);
Result BoardName(int ud, const std::string& name);
Result Lines(int ud, short* line_status);
Result AutopollQueue(int ud, short* sp_bytes);
// Transfers to and from a file the program names (opened by the face, with
// its own kind of path); a null file is the path that could not be opened.
Result ReadToFile(int ud, std::FILE* file);
Result WriteFromFile(int ud, std::FILE* file);

// The 488.2 routines. `eot` asks for EOI with the last byte, `newline` for
// a line feed after the data (each face numbers its end modes its own way).
Result SendTo(int board, Address address, const void* buffer, long long count, bool eot,
              bool newline);
Result SendToList(int board, const Addresses& list, const void* buffer, long long count, bool eot,
                  bool newline);
Result ReceiveFrom(int board, Address address, void* buffer, long long count, int termination);
Result FindListeners(int board, const Addresses& candidates, long long limit, Addresses& found);
Result ReadStatusByteOf(int board, Address address, short* result);
Result PollAll(int board, const Addresses& list, short* results);
Result FindRequester(int board, const Addresses& list, short* result);
Result ClearDevice(int board, Address address);
Result ClearDevices(int board, const Addresses& list);
// SendSetup / SendDataBytes and ReceiveSetup / RcvRespMsg: the listeners
// and the talker addressed for the transfers after them.
Result SetUpListeners(int board, const Addresses& list);
Result SendToSetUp(int board, const void* buffer, long long count, bool eot, bool newline);
Result SetUpTalker(int board, Address address);
Result ReceiveFromSetUp(int board, void* buffer, long long count, int termination);
Result TestServiceRequest(int board, short* result);
Result WaitServiceRequest(int board, short* result);

}  // namespace kerrow::sim::driver
