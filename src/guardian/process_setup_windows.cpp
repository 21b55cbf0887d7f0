#include <windows.h>

#include "guardian/process_setup.h"

namespace kerrow::guardian {

namespace {

// Ctrl+C and Ctrl+Break at the panel's console, and the console closing,
// are the panel's to answer; the guardian ends when the panel's pipe does.
BOOL WINAPI IgnoreConsoleEvents(DWORD /*event*/) { return TRUE; }

}  // namespace

void PrepareProcess() {
  SetConsoleCtrlHandler(IgnoreConsoleEvents, TRUE);
  // No dialog box of the system's when something fails: nobody would see
  // it, and it would hold the guardian.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void CloseInheritedDescriptors(std::uintptr_t /*keep*/) {}

}  // namespace kerrow::guardian
