// The named mutexes for real: one holder at a time within a process and
// across processes, and the mutex of a killed holder free at once.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "link/controller_lock.h"
#include "link/lock/process_lock.h"

namespace kerrow::link {
namespace {

std::string UniqueName(const std::string& what) {
  return "kerrow-control-test." + std::to_string(::GetCurrentProcessId()) + "." + what;
}

// The holder program, started with its output on a pipe; the process's
// handle once it said it holds the lock, null otherwise.
HANDLE StartHolder(const char* scope, const std::string& name) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return nullptr;
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = writeEnd;
  start.hStdError = writeEnd;
  start.hStdInput = nullptr;
  PROCESS_INFORMATION process{};
  std::string command = std::string("\"" KERROW_LOCK_HOLDER "\" ") + scope + " " + name;
  const BOOL started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &start, &process);
  ::CloseHandle(writeEnd);
  if (!started) {
    ::CloseHandle(readEnd);
    return nullptr;
  }
  ::CloseHandle(process.hThread);
  char answer[8] = {};
  DWORD got = 0;
  const BOOL read = ::ReadFile(readEnd, answer, 4, &got, nullptr);
  ::CloseHandle(readEnd);
  if (!read || got != 4 || std::string(answer, 4) != "held") {
    ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hProcess);
    return nullptr;
  }
  return process.hProcess;
}

TEST(ProcessLock, OneHolderAtATimeWithinTheProcess) {
  for (const LockScope scope : {LockScope::Machine, LockScope::Session}) {
    const std::string name = UniqueName("within");
    ProcessLock first = ProcessLock::TryTake(scope, name);
    ASSERT_TRUE(first.IsHeld());
    // The same thread would take its own mutex again: the process keeps
    // it off all the same.
    EXPECT_FALSE(ProcessLock::TryTake(scope, name).IsHeld());
    first.Release();
    EXPECT_TRUE(ProcessLock::TryTake(scope, name).IsHeld());
  }
}

TEST(ProcessLock, AKilledHoldersLockIsFreeAtOnce) {
  for (const char* scope : {"machine", "session"}) {
    const LockScope lockScope =
        std::string(scope) == "machine" ? LockScope::Machine : LockScope::Session;
    const std::string name = UniqueName(std::string("killed-") + scope);
    HANDLE holder = StartHolder(scope, name);
    ASSERT_NE(holder, nullptr) << "the holder could not take the lock";

    EXPECT_FALSE(ProcessLock::TryTake(lockScope, name).IsHeld()) << "held by the holder";

    ASSERT_TRUE(::TerminateProcess(holder, 9));
    ASSERT_EQ(::WaitForSingleObject(holder, 10000), WAIT_OBJECT_0);
    ::CloseHandle(holder);

    EXPECT_TRUE(ProcessLock::TryTake(lockScope, name).IsHeld())
        << "the killed holder left its lock behind";
  }
}

TEST(ProcessLock, AKilledHoldersMutexThatLivesOnIsTakenAsAbandoned) {
  // Another program has the mutex open when its holder is killed: the mutex
  // outlives the holder, abandoned, and the next take must take it.
  const std::string name = UniqueName("abandoned");
  HANDLE holder = StartHolder("session", name);
  ASSERT_NE(holder, nullptr);
  const std::wstring wide(name.begin(), name.end());
  HANDLE kept = ::OpenMutexW(SYNCHRONIZE, FALSE, (L"Local\\" + wide).c_str());
  ASSERT_NE(kept, nullptr);

  ASSERT_TRUE(::TerminateProcess(holder, 9));
  ASSERT_EQ(::WaitForSingleObject(holder, 10000), WAIT_OBJECT_0);
  ::CloseHandle(holder);

  EXPECT_TRUE(ProcessLock::TryTake(LockScope::Session, name).IsHeld());
  ::CloseHandle(kept);
}

TEST(SystemControllerLock, KeepsASecondConnectionOffTheSameController) {
  const std::string bus = "sim:" + UniqueName("bus");
  auto first = MakeSystemControllerLock();
  auto second = MakeSystemControllerLock();
  ASSERT_TRUE(first->Take({bus, 0, 7}));
  EXPECT_FALSE(second->Take({bus, 0, 7}));
  EXPECT_TRUE(second->Take({bus, 0, 8}));
  first->Release();
  EXPECT_TRUE(MakeSystemControllerLock()->Take({bus, 0, 7}));
}

}  // namespace
}  // namespace kerrow::link
