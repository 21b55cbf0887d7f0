#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "sim/driver/call_trace.h"

namespace kerrow::sim::trace {

namespace {

int File() {
  static const int fd = [] {
    const char* path = std::getenv("KERROW_SIM_TRACE");
    if (path == nullptr || *path == '\0') return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

}  // namespace

bool On() { return File() >= 0; }

void Line(const std::string& call, int status, int error, long count) {
  const int fd = File();
  if (fd < 0) return;
  char results[80];
  std::snprintf(results, sizeof results, " = 0x%04X iberr %d ibcnt %ld\n",
                static_cast<unsigned>(status) & 0xFFFFu, error, count);
  const std::string line = std::to_string(::getpid()) + " " + call + results;
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
}

std::string Bytes(const void* data, long count) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "\"";
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (long i = 0; bytes != nullptr && i < count; ++i) {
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
