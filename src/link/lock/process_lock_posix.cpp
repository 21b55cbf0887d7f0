// The locks on Linux: a name in the abstract socket name space (see
// abstract_name.h), which is the exclusion, and beside it a file held with
// flock, which shows the lock to lslocks and keeps off an older panel that
// knows only the file. A file can be removed or replaced while its lock is
// held (a clean-up of /run/lock, the user who made it), so the exclusion
// never rests on it: a file that cannot be used (removed under the take, a
// link or pipe planted there, no usable folder) leaves the lock held by its
// name alone; only a file that another holds with flock keeps it out.
// Elsewhere the file is the lock.
//
// A holder that lets go removes its file while it still holds it, so that
// the folder does not fill up with the names of every bus and address ever
// used; one that was killed leaves its file, unlocked, for the next holder
// to take over. A program that opened the file just before it was removed
// finds, once it has the lock, that the name now leads elsewhere (or
// nowhere), and starts again with whatever file the name leads to then.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "link/lock/process_lock.h"

#ifdef __linux__
#include "link/lock/abstract_name.h"
#endif

namespace kerrow::link {

struct ProcessLock::Held {
  int fd = -1;  // the file, -1 when the lock is held without one
  std::string path;
  int name = -1;  // the socket bound to the abstract name (Linux)
};

namespace {

// How often a take starts again after the file was removed under it.
constexpr int kTakeAttempts = 4;

// A folder where every user may make files and only the owner of a file may
// remove it: a real folder (no link) of root's, sticky and writable by all.
bool IsCommonFolder(const char* path) {
  struct stat st {};
  if (::lstat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
}

// A real folder of this user's alone.
bool IsOwnFolder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool FolderOf(LockScope scope, std::string& folder) {
  if (scope == LockScope::Machine) {
    for (const char* candidate : {"/run/lock", "/tmp"}) {
      if (IsCommonFolder(candidate)) {
        folder = candidate;
        return true;
      }
    }
    return false;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsOwnFolder(runtime)) {
    folder = runtime;
    return true;
  }
  if (!IsCommonFolder("/tmp")) return false;
  folder = "/tmp/kerrow-control-" + std::to_string(::geteuid());
  // Made by this user, or found: either way it must be this user's alone,
  // which a folder planted by someone else is not.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsOwnFolder(folder);
}

int OpenLockFile(const std::string& path, mode_t mode) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // An existing file is opened without O_CREAT: with the kernel's protection
  // of files in sticky folders (fs.protected_regular) an O_CREAT open of
  // another user's file there fails, even where its mode allows the open.
  int fd = ::open(path.c_str(), kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, mode);
  if (fd < 0) return -1;
  // The umask must not keep another user's program out of a machine lock.
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What became of the take of a lock's file.
enum class FileTake {
  Locked,         // the file is held: fd
  HeldElsewhere,  // another holds it with flock
  Unusable,       // no file could be had
};

FileTake TakeFile(LockScope scope, const std::string& name, int& fd, std::string& path) {
  std::string folder;
  if (!FolderOf(scope, folder)) return FileTake::Unusable;
  path = folder + "/" + name + ".lock";
  // flock needs no write access: a file everyone can read serves everyone.
  const mode_t mode = scope == LockScope::Machine ? 0644 : 0600;

  for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
    const int opened = OpenLockFile(path, mode);
    if (opened < 0) {
      if (errno == EEXIST) continue;  // made by another between our two opens
      return FileTake::Unusable;
    }
    struct stat st {};
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(opened);
      return FileTake::Unusable;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(opened);
      return held ? FileTake::HeldElsewhere : FileTake::Unusable;
    }
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && SameFile(st, named)) {
      fd = opened;
      return FileTake::Locked;
    }
    // Removed by its last holder after our open: that file is nobody's lock.
    ::close(opened);
  }
  return FileTake::Unusable;
}

}  // namespace

ProcessLock ProcessLock::TryTake(LockScope scope, const std::string& name) {
  ProcessLock lock;
  if (!IsLockName(name)) return lock;
  std::unique_ptr<Held, Free> held(new Held());
#ifdef __linux__
  held->name = BindAbstractName(AbstractLockName(scope, name));
  if (held->name < 0) return lock;
#endif
  const FileTake file = TakeFile(scope, name, held->fd, held->path);
#ifdef __linux__
  if (file == FileTake::HeldElsewhere) {
    ::close(held->name);
    return lock;
  }
#else
  if (file != FileTake::Locked) return lock;
#endif
  if (file != FileTake::Locked) held->path.clear();
  lock.held_ = std::move(held);
  return lock;
}

void ProcessLock::Release() {
  if (held_ == nullptr) return;
  // Removed while still held, so that nobody can have it meanwhile. In a
  // sticky folder another user's file stays; it serves the next holder.
  if (held_->fd >= 0) {
    ::unlink(held_->path.c_str());
    ::close(held_->fd);
  }
  // The name last: while the file goes, nobody can take the lock.
  if (held_->name >= 0) ::close(held_->name);
  held_.reset();
}

// Held is complete only here, where the platform's lock is.
void ProcessLock::Free::operator()(Held* held) const { delete held; }

}  // namespace kerrow::link
