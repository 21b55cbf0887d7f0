// Start-up to the window shown, and peak memory, of kerrow-control-sim
// against a plain Qt program that shows the same window (panel_window.cpp:
// the same controls, texts, entries, geometry, font and style, made by hand
// with none of the panel's machinery), in the same run: what the panel takes
// beyond it is the panel's own. Two more readings: a window with one
// Japanese label, which pays for the font stack (fontconfig, FreeType, a
// Japanese face) as any window with Japanese text does, and an empty Qt
// window, the least a Qt Widgets program does to show a window.
//
// First the panel and the reference are started once each with the probe's
// dump of their first frame (frame_dump.h); the run fails when the two
// frames differ in any control, text, colour or pixel, so that the
// reference cannot drift from the panel. Then each program is started as a
// child process, alternately, several times after one unmeasured warm-up
// start of each. The probe (shown_probe.cpp) reports the moment the first
// window has been painted and flushed and ends it there; start-up is that
// moment less the moment before the child was created. Peak memory is the
// child's peak resident set size. Medians are compared; the panel's target
// is 1.05 times the reference on both.
//
//   kerrow_bench_startup [--repetitions N] [--panel PATH]
//
// --panel measures another build of kerrow-control-sim in place of this
// build tree's (an earlier one, to see what a change bought).
//
// The platform is the one QT_QPA_PLATFORM names (offscreen when unset). It
// fails (exit 1) when a child does not show its window or the two first
// frames differ; a missed target is reported, not failed.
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
// reference's.
constexpr double kTarget = 1.05;

struct Sample {
  double startupMs;
  double peakMiB;
};

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// `dump`, when not empty: the path the probe writes the first frame to.
std::optional<Sample> StartOnce(const std::string& program, const std::string& probe,
                                const std::string& dump = std::string()) {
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
    if (!dump.empty()) setenv("KERROW_BENCH_DUMP", dump.c_str(), 1);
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

std::optional<std::string> ReadWhole(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string content;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
  std::fclose(file);
  return content;
}

// Whether the panel's and the reference's first frames are the same: the
// same controls, texts and colours, and the same image.
bool SameFirstFrame(const std::string& panel, const std::string& reference,
                    const std::string& probe) {
  char folder[] = "/tmp/kerrow-bench-frame-XXXXXX";
  if (mkdtemp(folder) == nullptr) return false;
  const std::string a = std::string(folder) + "/panel";
  const std::string b = std::string(folder) + "/reference";
  bool same = StartOnce(panel, probe, a).has_value() && StartOnce(reference, probe, b).has_value();
  for (const char* suffix : {".txt", ".png"}) {
    const auto x = ReadWhole(a + suffix);
    const auto y = ReadWhole(b + suffix);
    if (!x || !y || *x != *y) {
      std::fprintf(stderr, "startup: the first frames differ (%s%s, %s%s kept)\n", a.c_str(),
                   suffix, b.c_str(), suffix);
      same = false;
    }
  }
  if (same) {
    for (const char* suffix : {".txt", ".png"}) {
      std::remove((a + suffix).c_str());
      std::remove((b + suffix).c_str());
    }
    rmdir(folder);
  }
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = 9;
  std::string panelPath = KERROW_BENCH_PANEL;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--repetitions") == 0) {
      repetitions = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--panel") == 0) {
      panelPath = argv[++i];
    }
  }
  const std::string probe = KERROW_BENCH_PROBE;
  struct Program {
    const char* name;
    std::string path;
    Figures figures;
  };
  // The panel and its reference first, then the second readings.
  Program programs[] = {{"kerrow-control-sim", panelPath, {}},
                        {"reference window", KERROW_BENCH_REFERENCE, {}},
                        {"Japanese text window", KERROW_BENCH_TEXT, {}},
                        {"empty Qt window", KERROW_BENCH_EMPTY, {}}};
  Program& panel = programs[0];
  const char* platform = std::getenv("QT_QPA_PLATFORM");

  std::printf("start-up to the window shown, peak memory: %d starts each, platform %s\n",
              repetitions, platform != nullptr ? platform : "offscreen");
  if (!SameFirstFrame(panel.path, programs[1].path, probe)) return 1;
  std::printf("  the reference's first frame is the panel's: same controls, texts, pixels\n");
  // Unmeasured: brings the programs and their libraries into the cache.
  for (const Program& program : programs) {
    if (!StartOnce(program.path, probe)) {
      std::fprintf(stderr, "startup: %s did not show its window\n", program.name);
      return 1;
    }
  }
  for (int r = 0; r < repetitions; ++r) {
    for (Program& program : programs) {
      const auto sample = StartOnce(program.path, probe);
      if (!sample) {
        std::fprintf(stderr, "startup: %s did not show its window\n", program.name);
        return 1;
      }
      program.figures.startup.push_back(sample->startupMs);
      program.figures.peak.push_back(sample->peakMiB);
    }
  }
  for (const Program& program : programs) Print(program.name, program.figures);
  const auto ratio = [&panel](const Program& to, bool peak) {
    return peak ? Median(panel.figures.peak) / Median(to.figures.peak)
                : Median(panel.figures.startup) / Median(to.figures.startup);
  };
  const double startupRatio = ratio(programs[1], false);
  const double peakRatio = ratio(programs[1], true);
  std::printf(
      "  panel / reference window: start-up %.2f (target %.2f: %s), peak RSS %.2f (target %.2f: "
      "%s)\n",
      startupRatio, kTarget, startupRatio <= kTarget ? "met" : "MISSED", peakRatio, kTarget,
      peakRatio <= kTarget ? "met" : "MISSED");
  for (const Program& program : {programs[2], programs[3]}) {
    std::printf("  panel / %s: start-up %.2f, peak RSS %.2f\n", program.name, ratio(program, false),
                ratio(program, true));
  }
  return 0;
}
