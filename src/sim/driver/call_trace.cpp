/*
 * Turns a finished driver call into one line of text and sends it to the bus as a Trace request.
 * Line has Text put the process id, the call and its results together, then hands the bytes to
 * Exchange.
 */
#include "sim/driver/call_trace.h"

#include <cstdio>

#include "sim/bus/bus_client.h"
#include "sim/bus/bus_trace.h"
#include "sim/bus/bus_wire.h"

namespace kerrow::sim::trace {

bool On() { return bus::BusKeepsTrace(); }

std::string Text(long process, const std::string& call, int status, int error, long count) {
  char results[80];
  std::snprintf(results, sizeof results, " = 0x%04X iberr %d ibcnt %ld\n",
                static_cast<unsigned>(status) & 0xFFFFu, error, count);
  // A long transfer's bytes are cut, the results kept.
  constexpr std::size_t kRoom = bus::BusTrace::kLongestLine - 128;
  // The 128 bytes set aside hold the process id, the "..." and the results, so the closing line
  // feed survives the cut.
  std::string shown = call.size() > kRoom ? call.substr(0, kRoom) + "..." : call;
  return std::to_string(process) + " " + shown + results;
}

void Line(const std::string& call, int status, int error, long count) {
  bus::Request request;
  request.call = bus::Call::Trace;
  const std::string line = Text(ProcessId(), call, status, error, count);
  request.data.assign(line.begin(), line.end());
  bus::Reply ignored;
  std::string notTold;
  // The outcome is dropped: a line that cannot be sent is lost, and the traced call keeps its
  // results.
  bus::Exchange(request, ignored, notTold);
}

std::string Bytes(const void* data, long count) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "\"";
  const auto* bytes = static_cast<const unsigned char*>(data);
  // A null buffer gives just the two quotes, whatever the count.
  for (long i = 0; bytes != nullptr && i < count; ++i) {
    // Unsigned, so that 0x9C splits into the digits 9 and C and never gives a negative index.
    const unsigned char b = bytes[i];
    if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out + "\"";
}

}  // namespace kerrow::sim::trace
