#include <csignal>
#include <initializer_list>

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

}  // namespace kerrow::guardian
