/*
 * Appends trace lines through a file handle that is opened on first use and then kept for the life
 * of the process.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include "sim/driver/call_trace.h"

namespace kerrow::sim::trace {

namespace {

HANDLE File() {
  // The lambda runs once, so a later change of the variable has no effect and a failed open is not
  // tried again.
  static const HANDLE file = [] {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"KERROW_SIM_TRACE", path, MAX_PATH);
    // 0 means unset or empty; MAX_PATH or more is the size a longer path would have needed, so
    // path holds nothing usable.
    if (n == 0 || n >= MAX_PATH) return INVALID_HANDLE_VALUE;
    // Appending only: every write goes to the end of the file, whoever else
    // writes to it.
    return ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }();
  return file;
}

}  // namespace

bool On() { return File() != INVALID_HANDLE_VALUE; }

void Line(const std::string& call, int status, int error, long count) {
  const HANDLE file = File();
  if (file == INVALID_HANDLE_VALUE) return;
  char results[80];
  std::snprintf(results, sizeof results, " = 0x%04X iberr %d ibcnt %ld\n",
                static_cast<unsigned>(status) & 0xFFFFu, error, count);
  const std::string line = std::to_string(::GetCurrentProcessId()) + " " + call + results;
  DWORD written = 0;
  ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace kerrow::sim::trace
