// The operating system's locks, for real: one holder at a time within a
// process and across processes; the lock of a killed holder is free at once;
// a held lock stays held when its file is removed or replaced; a planted
// link or a file that is no plain file is never followed nor used.

#include "link/lock/process_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/controller_lock.h"

#ifdef __linux__
#include "link/lock/abstract_name.h"
#endif

namespace kerrow::link {
namespace {

// A name of this test process's own, so that parallel runs never meet.
std::string UniqueName(const std::string& what) {
  // The process id separates test programs running at the same time. Tests that fork build the
  // name beforehand and pass it on, so parent and child compete for the same lock.
  return "kerrow-control-test." + std::to_string(::getpid()) + "." + what;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
  // does not.
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(ProcessLock, OneHolderAtATimeWithinTheProcess) {
  for (const LockScope scope : {LockScope::Machine, LockScope::Session}) {
    const std::string name = UniqueName("within");
    ProcessLock first = ProcessLock::TryTake(scope, name);
    ASSERT_TRUE(first.IsHeld());
    // The result is a temporary that ends with this statement, so even a lock taken wrongly here
    // would not disturb the steps after it.
    EXPECT_FALSE(ProcessLock::TryTake(scope, name).IsHeld());
    EXPECT_TRUE(ProcessLock::TryTake(scope, name + "-other").IsHeld());

    // Released by hand while the object lives on, to show that Release alone frees the name and
    // that the object then reports nothing held.
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    ProcessLock again = ProcessLock::TryTake(scope, name);
    EXPECT_TRUE(again.IsHeld());
  }
}

TEST(ProcessLock, NamesThatCouldLeadElsewhereAreNeverTaken) {
  // The name becomes part of a file path, so separators, a leading dot and blanks are refused
  // outright. Both the lock and IsLockName are asked, so that the check and its use cannot drift
  // apart.
  for (const char* name : {"", ".hidden", "../escape", "a/b", "with space", "back\\slash"}) {
    EXPECT_FALSE(ProcessLock::TryTake(LockScope::Machine, name).IsHeld()) << name;
    EXPECT_FALSE(IsLockName(name)) << name;
  }
  // Dots, digits and hyphens inside a name must stay allowed, since the controller lock names are
  // built from them.
  EXPECT_TRUE(IsLockName("kerrow-control.gpib.board0.pad-1"));
}

TEST(ProcessLock, LettingGoRemovesTheFileAndAMovedLockKeepsHolding) {
  const std::string name = UniqueName("file");
  const std::string path = "/run/lock/" + name + ".lock";
  ProcessLock held = ProcessLock::TryTake(LockScope::Machine, name);
  ASSERT_TRUE(held.IsHeld());
  // The lock may be held without a file in this folder, so the checks on the file would mean
  // nothing and the rest is skipped.
  if (!Exists(path)) GTEST_SKIP() << "machine locks are not in /run/lock here";
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  // The mask strips the file type from st_mode and leaves the permission bits: read and write for
  // the owner, read for the others.
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "another user's panel must be able to open it";

  // The refused take after the move shows that ownership passed on without a gap. Release on the
  // new owner must then both free the lock and remove the file.
  ProcessLock moved = std::move(held);
  EXPECT_FALSE(ProcessLock::TryTake(LockScope::Machine, name).IsHeld());
  moved.Release();
  EXPECT_FALSE(Exists(path));
}

// A file planted at a machine lock's name is never used: on Linux the lock
// is then held by its abstract name alone, and still keeps a second holder
// out; elsewhere it is not taken.
void ExpectHeldWithoutTheFile(const std::string& name, const std::string& what) {
  // Lives until the function returns, so the second take below meets a lock in use, and the
  // caller's next round starts with the name free again.
  ProcessLock lock = ProcessLock::TryTake(LockScope::Machine, name);
#ifdef __linux__
  EXPECT_TRUE(lock.IsHeld()) << what;
  EXPECT_FALSE(ProcessLock::TryTake(LockScope::Machine, name).IsHeld()) << what;
#else
  EXPECT_FALSE(lock.IsHeld()) << what;
#endif
}

TEST(ProcessLock, APlantedLinkIsNotFollowed) {
  const std::string name = UniqueName("link");
  const std::string path = "/run/lock/" + name + ".lock";
  const std::string missing = "/tmp/" + name + ".missing";
  const std::string existing = "/tmp/" + name + ".existing";
  const int made = ::open(existing.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(made, 0);
  ::close(made);

  // Two targets for two kinds of harm: following the link to the missing one could create a file
  // there, and following it to the existing one could alter that file. Both are checked after the
  // loop.
  for (const std::string& target : {missing, existing}) {
    if (::symlink(target.c_str(), path.c_str()) != 0) GTEST_SKIP() << "cannot write /run/lock";
    ExpectHeldWithoutTheFile(name, target);
    ::unlink(path.c_str());
  }
  EXPECT_FALSE(Exists(missing)) << "the link's target was made";
  struct stat st {};
  ASSERT_EQ(::lstat(existing.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "the link's target was changed";
  ::unlink(existing.c_str());
}

TEST(ProcessLock, APlantedPipeNeitherBlocksNorIsUsed) {
  const std::string name = UniqueName("fifo");
  const std::string path = "/run/lock/" + name + ".lock";
  // Opening a pipe for reading or writing alone normally blocks until the other end is opened. No
  // one opens this one, so a lock that waited on it would hang the test here.
  if (::mkfifo(path.c_str(), 0666) != 0) GTEST_SKIP() << "cannot write /run/lock";
  ExpectHeldWithoutTheFile(name, "a pipe");
  ::unlink(path.c_str());
}

// A child process takes the lock and says so, then waits to be killed.
pid_t StartHolder(LockScope scope, const std::string& name) {
  // The pipe carries one byte from child to parent, so the function does not return a process id
  // before the child has really taken the lock. The result is that id, which the caller must kill
  // and wait for, or -1 if anything failed.
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    // This object is never destroyed, as the loop below does not end. The lock therefore goes away
    // through the death of the process and not through the destructor, which is what the tests
    // need.
    ProcessLock lock = ProcessLock::TryTake(scope, name);
    const char answer = lock.IsHeld() ? 'y' : 'n';
    [[maybe_unused]] const ssize_t written = ::write(ready[1], &answer, 1);
    // Killed here; the alarm ends it should the test fail to.
    ::alarm(60);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 0;
  // The parent has closed its own writing end by now. Otherwise a child that died without
  // answering would leave the read waiting for ever instead of returning 0.
  ssize_t got = 0;
  // A signal may interrupt the read before any byte arrives; that is no answer, so it is tried
  // again.
  do {
    got = ::read(ready[0], &answer, 1);
  } while (got < 0 && errno == EINTR);
  ::close(ready[0]);
  if (got != 1 || answer != 'y') {
    // A failed fork also lands here, with child at -1. Passing that to kill would signal every
    // process this user may signal, hence the check.
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    return -1;
  }
  return child;
}

TEST(ProcessLock, AKilledHoldersLockIsFreeAtOnce) {
  for (const LockScope scope : {LockScope::Machine, LockScope::Session}) {
    const std::string name = UniqueName("killed");
    const pid_t holder = StartHolder(scope, name);
    ASSERT_GT(holder, 0) << "the child could not take the lock";

    EXPECT_FALSE(ProcessLock::TryTake(scope, name).IsHeld()) << "held by the child";

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    // Waiting for the child makes sure it has ended and its descriptors are closed before the next
    // take, so the test does not race with the kill.
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    // Shows that the child died by the signal and did not leave in an orderly way that could have
    // released the lock.
    ASSERT_TRUE(WIFSIGNALED(status));

    ProcessLock taken = ProcessLock::TryTake(scope, name);
    EXPECT_TRUE(taken.IsHeld()) << "the killed holder left its lock behind";
  }
}

// Where the file of a held lock of `scope` named `name` is (empty if none).
std::string LockFile(LockScope scope, const std::string& name) {
  // Null when the variable is not set; it then becomes an empty entry in the list, which the loop
  // passes over.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::vector<std::string> folders =
      scope == LockScope::Machine
          ? std::vector<std::string>{"/run/lock", "/tmp"}
          : std::vector<std::string>{runtime != nullptr ? runtime : "",
                                     "/tmp/kerrow-control-" + std::to_string(::geteuid())};
  // The folders are tried in order and the first that has the file wins, so the fallback under
  // /tmp counts only when the preferred folder has none.
  for (const std::string& folder : folders) {
    if (!folder.empty() && Exists(folder + "/" + name + ".lock")) {
      return folder + "/" + name + ".lock";
    }
  }
  return {};
}

#ifdef __linux__
// A clean-up of /run/lock, or the user who made the file (which the sticky
// folder allows), takes the file away while another process holds the lock;
// someone may put a new file there. The holder keeps the lock all the same.
TEST(ProcessLock, AHeldLockStaysHeldWhenItsFileIsRemovedOrReplaced) {
  for (const LockScope scope : {LockScope::Machine, LockScope::Session}) {
    const std::string name = UniqueName("removed");
    const pid_t holder = StartHolder(scope, name);
    ASSERT_GT(holder, 0) << "the child could not take the lock";
    // Looked up while the holder's file is still there, as the rest of the test removes, replaces
    // and checks this same path.
    const std::string path = LockFile(scope, name);
    ASSERT_FALSE(path.empty()) << "the holder's file";

    ASSERT_EQ(::unlink(path.c_str()), 0) << path;
    // A lock resting on the file alone would be granted here, because a newly made file carries no
    // lock of the holder's.
    EXPECT_FALSE(ProcessLock::TryTake(scope, name).IsHeld()) << "taken once the file was removed";
    EXPECT_FALSE(Exists(path)) << "a refused take leaves no file behind";

    // O_EXCL makes the open fail if anything is already at the path, so this is certain to be a
    // new file that the holder has never opened.
    const int replaced = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(replaced, 0) << path;
    ::close(replaced);
    EXPECT_FALSE(ProcessLock::TryTake(scope, name).IsHeld()) << "taken once the file was replaced";

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    ProcessLock taken = ProcessLock::TryTake(scope, name);
    EXPECT_TRUE(taken.IsHeld()) << "the killed holder left its lock behind";
    taken.Release();
    // The file now at the path was made by the test, not by a lock. The new holder took it over
    // and so removes it on release.
    EXPECT_FALSE(Exists(path)) << "letting go removes the new file too";
  }
}

TEST(AbstractLockName, PlainNamesAsTheyAreLongOnesShortAndDistinct) {
  EXPECT_EQ(AbstractLockName(LockScope::Machine, "kerrow-control.gpib.board0.pad7"),
            "kerrow-control.gpib.board0.pad7");
  // The user id keeps the sessions of different users apart, since abstract names are not divided
  // by user. The slash cannot occur in a lock name, so a session's name never equals a machine's.
  EXPECT_EQ(AbstractLockName(LockScope::Session, "kerrow-control.window.x11-_0.0"),
            "uid-" + std::to_string(::geteuid()) + "/kerrow-control.window.x11-_0.0");

  // Both names are 128 characters long and differ in the last one alone. Simply cutting them to
  // length would make them equal, and two different locks would then shut each other out.
  const std::string longest(128, 'a');
  const std::string other = std::string(127, 'a') + "b";
  for (const LockScope scope : {LockScope::Machine, LockScope::Session}) {
    const std::string a = AbstractLockName(scope, longest);
    const std::string b = AbstractLockName(scope, other);
    EXPECT_NE(a, b);
    for (const std::string& n : {a, b}) {
      // A Linux socket address has 108 bytes for the path, and an abstract name spends the first
      // on a NUL, which leaves 107.
      EXPECT_LE(n.size(), 107u) << n;
      EXPECT_NE(n.find('~'), std::string::npos) << n;
      // Binding for real shows that the system accepts the shortened name, not merely that its
      // length looks right.
      const int fd = BindAbstractName(n);
      EXPECT_GE(fd, 0) << n;
      if (fd >= 0) ::close(fd);
    }
  }
}

TEST(AbstractLockName, ABoundNameIsRefusedToASecondSocketAndFreedWithTheFirst) {
  const std::string name = AbstractLockName(LockScope::Machine, UniqueName("bound"));
  const int first = BindAbstractName(name);
  ASSERT_GE(first, 0);
  // Cleared so that the EADDRINUSE checked below must come from the bind that follows.
  errno = 0;
  EXPECT_EQ(BindAbstractName(name), -1);
  EXPECT_EQ(errno, EADDRINUSE);
  ::close(first);
  const int again = BindAbstractName(name);
  EXPECT_GE(again, 0);
  if (again >= 0) ::close(again);
  // 108 characters and the leading NUL make 109 bytes, one more than fits. The name must be
  // refused, since one cut short could match another lock's.
  EXPECT_EQ(BindAbstractName(std::string(108, 'x')), -1) << "longer than a socket address";
}
#endif

TEST(SystemControllerLock, KeepsASecondConnectionOffTheSameController) {
  const std::string bus = "sim:" + UniqueName("bus");
  auto first = MakeSystemControllerLock();
  auto second = MakeSystemControllerLock();
  ASSERT_TRUE(first->Take({bus, 0, 7}));
  // The same bus, board and address, so it is refused although both locks belong to one process.
  // The takes below change one part of the key at a time and succeed.
  EXPECT_FALSE(second->Take({bus, 0, 7}));
  EXPECT_TRUE(second->Take({bus, 0, 8})) << "another address is another controller";
  EXPECT_TRUE(second->Take({bus, 1, 7})) << "another board is another controller";
  EXPECT_TRUE(MakeSystemControllerLock()->Take({bus + "-2", 0, 7})) << "another bus";

  // Taking another key lets go of the one held.
  ASSERT_TRUE(first->Take({bus, 0, 9}));
  // Free again because first has moved on to address 9. After second releases it, first can come
  // back to it in turn.
  EXPECT_TRUE(second->Take({bus, 0, 7}));
  second->Release();
  EXPECT_TRUE(first->Take({bus, 0, 7}));
}

TEST(SystemControllerLock, ABusOfTheProcesssOwnIsNeverRefused) {
  auto first = MakeSystemControllerLock();
  auto second = MakeSystemControllerLock();
  EXPECT_TRUE(first->Take({"", 0, 7}));
  EXPECT_TRUE(second->Take({"", 0, 7}));
}

TEST(ControllerLockName, PlainForTheMachineADigestForAnyOtherName) {
  EXPECT_EQ(ControllerLockName({"gpib", 0, 7}), "kerrow-control.gpib.board0.pad7");
  // The sign of -1 is kept, so the name ends in "pad-1" and differs from that of address 1.
  EXPECT_EQ(ControllerLockName({"gpib", 0, -1}), "kerrow-control.gpib.board0.pad-1");
  // The two buses differ in a single digit of their path, with the same board and address, so the
  // digest has to tell them apart.
  const std::string a = ControllerLockName({"sim:/run/user/1000/kerrow-sim/bus-default", 5, 30});
  const std::string b = ControllerLockName({"sim:/run/user/1001/kerrow-sim/bus-default", 5, 30});
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b}) {
    // The bus name holds slashes, which a lock name may not, so it cannot be used as it stands;
    // the digest must yield a name the lock accepts.
    EXPECT_TRUE(IsLockName(name)) << name;
    EXPECT_EQ(name.find("/"), std::string::npos);
    // A find limited to position 0 from the right is a test for the prefix.
    EXPECT_EQ(name.rfind("kerrow-control.bus-", 0), 0u) << name;
  }
}

}  // namespace
}  // namespace kerrow::link
