#pragma once
// The C declarations of the calls this program makes, one set per family of
// driver libraries. The libraries agree on names and arguments but not on the
// types of the status word and of byte counts, nor (on 32-bit Windows) on the
// calling convention, so each family gets its own function-pointer types.
//
// Every ib* call here returns the status word, except ibdev, which returns a
// descriptor or -1. Whatever its declared type, the status is read as an
// unsigned 32-bit value whose low 16 bits are ibsta.

#include <cstddef>

// NI's libraries use __stdcall on 32-bit Windows; x64 and Linux have one
// convention only.
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define KERROW_GPIB_CALL __stdcall
#else
#define KERROW_GPIB_CALL
#endif

namespace kerrow::link::calls {

// linux-gpib, libgpib.so.0: int status, long counts, int accessors.
struct LinuxGpib {
  using Status = int;
  using Count = long;
  using Accessor = int;
};

// NI-488.2 with ni4882.h (ni4882.dll, libni4882.so): unsigned status (unsigned
// long on Windows, unsigned int in NI-488.2 for Linux 3.2 and later), size_t
// counts. size_t and long differ on 64-bit Windows.
struct Ni4882 {
#ifdef _WIN32
  using Status = unsigned long;
  using Accessor = unsigned long;
#else
  using Status = unsigned int;
  using Accessor = unsigned int;
#endif
  using Count = std::size_t;
};

// NI's older interface (decl-32.h for gpib-32.dll, ni488.h for libgpibapi.so):
// int status, long counts, int accessors.
struct LegacyNi {
  using Status = int;
  using Count = long;
  using Accessor = int;
};

// The resolved entry points of one library. The first eight are required;
// the others are optional (null when the library does not export them).
template <class Family>
struct CallSet {
  using Status = typename Family::Status;
  using Count = typename Family::Count;
  using Accessor = typename Family::Accessor;

  Status(KERROW_GPIB_CALL* ibconfig)(int ud, int option, int value) = nullptr;
  int(KERROW_GPIB_CALL* ibdev)(int board, int pad, int sad, int tmo, int eot, int eos) = nullptr;
  Status(KERROW_GPIB_CALL* ibln)(int ud, int pad, int sad, short* listener) = nullptr;
  Status(KERROW_GPIB_CALL* ibonl)(int ud, int value) = nullptr;
  Status(KERROW_GPIB_CALL* ibwrt)(int ud, const void* bytes, Count count) = nullptr;
  Status(KERROW_GPIB_CALL* ibrd)(int ud, void* storage, Count count) = nullptr;
  Status(KERROW_GPIB_CALL* ibrsp)(int ud, char* response) = nullptr;
  Status(KERROW_GPIB_CALL* ibwait)(int ud, int mask) = nullptr;

  // The simulator's drop-in library alone: the name of the simulated bus it
  // reaches (see GpibDriver::BusName). The program's own call, in the C
  // calling convention everywhere.
  const char* (*kerrow_sim_bus_name)() = nullptr;

  Accessor(KERROW_GPIB_CALL* ThreadIbsta)() = nullptr;
  Accessor(KERROW_GPIB_CALL* ThreadIberr)() = nullptr;
  Accessor(KERROW_GPIB_CALL* ThreadIbcnt)() = nullptr;
};

}  // namespace kerrow::link::calls
