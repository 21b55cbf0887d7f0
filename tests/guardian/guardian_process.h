#pragma once
// The real guardian, started the panel's way, on the stop-log driver
// (stop_log_gpib.cpp): what the process tests and the benchmark share.

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "guardian/launch.h"

namespace kerrow::guardian::testing {

inline long long MicrosNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// One driver call as the stop log wrote it.
struct LoggedCall {
  long long micros;
  std::string call;
};

inline std::vector<LoggedCall> ReadLog(const std::string& path) {
  std::vector<LoggedCall> calls;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    calls.push_back({std::stoll(line.substr(0, blank)), line.substr(blank + 1)});
  }
  return calls;
}

inline std::vector<std::string> CallsOf(const std::vector<LoggedCall>& logged) {
  std::vector<std::string> calls;
  for (const LoggedCall& call : logged) calls.push_back(call.call);
  return calls;
}

// Until the log holds `count` calls or `limit` has passed.
inline std::vector<LoggedCall> AwaitCalls(const std::string& path, std::size_t count,
                                          std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<LoggedCall> calls = ReadLog(path);
    if (calls.size() >= count || std::chrono::steady_clock::now() > deadline) return calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline const std::vector<std::string>& StopAt0_7() {
  static const std::vector<std::string> calls = {"ibdev(0,7)", "ibwrt(1,\"E\\r\\n\")",
                                                 "ibonl(1,0)"};
  return calls;
}

// The processes whose parent is `parent`, as /proc lists them (zombies
// left out: they have ended).
inline std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    // Read with read(2): a process that ends meanwhile fails the read
    // (ESRCH), which a stream would throw for.
    std::string text;
    const int fd = ::open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY);
    if (fd < 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z') children.push_back(std::atoi(entry->d_name));
  }
  ::closedir(proc);
  return children;
}

// The one guardian of `parent` other than `old`, within `limit`; -1 if none.
inline pid_t AwaitGuardian(pid_t parent, pid_t old, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const pid_t pid : ChildrenOf(parent)) {
      if (pid != old) return pid;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A panel in a process of its own that arms its guardian and beats to it
// every 20 ms until it is killed or frozen; with `quietGuardian` what the
// guardian says goes nowhere.
inline pid_t StartBeatingPanel(const std::string& guardian, bool quietGuardian = false) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t panel = ::fork();
  if (panel == 0) {
    ::close(ready[0]);
    if (quietGuardian) {
      const int none = ::open("/dev/null", O_WRONLY);
      ::dup2(none, 2);
    }
    std::unique_ptr<link::GuardianLink> link =
        StartGuardian(guardian, Reach::SystemDriver, std::cerr);
    link->Arm(0, 7, "E");
    [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
    for (int i = 0; i < 3000; ++i) {  // a minute at most
      link->Beat();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  char x = 0;
  [[maybe_unused]] const ssize_t heard = ::read(ready[0], &x, 1);
  ::close(ready[0]);
  // A few beats first, as during a held jog.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return panel;
}

}  // namespace kerrow::guardian::testing
