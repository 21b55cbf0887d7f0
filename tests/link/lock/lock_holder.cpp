// A program that holds one lock until it is killed: the other process of
// the lock tests. Takes the lock named by its arguments (scope "machine" or
// "session" and a name; or "controller", a bus, a board and an address, the
// lock a panel takes on that controller), writes "held" or "free" on its
// output, then waits to be killed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "link/controller_lock.h"
#include "link/lock/process_lock.h"

int main(int argc, char* argv[]) {
  bool held = false;
  kerrow::link::ProcessLock lock;
  std::unique_ptr<kerrow::link::ControllerLock> controller;
  if (argc == 5 && std::strcmp(argv[1], "controller") == 0) {
    controller = kerrow::link::MakeSystemControllerLock();
    const kerrow::link::ControllerKey key{argv[2], static_cast<std::int16_t>(std::atoi(argv[3])),
                                          static_cast<std::int16_t>(std::atoi(argv[4]))};
    held = controller->Take(key);
  } else if (argc == 3) {
    const auto scope = std::strcmp(argv[1], "machine") == 0 ? kerrow::link::LockScope::Machine
                                                            : kerrow::link::LockScope::Session;
    lock = kerrow::link::ProcessLock::TryTake(scope, argv[2]);
    held = lock.IsHeld();
  } else {
    return 2;
  }
  std::fputs(held ? "held\n" : "free\n", stdout);
  std::fflush(stdout);
  // Ends when the test kills it, or after a minute should the test fail to.
#ifdef _WIN32
  ::Sleep(60000);
#else
  ::sleep(60);
#endif
  return 0;
}
