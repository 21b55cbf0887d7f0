#pragma once
// The drop-in library's trace for its users: when the bus keeps a trace
// (KERROW_SIM_TRACE in the environment of the program that started it,
// bus_trace.h), every call of every program on the bus goes there as one
// line, sent to the bus the moment the call returns:
//
//   4711 ibwrt(16, "%X1\r\n", 5) = 0x2100 iberr 0 ibcnt 5
//
// (the process id, the call with its arguments, the status word in hex,
// iberr and ibcnt). The bus writes the lines of all its programs, in the
// order it takes them, to its one file.

#include <string>

namespace kerrow::sim::trace {

// The bus answered the last call and keeps a trace.
bool On();
void Line(const std::string& call, int status, int error, long count);
// The line as it goes to the bus, cut to what the bus keeps of a line.
std::string Text(long process, const std::string& call, int status, int error, long count);
// This process's id (call_trace_posix.cpp, call_trace_windows.cpp).
long ProcessId();
// Bytes as text: printable ASCII as it stands, \r \n \" \\ and \xNN else.
std::string Bytes(const void* data, long count);

}  // namespace kerrow::sim::trace
