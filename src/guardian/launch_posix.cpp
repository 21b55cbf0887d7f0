// The guardian on POSIX: a child process in a process group of its own (so
// that Ctrl+Z at the panel's terminal freezes the panel alone), holding one
// end of a socket pair on descriptor 3; the panel's end is close-on-exec,
// so that no other program the panel might start ever holds it. Neither end
// is ever on 0, 1 or 2 in the panel (started with one of them closed, the
// system would give it the lowest free descriptor), where the standard
// input given to the guardian would take its end's place.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "guardian/launch.h"
#include "guardian/line_link.h"

extern char** environ;

namespace kerrow::guardian {

namespace {

// Where the guardian finds its end of the connection.
constexpr int kGuardianFd = 3;

class SocketLink final : public LineLink {
 public:
  SocketLink(const std::string& executable, Reach reach, std::ostream& diagnostics)
      : LineLink(executable, reach, diagnostics) {
    StartFirst();
  }
  ~SocketLink() override { Drop(); }

 private:
  bool Start(std::string& why) override {
    ReapEnded();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      why = std::strerror(errno);
      return false;
    }
    for (int& end : ends) {
      if (!AboveStandard(end)) {
        why = std::strerror(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
      }
    }
    // The guardian's end goes to descriptor 3 with a dup2, which also clears
    // its close-on-exec; it must not already be 3 itself, where the dup2
    // would change nothing. One of the two is not 3.
    const int guardianEnd = ends[1] == kGuardianFd ? ends[0] : ends[1];
    const int panelEnd = guardianEnd == ends[1] ? ends[0] : ends[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, guardianEnd, kGuardianFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // Ignoring one survives an exec; the guardian chooses its own.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal :
         {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTOU}) {
      sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string path = executable();
    std::string fd = std::to_string(kGuardianFd);
    std::string reach = reachArgument();
    std::string connection = "--connection";
    std::string driver = "--driver";
    std::vector<char*> argv{path.data(),   connection.data(), fd.data(),
                            driver.data(), reach.data(),      nullptr};
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(guardianEnd);
    if (spawned != 0) {
      ::close(panelEnd);
      why = std::strerror(spawned);
      return false;
    }
    panelEnd_ = panelEnd;
    pid_ = pid;
    return true;
  }

  bool Send(const std::string& line) override {
    if (panelEnd_ < 0) return false;
    // Never blocks the panel, and a guardian that has ended gives EPIPE,
    // not a SIGPIPE that would end the panel.
    const ssize_t sent = ::send(panelEnd_, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(line.size())) return true;
    // A full buffer: a guardian that has not read for a long while. Its
    // messages are lost, and a cut-off line is refused by the guardian; it
    // is still there, so keep it.
    return sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
  }

  int TakeAnswers() override {
    if (panelEnd_ < 0) return -1;
    int answers = 0;
    for (;;) {
      char buffer[256];
      const ssize_t got = ::recv(panelEnd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        for (ssize_t i = 0; i < got; ++i) answers += buffer[i] == '\n';
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return answers;
      // 0: the guardian's end has closed, which is its process's end.
      return -1;
    }
  }

  void Drop() override {
    if (panelEnd_ >= 0) ::close(panelEnd_);
    panelEnd_ = -1;
    // Not waited for: it ends at once now; it is taken at the next start or
    // by the system when the panel ends.
    if (pid_ > 0) ended_.push_back(pid_);
    pid_ = -1;
    ReapEnded();
  }

  void Kill() override {
    // Its own child, not yet taken: the number cannot be another's.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Drop();
  }

  // Guardians let go of that have ended since, taken without waiting.
  void ReapEnded() {
    std::vector<pid_t> still;
    for (const pid_t pid : ended_) {
      if (::waitpid(pid, nullptr, WNOHANG) == 0) still.push_back(pid);
    }
    ended_.swap(still);
  }

  // `end` moved to a descriptor above 2, close-on-exec; false when it
  // cannot be.
  static bool AboveStandard(int& end) {
    if (end > 2) return true;
    const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    ::close(end);
    end = moved;
    return true;
  }

  int panelEnd_ = -1;
  pid_t pid_ = -1;
  std::vector<pid_t> ended_;
};

}  // namespace

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor: this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

std::string GuardianExecutable() {
  std::string self(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return {};
  self.resize(static_cast<std::size_t>(length));
  return self.substr(0, self.rfind('/') + 1) + KERROW_GUARDIAN_RELATIVE_PATH;
}

std::unique_ptr<link::GuardianLink> StartGuardian(const std::string& executable, Reach reach,
                                                  std::ostream& diagnostics) {
  return std::make_unique<SocketLink>(executable, reach, diagnostics);
}

}  // namespace kerrow::guardian
