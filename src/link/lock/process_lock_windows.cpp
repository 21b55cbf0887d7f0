// The locks as named mutexes. A mutex whose owner ended without letting go
// is abandoned, and the next wait on it takes it: no stale lock outlives its
// process. The mutex itself goes when the last handle to it is closed.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first.
#include <sddl.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "link/lock/process_lock.h"

namespace kerrow::link {

struct ProcessLock::Held {
  HANDLE mutex = nullptr;
  std::wstring name;
};

namespace {

// What every user may do with a machine lock: wait on it (take it) and let
// it go. Not change its security, which would let one user keep the others
// out for good.
constexpr DWORD kLockAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;
const wchar_t* const kEveryoneMayTake = L"D:(A;;0x00100001;;;WD)";

// A mutex is owned by a thread and can be taken again by its owner, so the
// locks this process holds are kept here: one holder at a time within the
// process too.
std::mutex heldHereGuard;
std::set<std::wstring>& HeldHere() {
  static std::set<std::wstring> names;
  return names;
}

std::wstring Widen(const std::string& plain) { return std::wstring(plain.begin(), plain.end()); }

HANDLE OpenOrMake(LockScope scope, const std::wstring& fullName) {
  if (scope == LockScope::Session) {
    return ::CreateMutexExW(nullptr, fullName.c_str(), 0, kLockAccess);
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kEveryoneMayTake, SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = descriptor;
  attributes.bInheritHandle = FALSE;
  HANDLE mutex = ::CreateMutexExW(&attributes, fullName.c_str(), 0, kLockAccess);
  ::LocalFree(descriptor);
  return mutex;
}

}  // namespace

ProcessLock ProcessLock::TryTake(LockScope scope, const std::string& name) {
  ProcessLock lock;
  if (!IsLockName(name)) return lock;
  // Global\ reaches every session, so that a panel of another user, or of
  // another desktop session of this user, is kept off the same controller.
  const std::wstring fullName =
      (scope == LockScope::Machine ? L"Global\\" : L"Local\\") + Widen(name);

  const std::lock_guard<std::mutex> guard(heldHereGuard);
  if (HeldHere().count(fullName) != 0) return lock;
  HANDLE mutex = OpenOrMake(scope, fullName);
  if (mutex == nullptr) return lock;
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return lock;
  }
  HeldHere().insert(fullName);
  lock.held_.reset(new Held());
  lock.held_->mutex = mutex;
  lock.held_->name = fullName;
  return lock;
}

void ProcessLock::Release() {
  if (held_ == nullptr) return;
  ::ReleaseMutex(held_->mutex);
  ::CloseHandle(held_->mutex);
  {
    const std::lock_guard<std::mutex> guard(heldHereGuard);
    HeldHere().erase(held_->name);
  }
  held_.reset();
}

// Held is complete only here, where the platform's lock is.
void ProcessLock::Free::operator()(Held* held) const { delete held; }

}  // namespace kerrow::link
