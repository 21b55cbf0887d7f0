#pragma once
// What the calls of the simulator's libgpib.so.0 share (linux_exports.cpp,
// linux_routines.cpp): the results published as linux-gpib publishes them
// and written to the trace, and the names of the calls in it.

#include <initializer_list>
#include <string>

#include "sim/driver/gpib_calls.h"

namespace kerrow::sim::driver::linux_face {

// Publishes the results in linux-gpib's terms (ibsta, iberr, ibcnt and the
// thread's own) and traces the call; returns ibsta.
int Traced(const std::string& call, const Result& result);
// "1, 2, 3", and "name(1, 2, 3)".
std::string Args(std::initializer_list<long> values);
std::string Named(const char* name, std::initializer_list<long> values);
// linux-gpib's end-of-transfer modes: EOI with the last byte, a line feed.
bool Eot(int eotMode);
bool Newline(int eotMode);

}  // namespace kerrow::sim::driver::linux_face
