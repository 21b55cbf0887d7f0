#pragma once
// What the calls of the simulator's ni4882.dll share (ni4882_exports.cpp,
// ni4882_routines.cpp): the results published as NI publishes them and
// written to the trace, and the names of the calls in it.

#include <cstddef>
#include <initializer_list>
#include <string>

#include "sim/driver/gpib_calls.h"

namespace kerrow::sim::driver::ni_face {

// Publishes the results (the thread's and the process's) and traces the
// call; returns ibsta.
unsigned long Traced(const std::string& call, const Result& r);
// "1, 2, 3", and "name(1, 2, 3)".
std::string Args(std::initializer_list<long long> values);
std::string Named(const char* name, std::initializer_list<long long> values);
// A count as NI's size_t; beyond what the calls take, the largest one.
long long Count(size_t cnt);
// NI's end-of-transfer modes: EOI with the last byte, a line feed.
bool Eot(int eotMode);
bool Newline(int eotMode);

}  // namespace kerrow::sim::driver::ni_face
