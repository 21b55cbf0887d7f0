#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sim/bus/bus_trace.h"

namespace kerrow::sim::bus {

namespace {

class PosixTraceFile final : public TraceFile {
 public:
  explicit PosixTraceFile(int fd) : fd_(fd) {}
  ~PosixTraceFile() override { ::close(fd_); }
  bool append(const std::string& text) override {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<TraceFile> OpenTraceFile(std::string& error) {
  const char* path = std::getenv("KERROW_SIM_TRACE");
  if (path == nullptr || *path == '\0') return nullptr;
  // No link followed; a FIFO without a reader refuses at once instead of
  // blocking, and one with a reader is refused below.
  const int fd = ::open(
      path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    error = std::string(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = std::string(path) + ": not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    // Checked, not left to the permissions: they do not hold for root.
    error = std::string(path) + ": another user's file";
  } else {
    return std::make_unique<PosixTraceFile>(fd);
  }
  ::close(fd);
  return nullptr;
}

}  // namespace kerrow::sim::bus
