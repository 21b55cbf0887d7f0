// The panel's connection on Windows: the read end of an anonymous pipe, and
// the write end of a second one for the answers.
// An anonymous pipe has no waiting with a time-out, so an armed guardian
// looks at it every few milliseconds; an unarmed one blocks in its read
// until the panel writes or ends.

#include <windows.h>

#include <string>

#include "guardian/messages.h"
#include "guardian/panel_channel.h"

namespace kerrow::guardian {

namespace {

HANDLE Handle(std::uintptr_t connection) { return reinterpret_cast<HANDLE>(connection); }

constexpr DWORD kLookEveryMs = 5;

}  // namespace

PanelChannel::PanelChannel(std::uintptr_t connection, std::uintptr_t answers)
    : connection_(connection), answers_(answers) {}

PanelChannel::~PanelChannel() {
  if (IsOpen()) CloseHandle(Handle(connection_));
  if (answers_ != 0) CloseHandle(Handle(answers_));
}

bool PanelChannel::IsOpen() const {
  if (connection_ == 0) return false;
  return GetFileType(Handle(connection_)) == FILE_TYPE_PIPE;
}

PanelChannel::Result PanelChannel::Wait(std::string& bytes,
                                        std::optional<std::chrono::milliseconds> timeout) {
  const HANDLE pipe = Handle(connection_);
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      // ERROR_BROKEN_PIPE: the panel's end has closed.
      return Result::Ended;
    }
    if (available > 0 || !timeout) {
      char buffer[256];
      DWORD got = 0;
      if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) {
        return Result::Ended;
      }
      bytes.assign(buffer, got);
      return Result::Bytes;
    }
    if (std::chrono::steady_clock::now() - started >= *timeout) return Result::TimedOut;
    Sleep(kLookEveryMs);
  }
}

void PanelChannel::Answer(std::size_t lines) {
  std::string answers;
  for (std::size_t i = 0; i < lines; ++i) answers += AnswerLine();
  if (answers_ == 0 || answers.empty()) return;
  // The panel made this end non-blocking before the guardian inherited it.
  DWORD written = 0;
  WriteFile(Handle(answers_), answers.data(), static_cast<DWORD>(answers.size()), &written,
            nullptr);
}

}  // namespace kerrow::guardian
