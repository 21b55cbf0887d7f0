// The guardian on Windows: a child process that inherits the read end of an
// anonymous pipe and the write end of a second one for its answers (those
// two handles alone), in a job object of the panel's.
//
// The job is the guardian's leash: with "kill on job close" the system ends
// the guardian the moment the panel's handle to the job closes, which is at
// the panel's end, however it ends. That must not happen while an axis may
// move, or the guardian would die before it could stop it; so the panel
// lifts that limit right before it arms the guardian and sets it again right
// after it has disarmed it. An armed guardian outlives a panel that dies,
// stops the axis and ends by itself; an unarmed one ends with its panel at
// once, by the job and by the pipe alike.

#include <windows.h>

#include <initializer_list>
#include <string>

#include "guardian/launch.h"
#include "guardian/line_link.h"

namespace kerrow::guardian {

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

std::string LastError() { return "Windows error " + std::to_string(GetLastError()); }

class PipeLink final : public LineLink {
 public:
  PipeLink(const std::string& executable, Reach reach, std::ostream& diagnostics)
      : LineLink(executable, reach, diagnostics) {
    StartFirst();
  }
  ~PipeLink() override { Drop(); }

 private:
  bool Start(std::string& why) override {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
      why = LastError();
      return false;
    }
    // The panel's end stays the panel's, and never blocks it: a guardian that
    // does not read loses beats, not the panel's time.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr);
    // The answers: read by the panel when it looks, written by a guardian
    // that never blocks on a panel that does not read.
    HANDLE answersRead = nullptr;
    HANDLE answersWrite = nullptr;
    if (!CreatePipe(&answersRead, &answersWrite, &inherit, 0)) {
      why = LastError();
      CloseHandle(readEnd);
      CloseHandle(writeEnd);
      return false;
    }
    SetHandleInformation(answersRead, HANDLE_FLAG_INHERIT, 0);
    SetNamedPipeHandleState(answersWrite, &mode, nullptr, nullptr);

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr || !SetKillOnClose(job, true)) {
      why = LastError();
      if (job != nullptr) CloseHandle(job);
      for (HANDLE handle : {readEnd, writeEnd, answersRead, answersWrite}) CloseHandle(handle);
      return false;
    }

    // The two ends and nothing else are inherited.
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string storage(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    InitializeProcThreadAttributeList(attributes, 1, 0, &size);
    HANDLE inherited[2] = {readEnd, answersWrite};
    UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                              sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;

    const std::wstring path = Wide(executable());
    std::wstring commandLine = L"\"" + path + L"\" --connection " +
                               std::to_wstring(reinterpret_cast<std::uintptr_t>(readEnd)) +
                               L" --driver " + Wide(reachArgument()) + L" --answers " +
                               std::to_wstring(reinterpret_cast<std::uintptr_t>(answersWrite));
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so that not a moment of it runs
    // outside; no console window of its own.
    const BOOL created =
        CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       nullptr, &startup.StartupInfo, &process);
    if (!created) why = LastError();
    DeleteProcThreadAttributeList(attributes);
    CloseHandle(readEnd);
    // Only the guardian's now: when it ends, the panel's read of the
    // answers sees the pipe broken.
    CloseHandle(answersWrite);
    if (!created) {
      CloseHandle(job);
      CloseHandle(writeEnd);
      CloseHandle(answersRead);
      return false;
    }
    if (!AssignProcessToJobObject(job, process.hProcess)) {
      why = LastError();
      TerminateProcess(process.hProcess, 1);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      CloseHandle(job);
      CloseHandle(writeEnd);
      CloseHandle(answersRead);
      return false;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    writeEnd_ = writeEnd;
    answersRead_ = answersRead;
    process_ = process.hProcess;
    job_ = job;
    return true;
  }

  int TakeAnswers() override {
    if (answersRead_ == nullptr) return -1;
    int answers = 0;
    for (;;) {
      DWORD available = 0;
      // ERROR_BROKEN_PIPE: the guardian's end has closed with its process.
      if (!PeekNamedPipe(answersRead_, nullptr, 0, nullptr, &available, nullptr)) return -1;
      if (available == 0) return answers;
      char buffer[256];
      DWORD got = 0;
      if (!ReadFile(answersRead_, buffer, sizeof buffer, &got, nullptr) || got == 0) return -1;
      for (DWORD i = 0; i < got; ++i) answers += buffer[i] == '\n';
    }
  }

  void Kill() override {
    if (process_ != nullptr) TerminateProcess(process_, 1);
    Drop();
  }

  bool Send(const std::string& line) override {
    if (writeEnd_ == nullptr) return false;
    DWORD written = 0;
    if (WriteFile(writeEnd_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
      // 0 written: a full pipe, a guardian that has not read for a long
      // while; it is still there.
      return true;
    }
    // ERROR_NO_DATA, ERROR_BROKEN_PIPE: the guardian has ended.
    return false;
  }

  void Arming(bool armed) override {
    if (job_ != nullptr) SetKillOnClose(job_, !armed);
  }

  void Drop() override {
    if (writeEnd_ != nullptr) CloseHandle(writeEnd_);
    writeEnd_ = nullptr;
    if (answersRead_ != nullptr) CloseHandle(answersRead_);
    answersRead_ = nullptr;
    if (process_ != nullptr) CloseHandle(process_);
    process_ = nullptr;
    // An unarmed guardian ends here, by the job; an armed one (the panel
    // gives up on a guardian that no longer reads) is left to end by itself.
    if (job_ != nullptr) CloseHandle(job_);
    job_ = nullptr;
  }

  static bool SetKillOnClose(HANDLE job, bool kill) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = kill ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
    return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits) != FALSE;
  }

  HANDLE writeEnd_ = nullptr;
  HANDLE answersRead_ = nullptr;
  HANDLE process_ = nullptr;
  HANDLE job_ = nullptr;
};

}  // namespace

void OpenStandardDescriptors() {}

std::string GuardianExecutable() {
  std::wstring self(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  if (length == 0 || length >= self.size()) return {};
  self.resize(length);
  return Narrow(self.substr(0, self.find_last_of(L"\\/") + 1)) + KERROW_GUARDIAN_RELATIVE_PATH;
}

std::unique_ptr<link::GuardianLink> StartGuardian(const std::string& executable, Reach reach,
                                                  std::ostream& diagnostics) {
  return std::make_unique<PipeLink>(executable, reach, diagnostics);
}

}  // namespace kerrow::guardian
