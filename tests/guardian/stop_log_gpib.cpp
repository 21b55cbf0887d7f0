// A libgpib.so.0 for the guardian's process tests: every device answers,
// every call succeeds, and each call is written at once, as one line with
// the time it came (CLOCK_MONOTONIC, in microseconds), to the file that
// KERROW_GUARDIAN_TEST_LOG names: `123456 ibwrt(1,"E\r\n")`.
//
// While the file that KERROW_GUARDIAN_TEST_FLOOD names exists, every open
// (ibdev) takes 2 s before it is logged and returns: a bus whose new
// connections wait behind a flood of others, or a trace nobody reads.

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Log(const std::string& call) {
  const char* path = std::getenv("KERROW_GUARDIAN_TEST_LOG");
  if (path == nullptr) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long micros = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  const std::string line = std::to_string(micros) + " " + call + "\n";
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

std::string Text(const void* bytes, long count) {
  std::string out;
  for (long i = 0; i < count; ++i) {
    const char c = static_cast<const char*>(bytes)[i];
    out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int ibdev(int board, int pad, int, int, int, int) {
  const char* flood = std::getenv("KERROW_GUARDIAN_TEST_FLOOD");
  if (flood != nullptr && ::access(flood, F_OK) == 0) ::usleep(2000000);
  Log("ibdev(" + std::to_string(board) + "," + std::to_string(pad) + ")");
  return 1;
}
EXPORT int ibconfig(int, int, int) { return 0; }
EXPORT int ibln(int, int, int, short* listener) {
  *listener = 1;
  return 0;
}
EXPORT int ibonl(int ud, int value) {
  Log("ibonl(" + std::to_string(ud) + "," + std::to_string(value) + ")");
  return 0;
}
EXPORT int ibwrt(int ud, const void* bytes, long count) {
  Log("ibwrt(" + std::to_string(ud) + ",\"" + Text(bytes, count) + "\")");
  return 0;
}
EXPORT int ibrd(int, void*, long) { return 0; }
EXPORT int ibrsp(int, char* response) {
  *response = 0;
  return 0;
}
EXPORT int ibwait(int, int) { return 0; }
EXPORT int ThreadIbsta() { return 0; }
EXPORT int ThreadIberr() { return 0; }
EXPORT int ThreadIbcnt() { return 0; }
