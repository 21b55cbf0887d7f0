/*
 * Accepts as a lock name only 1 to 128 plain characters without slashes, so that no name can lead
 * out of the lock folder.
 */
#include "link/lock/process_lock.h"

namespace kerrow::link {

bool IsLockName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (const char ch : name) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                       (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace kerrow::link
