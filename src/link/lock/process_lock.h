#pragma once
// An exclusive lock of the operating system, held until it is let go or its
// process ends, however it ends: a killed or crashed holder never leaves a
// stale lock behind.
//
// Linux: a name in the abstract socket name space (abstract_name.h), which
// nothing but its own socket can take away, and beside it, for lslocks and
// for older panels, flock on a file. Locks of the machine's scope are files
// in /run/lock (or /tmp where that is no folder open to every user),
// readable by everyone, so that another user's program can take the same
// lock; those of the user's scope are files in a folder of the user's own
// ($XDG_RUNTIME_DIR, else /tmp/kerrow-control-<uid>, mode 0700). Files are
// opened without following a link and must be plain files; a lock whose
// file cannot be had is held by its name alone. Other POSIX systems: the
// file alone.
//
// Windows: a named mutex, in the Global\ name space for the machine (every
// session, every user) with a security descriptor that lets every user wait
// on it and nothing more, in the Local\ name space (the user's own session)
// for the user's scope.
//
// One holder at a time: two locks of the same name exclude each other in
// one process too. Not for use from more than one thread.

#include <memory>
#include <string>

namespace kerrow::link {

enum class LockScope {
  Machine,  // every user and session of the machine
  Session,  // the user's own login session
};

class ProcessLock {
 public:
  ProcessLock();
  ~ProcessLock();
  ProcessLock(ProcessLock&& other) noexcept;
  ProcessLock& operator=(ProcessLock&& other) noexcept;
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  // Takes the lock `name` of `scope` without waiting. `name` is made of
  // letters, digits, ".", "-" and "_" and does not begin with "."; any
  // other name is never taken. The result is not held when another holder
  // has the lock (on Linux its name, or the flock of its file), and when it
  // cannot be made at all (no socket to be had; without the abstract names:
  // no usable folder, a file of that name that is no plain file or that
  // this user cannot open).
  static ProcessLock TryTake(LockScope scope, const std::string& name);

  bool IsHeld() const { return held_ != nullptr; }
  // Lets go; nothing happens when it is not held.
  void Release();

 private:
  struct Held;
  // Deletes the platform's Held where it is complete, so that what the
  // platforms share is written once (process_lock_common.cpp).
  struct Free {
    void operator()(Held* held) const;
  };
  std::unique_ptr<Held, Free> held_;
};

// True for a name TryTake accepts.
bool IsLockName(const std::string& name);

}  // namespace kerrow::link
