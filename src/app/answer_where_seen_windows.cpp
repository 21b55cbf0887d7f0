// The answers of a Windows GUI program: it starts with no console, and with
// standard handles only when whoever started it gave some (a redirection in
// a command prompt, a pipe from a script).

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "app/answer_where_seen.h"

namespace kerrow::app {

namespace {

bool HasStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

}  // namespace

std::optional<int> AnswerCommandLineWhereSeen(const ProgramDescription& program, int argc,
                                              const char* const argv[]) {
  if (ReadCommandLine(argc, argv).request == CommandLineRequest::kRunPanel) return std::nullopt;

  const bool outGiven = HasStandardHandle(STD_OUTPUT_HANDLE);
  const bool errGiven = HasStandardHandle(STD_ERROR_HANDLE);
  if (outGiven && errGiven) {
    return AnswerCommandLine(program, argc, argv, std::cout, std::cerr);
  }
  // Started from a command prompt: its console, for the streams it did not
  // redirect. (The prompt does not wait for a GUI program, so the answer may
  // come after its next prompt, as with any GUI program that answers there.)
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!outGiven && std::freopen("CONOUT$", "w", stdout) != nullptr) std::cout.clear();
    if (!errGiven && std::freopen("CONOUT$", "w", stderr) != nullptr) std::cerr.clear();
    const std::optional<int> status = AnswerCommandLine(program, argc, argv, std::cout, std::cerr);
    std::fflush(nullptr);
    FreeConsole();
    return status;
  }
  // From Explorer, a shortcut or the Run box: nobody would see a stream.
  std::ostringstream out;
  std::ostringstream err;
  const std::optional<int> status = AnswerCommandLine(program, argc, argv, out, err);
  const std::string text = out.str() + err.str();
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(program.name).c_str(),
              MB_OK | (status == kExitUsage ? MB_ICONWARNING : MB_ICONINFORMATION));
  return status;
}

}  // namespace kerrow::app
