/*
 * Opens the trace file on Windows and appends the bus's text to it. OpenTraceFile takes the path
 * from the environment, opens the file, and then checks the open handle and not the path, so that
 * the file checked is the file written. A disk file that is neither a folder nor a reparse point,
 * and that OwnedByUser accepts, goes to a WindowsTraceFile, which closes the handle at its end; a
 * refused one is closed here.
 */
#include <aclapi.h>
#include <windows.h>

#include <memory>

#include "sim/bus/bus_trace.h"

namespace kerrow::sim::bus {

namespace {

class WindowsTraceFile final : public TraceFile {
 public:
  explicit WindowsTraceFile(HANDLE file) : file_(file) {}
  ~WindowsTraceFile() override { ::CloseHandle(file_); }
  bool append(const std::string& text) override {
    DWORD written = 0;
    // A write can succeed and still be short, so the count is compared as well.
    return ::WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
  }

 private:
  HANDLE file_;
};

// The file belongs to this process's user (or, for an elevated
// administrator, whose files are the administrators', to them).
bool OwnedByUser(HANDLE file) {
  // Points into `sd` once the call below succeeds, so `sd` is freed only after the last
  // comparison.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &sd) != ERROR_SUCCESS) {
    return false;
  }
  bool mine = false;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto user = std::make_unique<std::uint8_t[]>(size > 0 ? size : 1);
    if (size > 0 && ::GetTokenInformation(token, TokenUser, user.get(), size, &size)) {
      mine = ::EqualSid(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, owner) != FALSE;
    }
    BOOL member = FALSE;
    // The null token stands for the caller's own, in which the group must be enabled: an
    // administrator who is not elevated gets no here.
    if (!mine && ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) &&
        ::CheckTokenMembership(nullptr, owner, &member)) {
      mine = member != FALSE;
    }
    ::CloseHandle(token);
  }
  ::LocalFree(sd);
  return mine;
}

std::string Utf8(const wchar_t* text) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // `n` counts the closing zero: "abc" gives n = 4 and a string of 3. A failed conversion gives 0
  // and so an empty string.
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}

}  // namespace

std::unique_ptr<TraceFile> OpenTraceFile(std::string& error) {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableW(L"KERROW_SIM_TRACE", path, MAX_PATH);
  // An unset variable and an empty one both end here, without an error.
  if (n == 0) return nullptr;
  // For a value that does not fit, the call returns the size it needs, closing zero included, so a
  // result of MAX_PATH or more means `path` was not filled.
  if (n >= MAX_PATH) {
    error = "KERROW_SIM_TRACE: too long a path";
    return nullptr;
  }
  // Appending only, so that every write goes to the end of the file; the
  // link itself, not what it points to (and then refused below); without
  // waiting for a pipe's other end.
  HANDLE file = ::CreateFileW(path, FILE_APPEND_DATA | READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Utf8(path) + ": error " + std::to_string(::GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    error = Utf8(path) + ": not a regular file";
  } else if (!OwnedByUser(file)) {
    error = Utf8(path) + ": another user's file";
  } else {
    return std::make_unique<WindowsTraceFile>(file);
  }
  ::CloseHandle(file);
  return nullptr;
}

}  // namespace kerrow::sim::bus
