/*
 * Moves whole frames over a named pipe, waiting without a time limit, and compares the user at the
 * other end with this one. SendAll and ReceiveFrame repeat Transfer, which may move only a part,
 * until everything has gone or the pipe fails. The two user checks differ in how they reach the
 * other side's token, by impersonating the client or by opening the server's process, and both
 * leave the comparison to SameUser. A step that fails on the way counts as another user.
 */
#include "sim/bus/pipe_io_windows.h"

#include <algorithm>
#include <memory>

#include "sim/bus/bus_wire.h"

namespace kerrow::sim::bus {

namespace {

// One transfer, on a pipe opened for overlapped I/O or not: the call waits
// for its end either way.
bool Transfer(HANDLE pipe, void* data, DWORD n, bool write, DWORD& done) {
  OVERLAPPED o{};
  // An event for this transfer alone: without one the wait would be on the pipe's handle, which
  // another transfer on it can signal too.
  o.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (o.hEvent == nullptr) return false;
  const BOOL started =
      write ? ::WriteFile(pipe, data, n, &done, &o) : ::ReadFile(pipe, data, n, &done, &o);
  bool ok = started != FALSE;
  if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
    ok = ::GetOverlappedResult(pipe, &o, &done, TRUE) != FALSE;
  }
  ::CloseHandle(o.hEvent);
  // No bytes moved counts as a failure; the callers' loops would otherwise make no progress.
  return ok && done > 0;
}

bool ReceiveAll(HANDLE pipe, std::uint8_t* into, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    DWORD r = 0;
    if (!Transfer(pipe, into + got, static_cast<DWORD>(n - got), false, r)) return false;
    got += r;
  }
  return true;
}

// The user of a token, as a copy.
std::unique_ptr<std::uint8_t[]> UserOf(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return nullptr;
  auto info = std::make_unique<std::uint8_t[]>(size);
  if (!::GetTokenInformation(token, TokenUser, info.get(), size, &size)) return nullptr;
  // The whole buffer is handed back because User.Sid points into it: it must live as long as the
  // SID is used.
  return info;
}

bool SameUser(HANDLE otherToken) {
  HANDLE mine = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &mine)) return false;
  const auto a = UserOf(mine);
  const auto b = UserOf(otherToken);
  ::CloseHandle(mine);
  return a && b &&
         ::EqualSid(reinterpret_cast<TOKEN_USER*>(a.get())->User.Sid,
                    reinterpret_cast<TOKEN_USER*>(b.get())->User.Sid);
}

}  // namespace

bool SendAll(HANDLE pipe, const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    DWORD w = 0;
    auto* from = const_cast<std::uint8_t*>(bytes.data() + sent);
    if (!Transfer(pipe, from, static_cast<DWORD>(bytes.size() - sent), true, w)) return false;
    sent += w;
  }
  return true;
}

bool ReceiveFrame(HANDLE pipe, std::vector<std::uint8_t>& body) {
  std::uint8_t header[4];
  if (!ReceiveAll(pipe, header, sizeof header)) return false;
  const std::uint32_t length = FrameLength(header);
  if (length > kMaxFrame) return false;
  // Grown as the bytes come, not as the header announces them: a client
  // that announces a big frame and sends nothing costs nothing.
  constexpr std::size_t kChunk = 64 * 1024;
  body.clear();
  // A length of 150000 grows the body to 65536, 131072 and then 150000 bytes, each step only after
  // the one before was filled. A length of 0 gives an empty body and true.
  while (body.size() < length) {
    const std::size_t at = body.size();
    body.resize(at + (std::min)(kChunk, static_cast<std::size_t>(length) - at));
    if (!ReceiveAll(pipe, body.data() + at, body.size() - at)) return false;
  }
  return true;
}

bool ClientHasGone(HANDLE pipe) {
  DWORD available = 0;
  // Peeking takes nothing out of the pipe, so a request already waiting there is still read later.
  // An error other than the three below does not count as the client's leaving.
  if (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
  const DWORD e = ::GetLastError();
  return e == ERROR_BROKEN_PIPE || e == ERROR_PIPE_NOT_CONNECTED || e == ERROR_NO_DATA;
}

bool ClientIsSameUser(HANDLE pipe) {
  if (!::ImpersonateNamedPipeClient(pipe)) return false;
  HANDLE token = nullptr;
  // TRUE has the access checked against the process and not against the client being impersonated,
  // whose rights may not reach that far.
  const bool opened = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token) != FALSE;
  ::RevertToSelf();
  if (!opened) return false;
  const bool same = SameUser(token);
  ::CloseHandle(token);
  return same;
}

bool ServerIsSameUser(HANDLE pipe) {
  ULONG pid = 0;
  if (!::GetNamedPipeServerProcessId(pipe, &pid)) return false;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  HANDLE token = nullptr;
  const bool opened = ::OpenProcessToken(process, TOKEN_QUERY, &token) != FALSE;
  ::CloseHandle(process);
  if (!opened) return false;
  const bool same = SameUser(token);
  ::CloseHandle(token);
  return same;
}

}  // namespace kerrow::sim::bus
