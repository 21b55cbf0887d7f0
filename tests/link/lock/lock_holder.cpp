// A program that holds one lock until it is killed: the other process of
// the lock tests on Windows. Takes the lock named by its arguments (scope
// "machine" or "session", name), writes "held" or "free" on its output, then
// waits for ever.

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

#include "link/lock/process_lock.h"

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  const auto scope = std::strcmp(argv[1], "machine") == 0 ? kerrow::link::LockScope::Machine
                                                          : kerrow::link::LockScope::Session;
  kerrow::link::ProcessLock lock = kerrow::link::ProcessLock::TryTake(scope, argv[2]);
  std::fputs(lock.IsHeld() ? "held\n" : "free\n", stdout);
  std::fflush(stdout);
#ifdef _WIN32
  // Ends when the test kills it, or after a minute should the test fail to.
  ::Sleep(60000);
#endif
  return 0;
}
