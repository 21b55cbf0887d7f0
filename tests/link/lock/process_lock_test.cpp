// The operating system's locks, for real: one holder at a time within a
// process and across processes; the lock of a killed holder is free at once;
// a planted link or a file that is no plain file is never taken.

#include "link/lock/process_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "link/controller_lock.h"

namespace kerrow::link {
namespace {

// A name of this test process's own, so that parallel runs never meet.
std::string UniqueName(const std::string& what) {
  // The pid is that of the calling process, so a name shared with a forked child must be built
  // before the fork.
  return "kerrow-control-test." + std::to_string(::getpid()) + "." + what;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, so even a dangling link counts as there; any failure reads as
  // not there.
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(ProcessLock, OneHolderAtATimeWithinTheProcess) {
  for (const LockScope scope : {LockScope::Machine, LockScope::Session}) {
    const std::string name = UniqueName("within");
    ProcessLock first = ProcessLock::TryTake(scope, name);
    ASSERT_TRUE(first.IsHeld());
    EXPECT_FALSE(ProcessLock::TryTake(scope, name).IsHeld());
    EXPECT_TRUE(ProcessLock::TryTake(scope, name + "-other").IsHeld());

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    // The first lock object is still alive here, so this take can succeed only through Release,
    // not through a destructor.
    ProcessLock again = ProcessLock::TryTake(scope, name);
    EXPECT_TRUE(again.IsHeld());
  }
}

TEST(ProcessLock, NamesThatCouldLeadElsewhereAreNeverTaken) {
  // Put between /run/lock/ and .lock, the name ../escape would lead to /run/escape.lock, outside
  // the lock directory.
  for (const char* name : {"", ".hidden", "../escape", "a/b", "with space", "back\\slash"}) {
    EXPECT_FALSE(ProcessLock::TryTake(LockScope::Machine, name).IsHeld()) << name;
    EXPECT_FALSE(IsLockName(name)) << name;
  }
  EXPECT_TRUE(IsLockName("kerrow-control.gpib.board0.pad-1"));
}

TEST(ProcessLock, LettingGoRemovesTheFileAndAMovedLockKeepsHolding) {
  const std::string name = UniqueName("file");
  const std::string path = "/run/lock/" + name + ".lock";
  ProcessLock held = ProcessLock::TryTake(LockScope::Machine, name);
  ASSERT_TRUE(held.IsHeld());
  // The lock is held by now, so a missing file means that this system keeps its machine locks
  // elsewhere.
  if (!Exists(path)) GTEST_SKIP() << "machine locks are not in /run/lock here";
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "another user's panel must be able to open it";

  // The take refused after the move shows that moving did not let go; the release through the new
  // object must then delete the file.
  ProcessLock moved = std::move(held);
  EXPECT_FALSE(ProcessLock::TryTake(LockScope::Machine, name).IsHeld());
  moved.Release();
  EXPECT_FALSE(Exists(path));
}

TEST(ProcessLock, APlantedLinkIsNotFollowed) {
  const std::string name = UniqueName("link");
  const std::string path = "/run/lock/" + name + ".lock";
  const std::string missing = "/tmp/" + name + ".missing";
  const std::string existing = "/tmp/" + name + ".existing";
  const int made = ::open(existing.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(made, 0);
  ::close(made);

  // One link dangles and one leads to a real file: following the first could create its target,
  // following the second would open a file elsewhere. Each turn must unlink its link, since
  // symlink fails on an existing path and the second turn would be skipped.
  for (const std::string& target : {missing, existing}) {
    if (::symlink(target.c_str(), path.c_str()) != 0) GTEST_SKIP() << "cannot write /run/lock";
    EXPECT_FALSE(ProcessLock::TryTake(LockScope::Machine, name).IsHeld()) << target;
    ::unlink(path.c_str());
  }
  EXPECT_FALSE(Exists(missing)) << "the link's target was made";
  ::unlink(existing.c_str());
}

TEST(ProcessLock, APlantedPipeNeitherBlocksNorIsTaken) {
  const std::string name = UniqueName("fifo");
  const std::string path = "/run/lock/" + name + ".lock";
  // Opening a pipe for reading or writing alone waits for the other end unless told not to block.
  // Nobody opens this one, so a take that waited would hang the test.
  if (::mkfifo(path.c_str(), 0666) != 0) GTEST_SKIP() << "cannot write /run/lock";
  EXPECT_FALSE(ProcessLock::TryTake(LockScope::Machine, name).IsHeld());
  ::unlink(path.c_str());
}

// A child process takes the lock and says so, then waits to be killed.
pid_t StartHolder(LockScope scope, const std::string& name) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    // The child never leaves the loop below, so this lock's destructor never runs: the lock can
    // end only with the process.
    ProcessLock lock = ProcessLock::TryTake(scope, name);
    const char answer = lock.IsHeld() ? 'y' : 'n';
    [[maybe_unused]] const ssize_t written = ::write(ready[1], &answer, 1);
    // Killed here; the alarm ends it should the test fail to.
    ::alarm(60);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 0;
  ssize_t got = 0;
  do {
    // The parent has closed its own write end, so a child that dies without answering gives end of
    // file, got 0, instead of an endless wait. An interrupted read is repeated.
    got = ::read(ready[0], &answer, 1);
  } while (got < 0 && errno == EINTR);
  ::close(ready[0]);
  if (got != 1 || answer != 'y') {
    // After a failed fork child is -1, and kill with -1 would signal every process this user may
    // signal.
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
    // The wait returns once the child has ended; without it the next take could still meet the
    // dying holder.
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFSIGNALED(status));

    ProcessLock taken = ProcessLock::TryTake(scope, name);
    EXPECT_TRUE(taken.IsHeld()) << "the killed holder left its lock behind";
  }
}

TEST(SystemControllerLock, KeepsASecondConnectionOffTheSameController) {
  const std::string bus = "sim:" + UniqueName("bus");
  auto first = MakeSystemControllerLock();
  auto second = MakeSystemControllerLock();
  ASSERT_TRUE(first->Take({bus, 0, 7}));
  EXPECT_FALSE(second->Take({bus, 0, 7}));
  EXPECT_TRUE(second->Take({bus, 0, 8})) << "another address is another controller";
  EXPECT_TRUE(second->Take({bus, 1, 7})) << "another board is another controller";
  EXPECT_TRUE(MakeSystemControllerLock()->Take({bus + "-2", 0, 7})) << "another bus";

  // Taking another key lets go of the one held.
  ASSERT_TRUE(first->Take({bus, 0, 9}));
  // First has moved on to address 9, so address 7 is free for second; once second releases it,
  // first can come back.
  EXPECT_TRUE(second->Take({bus, 0, 7}));
  second->Release();
  EXPECT_TRUE(first->Take({bus, 0, 7}));
}

TEST(SystemControllerLock, ABusOfTheProcesssOwnIsNeverRefused) {
  auto first = MakeSystemControllerLock();
  auto second = MakeSystemControllerLock();
  EXPECT_TRUE(first->Take({"", 0, 7}));
  // First is still alive and has not released, so this success means that the two do not exclude
  // each other.
  EXPECT_TRUE(second->Take({"", 0, 7}));
}

TEST(ControllerLockName, PlainForTheMachineADigestForAnyOtherName) {
  EXPECT_EQ(ControllerLockName({"gpib", 0, 7}), "kerrow-control.gpib.board0.pad7");
  EXPECT_EQ(ControllerLockName({"gpib", 0, -1}), "kerrow-control.gpib.board0.pad-1");
  // The two buses differ in one digit, 1000 against 1001, with equal board and address, so only
  // the bus can tell the names apart.
  const std::string a = ControllerLockName({"sim:/run/user/1000/kerrow-sim/bus-default", 5, 30});
  const std::string b = ControllerLockName({"sim:/run/user/1001/kerrow-sim/bus-default", 5, 30});
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b}) {
    EXPECT_TRUE(IsLockName(name)) << name;
    EXPECT_EQ(name.find("/"), std::string::npos);
    EXPECT_EQ(name.rfind("kerrow-control.bus-", 0), 0u) << name;
  }
}

}  // namespace
}  // namespace kerrow::link
