/*
 * Builds the bus's socket and lock paths from the environment. LocateBus picks a parent folder,
 * makes the bus's own folder there, and builds the paths only once IsPrivateFolder accepts it. A
 * refusal leaves its reason in the error text.
 */
#include "sim/bus/bus_address_posix.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kerrow::sim::bus {

bool IsPrivateFolder(const std::string& path, std::string& error) {
  struct stat st {};
  // lstat looks at a link itself, so a link to a folder fails the S_ISDIR test below.
  if (::lstat(path.c_str(), &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = path + " is not a folder";
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    error = path + " belongs to another user";
    return false;
  }
  // Mode 0750 leaves 050 here and is refused; 0700 leaves 0.
  if ((st.st_mode & 077) != 0) {
    error = path + " is open to other users";
    return false;
  }
  return true;
}

std::optional<BusAddress> LocateBus(std::string& error) {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string ignored;
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime, ignored)) {
    folder = std::string(runtime) + "/kerrow-sim";
  } else {
    folder = "/tmp/kerrow-sim-" + std::to_string(::geteuid());
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // mkdir lets EEXIST pass, so a folder that was already there is judged here.
  if (!IsPrivateFolder(folder, error)) return std::nullopt;

  const char* named = std::getenv("KERROW_SIM_BUS");
  const std::string name = (named != nullptr && named[0] != '\0') ? named : "default";
  BusAddress a;
  a.folder = folder;
  a.socket = folder + "/" + BusFileName(name);
  a.lock = a.socket + ".lock";
  // Equality is refused too: the path needs room for its closing NUL.
  if (a.socket.size() >= sizeof(sockaddr_un{}.sun_path)) {
    error = a.socket + ": too long a path for a socket";
    return std::nullopt;
  }
  return a;
}

}  // namespace kerrow::sim::bus
