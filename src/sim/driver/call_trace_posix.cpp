/*
 * Appends trace lines through a file descriptor that is opened on first use and then kept for the
 * life of the process.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "sim/driver/call_trace.h"

namespace kerrow::sim::trace {

namespace {

int File() {
  // Initialised once, so a missing path or a failed open leaves tracing off until the process
  // ends.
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
  // The result is dropped: a failed write loses its line only.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
}

}  // namespace kerrow::sim::trace
