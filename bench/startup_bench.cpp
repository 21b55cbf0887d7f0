// Start-up to the window shown, and peak memory, of kerrow-control-sim
// against a window with one Japanese label, in the same run: that window
// pays for the font stack (fontconfig, FreeType, a Japanese face) as any
// window with Japanese text does, so the difference is the panel's own. An
// empty Qt window is measured as well, for the reading: the least a Qt
// Widgets program does to show a window.
//
// Each program is started as a child process, alternately, several times
// after one unmeasured warm-up start of each. A probe loaded into the child
// (shown_probe.cpp) reports the moment the first window has been painted
// and flushed and ends it there; start-up is that moment less the moment
// before the child was created. Peak memory is the child's peak resident
// set size. Medians are compared; the panel's target is 1.15 times the
// Japanese label window on both.
//
//   kerrow_bench_startup [--repetitions N]
//
// The platform is the one QT_QPA_PLATFORM names (offscreen when unset). It
// fails (exit 1) only when a child does not show its window; a missed
// target is reported, not failed.
//
// Linux only: fork, exec, wait4 and LD_PRELOAD.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The panel's target, start-up and peak memory alike, as a multiple of the
// Japanese label window's.
constexpr double kTarget = 1.15;

struct Sample {
  double startupMs;
  double peakMiB;
};

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::optional<Sample> StartOnce(const std::string& program, const std::string& probe) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const long long started = MonotonicNs();
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    close(fds[0]);
    setenv("KERROW_BENCH_REPORT_FD", std::to_string(fds[1]).c_str(), 1);
    setenv("LD_PRELOAD", probe.c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execv(program.c_str(), argv);
    _exit(127);
  }
  close(fds[1]);

  // The report, or nothing within 30 s.
  std::string report;
  pollfd wait{fds[0], POLLIN, 0};
  const long long deadline = started + 30LL * 1000000000LL;
  for (;;) {
    const long long left = (deadline - MonotonicNs()) / 1000000;
    if (left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0) break;
    char buffer[64];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (report.empty()) kill(child, SIGKILL);

  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return std::nullopt;
  if (report.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  const long long shown = std::atoll(report.c_str());
  return Sample{static_cast<double>(shown - started) / 1e6,
                static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Figures {
  std::vector<double> startup;
  std::vector<double> peak;
};

void Print(const char* name, const Figures& f) {
  std::printf(
      "  %-20s start-up %7.1f ms (min %.1f, max %.1f)   peak RSS %6.1f MiB (min %.1f, max %.1f)\n",
      name, Median(f.startup), *std::min_element(f.startup.begin(), f.startup.end()),
      *std::max_element(f.startup.begin(), f.startup.end()), Median(f.peak),
      *std::min_element(f.peak.begin(), f.peak.end()),
      *std::max_element(f.peak.begin(), f.peak.end()));
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 9;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--repetitions") == 0) repetitions = std::max(1, std::atoi(argv[++i]));
  }
  const std::string panel = KERROW_BENCH_PANEL;
  const std::string empty = KERROW_BENCH_EMPTY;
  const std::string text = KERROW_BENCH_TEXT;
  const std::string probe = KERROW_BENCH_PROBE;
  const char* platform = std::getenv("QT_QPA_PLATFORM");

  std::printf("start-up to the window shown, peak memory: %d starts each, platform %s\n",
              repetitions, platform != nullptr ? platform : "offscreen");
  // Unmeasured: brings both programs and their libraries into the cache.
  if (!StartOnce(empty, probe) || !StartOnce(text, probe) || !StartOnce(panel, probe)) {
    std::fprintf(stderr, "startup: a program did not show its window\n");
    return 1;
  }
  Figures e;
  Figures t;
  Figures p;
  for (int r = 0; r < repetitions; ++r) {
    const auto a = StartOnce(empty, probe);
    const auto b = StartOnce(text, probe);
    const auto c = StartOnce(panel, probe);
    if (!a || !b || !c) {
      std::fprintf(stderr, "startup: a program did not show its window\n");
      return 1;
    }
    e.startup.push_back(a->startupMs);
    e.peak.push_back(a->peakMiB);
    t.startup.push_back(b->startupMs);
    t.peak.push_back(b->peakMiB);
    p.startup.push_back(c->startupMs);
    p.peak.push_back(c->peakMiB);
  }
  Print("empty Qt window", e);
  Print("Japanese text window", t);
  Print("kerrow-control-sim", p);
  const double startupRatio = Median(p.startup) / Median(t.startup);
  const double peakRatio = Median(p.peak) / Median(t.peak);
  std::printf(
      "  panel / Japanese text window: start-up %.2f (target %.2f: %s), peak RSS %.2f (target "
      "%.2f: %s)\n",
      startupRatio, kTarget, startupRatio <= kTarget ? "met" : "MISSED", peakRatio, kTarget,
      peakRatio <= kTarget ? "met" : "MISSED");
  std::printf("  panel / empty window: start-up %.2f, peak RSS %.2f\n",
              Median(p.startup) / Median(e.startup), Median(p.peak) / Median(e.peak));
  return 0;
}
