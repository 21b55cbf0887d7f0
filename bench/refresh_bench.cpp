// The refresh: driver calls and processor time per refresh of the status
// and position display, on the simulated board (driven clock, so no call
// ever waits).
//
//   Reference_FourDriverCalls  the four driver calls of a refresh made
//                              directly on the board: what the bus side
//                              costs at the least
//   Refresh_Link               the refresh of the link layer (queries,
//                              reads, decoding) into a view that keeps the
//                              texts
//   Refresh_Window/repaint:0   one tick of the window's refresh timer on
//                              the real window (offscreen): the handler
//   Refresh_Window/repaint:1   the same, and the pass of the event loop
//                              that repaints the two boxes
//
// Each reports calls_per_refresh, which must be exactly 4; a benchmark whose
// count differs fails.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "counting_driver.h"
#include "link/connection.h"
#include "link/sleeper.h"
#include "protocol/refresh.h"
#include "sim/clock.h"
#include "sim/simulated_board.h"

#ifdef KERROW_BENCH_WITH_WINDOW
#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "ui/controls/refresh_timer.h"
#include "ui/window/kerrow_control.h"
#endif

namespace {

using kerrow::bench::CountingDriver;

// A failed benchmark makes the program fail, so that a smoke run notices.
bool g_failed = false;
void Fail(benchmark::State& state, const char* why) {
  g_failed = true;
  state.SkipWithError(why);
}

class NoSleep : public kerrow::link::Sleeper {
 public:
  void sleepMs(int) override {}
};

// Reports the calls per refresh and fails the run unless there are 4.
void ReportCalls(benchmark::State& state, std::int64_t calls) {
  const double perRefresh = static_cast<double>(calls) / static_cast<double>(state.iterations());
  state.counters["calls_per_refresh"] = perRefresh;
  if (calls != 4 * static_cast<std::int64_t>(state.iterations())) {
    Fail(state, "a refresh must make exactly four driver calls");
  }
}

void Reference_FourDriverCalls(benchmark::State& state) {
  kerrow::sim::SimulatedBoard board(std::make_unique<kerrow::sim::ManualClock>());
  CountingDriver driver(board);
  std::int16_t handle = -1;
  board.ibdev(0, 7, 0, kerrow::link::kOpenTimeout, kerrow::link::kOpenEot, kerrow::link::kOpenEos,
              handle);
  static const std::uint8_t kStatus[] = {'%', 'X', '1', '\r', '\n'};
  static const std::uint8_t kPosition[] = {'?', 'X', '1', '\r', '\n'};
  std::uint8_t words[6] = {};
  std::uint8_t text[256] = {};
  driver.calls = 0;
  for (auto _ : state) {
    driver.ibwrt(handle, kStatus, 5);
    driver.ibrd(handle, words, 4);
    driver.ibwrt(handle, kPosition, 5);
    driver.ibrd(handle, text, 256);
    benchmark::DoNotOptimize(words);
    benchmark::DoNotOptimize(text);
  }
  ReportCalls(state, driver.calls);
}
BENCHMARK(Reference_FourDriverCalls);

void Refresh_Link(benchmark::State& state) {
  kerrow::sim::SimulatedBoard board(std::make_unique<kerrow::sim::ManualClock>());
  CountingDriver driver(board);
  NoSleep sleeper;
  kerrow::link::Connection connection(driver, sleeper);
  connection.OpenDevice(0, 7);
  if (connection.hDevice() == 0) {
    Fail(state, "the simulated controller did not open");
    return;
  }
  kerrow::protocol::AxisLink link(connection);
  kerrow::protocol::RefreshReading reading;
  driver.calls = 0;
  for (auto _ : state) {
    reading = link.Refresh("X1");
    benchmark::DoNotOptimize(reading);
  }
  ReportCalls(state, driver.calls);
  if (reading.status != kerrow::protocol::StatusReading::Stopped || !reading.position.inRange ||
      reading.position.position != 0) {
    Fail(state, "wrong refresh result");
  }
}
BENCHMARK(Refresh_Link);

#ifdef KERROW_BENCH_WITH_WINDOW
void Refresh_Window(benchmark::State& state) {
  kerrow::sim::SimulatedBoard board(std::make_unique<kerrow::sim::ManualClock>());
  CountingDriver driver(board);
  NoSleep sleeper;
  kerrow::ui::KerrowControl window(driver, sleeper);
  window.show();
  QCoreApplication::processEvents();
  auto* timer = window.findChild<kerrow::ui::RefreshTimer*>();
  if (window.hDevice() == 0 || timer == nullptr) {
    Fail(state, "the window did not open the simulated controller");
    return;
  }
  const bool repaint = state.range(0) != 0;
  driver.calls = 0;
  for (auto _ : state) {
    // What a tick of Timer1 runs, then (with repaint) the pass of the event
    // loop that paints what it changed.
    emit timer->Timer();
    if (repaint) QCoreApplication::processEvents();
  }
  ReportCalls(state, driver.calls);
}
BENCHMARK(Refresh_Window)->ArgName("repaint")->Arg(0)->Arg(1);
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef KERROW_BENCH_WITH_WINDOW
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform's notes (it cannot raise a window) would break
  // up the table.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg) {
      std::fprintf(stderr, "%s\n", qPrintable(message));
    }
  });
  QApplication application(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::size_t run = benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return run == 0 || g_failed ? 1 : 0;
}
