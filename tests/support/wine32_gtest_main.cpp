// GoogleTest's main for the 32-bit Windows test programs that run under
// Wine: scripts/windows-core builds it into its GoogleTest as gtest_main.
//
// Wine 8's 32-bit processes may crash in Wine's own exit code (a SIGSEGV in
// its signal handling while the process ends, after every test passed) when
// a second thread is still alive then, the more often the busier the
// machine. GoogleTest's thread-local storage on Windows starts such a thread
// for each thread that uses it (SCOPED_TRACE does): a watcher that ends only
// when the thread it watches has ended. So the tests run on a thread of
// their own, and the process ends once every other thread has ended, with
// its main thread alone. The result is the same as with GoogleTest's own
// main.

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <cstdio>

namespace {

struct Run {
  int argc;
  char** argv;
  int result;
};

DWORD WINAPI RunTests(void* param) {
  Run& run = *static_cast<Run*>(param);
  std::printf("Running main() from %s\n", __FILE__);
  testing::InitGoogleTest(&run.argc, run.argv);
  run.result = RUN_ALL_TESTS();
  std::fflush(stdout);
  return 0;
}

// Waits (a few seconds at most) for every other thread of the process to end.
void AwaitOtherThreads() {
  const DWORD self = GetCurrentThreadId();
  const DWORD process = GetCurrentProcessId();
  for (int round = 0; round < 50; ++round) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    bool others = false;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
      others = true;
      HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID);
      if (thread != nullptr) {
        WaitForSingleObject(thread, 100);
        CloseHandle(thread);
      } else {
        Sleep(1);
      }
    }
    CloseHandle(snapshot);
    if (!others) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Run run{argc, argv, 1};
  HANDLE tests = CreateThread(nullptr, 8 << 20, &RunTests, &run, 0, nullptr);
  if (tests == nullptr) return 1;
  WaitForSingleObject(tests, INFINITE);
  CloseHandle(tests);
  AwaitOtherThreads();
  return run.result;
}
