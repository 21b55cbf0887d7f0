#include "link/lock/abstract_name.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kerrow::link {

namespace {

// The bytes of sun_path an abstract name can have: all but its leading zero.
constexpr std::size_t kMostNameBytes = sizeof(sockaddr_un::sun_path) - 1;
// What a name too long for that keeps of its beginning.
constexpr std::size_t kKeptBeginning = 64;

// FNV-1a, 64 bits.
std::string Digest(const std::string& text) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const char ch : text) {
    h ^= static_cast<unsigned char>(ch);
    h *= 1099511628211ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

}  // namespace

std::string AbstractLockName(LockScope scope, const std::string& name) {
  // "/" is in no lock name: a name of a user's scope never meets one of
  // the machine's.
  const std::string full =
      scope == LockScope::Machine ? name : "uid-" + std::to_string(::geteuid()) + "/" + name;
  if (full.size() <= kMostNameBytes) return full;
  return full.substr(0, kKeptBeginning) + "~" + Digest(full);
}

int BindAbstractName(const std::string& abstractName) {
  if (abstractName.empty() || abstractName.size() > kMostNameBytes) {
    errno = EINVAL;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract name space. The name is exactly the
  // bytes the address length covers, with no terminating zero.
  std::memcpy(address.sun_path + 1, abstractName.data(), abstractName.size());
  const auto length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace kerrow::link
