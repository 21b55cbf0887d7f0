#pragma once
// The drop-in library's trace for its users: with KERROW_SIM_TRACE naming a
// file, every call of every program on the simulated bus is appended to it
// as one line, written the moment the call returns:
//
//   4711 ibwrt(16, "%X1\r\n", 5) = 0x2100 iberr 0 ibcnt 5
//
// (the process id, the call with its arguments, the status word in hex,
// iberr and ibcnt). Each line goes out in one write to a file opened for
// appending, so the lines of programs that share a bus and a trace file do
// not run into each other.

#include <string>

namespace kerrow::sim::trace {

bool On();
void Line(const std::string& call, int status, int error, long count);
// Bytes as text: printable ASCII as it stands, \r \n \" \\ and \xNN else.
std::string Bytes(const void* data, long count);

}  // namespace kerrow::sim::trace
