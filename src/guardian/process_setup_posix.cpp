#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "guardian/process_setup.h"

namespace kerrow::guardian {

void PrepareProcess() {
  // The panel starts the guardian in a process group of its own, so that
  // Ctrl+Z stops the panel alone (a freeze the guardian then sees); these
  // come to it all the same when a whole session or terminal is signalled.
  for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTSTP, SIGTTOU}) {
    std::signal(signal, SIG_IGN);
  }
}

void CloseInheritedDescriptors(std::uintptr_t keep) {
  // The open ones as the system lists them; read whole before any is
  // closed, the listing's own among them.
  std::vector<int> open;
  if (DIR* listing = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(listing)) {
      if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') {
        open.push_back(std::atoi(entry->d_name));
      }
    }
    ::closedir(listing);
  } else {
    const long highest = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (highest > 0 ? highest : 1024); ++fd) open.push_back(fd);
  }
  for (const int fd : open) {
    if (fd > 2 && static_cast<std::uintptr_t>(fd) != keep) ::close(fd);
  }
}

}  // namespace kerrow::guardian
