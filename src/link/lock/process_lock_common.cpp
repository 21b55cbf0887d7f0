/*
 * Passes a held lock from one ProcessLock to another, so that a single object lets it go, and
 * decides which names a lock may have.
 */
#include "link/lock/process_lock.h"

#include <utility>

namespace kerrow::link {

// The same on every platform: Release() and Free are the platform's.
ProcessLock::ProcessLock() = default;
ProcessLock::~ProcessLock() { Release(); }
ProcessLock::ProcessLock(ProcessLock&& other) noexcept : held_(std::move(other.held_)) {}
ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept {
  if (this != &other) {
    // Free deletes Held but closes nothing: without this the old lock would stay taken until the
    // process ends.
    Release();
    held_ = std::move(other.held_);
  }
  return *this;
}

bool IsLockName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (const char ch : name) {
    // No slash or backslash passes, so "a/b" is refused and a name cannot lead out of the lock
    // folder.
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                       (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace kerrow::link
