// The end of a motion, on the real window (offscreen) and the simulated
// board in real time:
//
//   latency    from the instant the controller requests service (the end of
//              a step move, which the simulated controller knows to the
//              microsecond) to the instant the window is unlocked (the last
//              control enabled again), over a series of short step moves;
//   CPU share  the processor time the whole program uses during a long
//              step move's wait, divided by the wait's wall time.
//
// Both are measured for the window as it is, whose wait blocks for at most
// about a millisecond when no event is pending, and for the reference: the
// same window whose wait processes events without ever blocking (spinning).
// Targets: latency within 2 ms, CPU share under 5 %.
//
//   kerrow_bench_motion_end [--quick]
//
// It fails (exit 1) only when a motion does not end as it should; a missed
// target is reported, not failed. Linux only (getrusage).

#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QObject>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "link/gpib_driver.h"
#include "link/sleeper.h"
#include "sim/clock.h"
#include "sim/command_parser.h"
#include "sim/simulated_board.h"
#include "sim/simulated_controller.h"
#include "ui/controls/move_button.h"
#include "ui/window/kerrow_control.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace link = kerrow::link;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The simulated board, noting when the controller will request service
// after each move line, and counting the board tests of the wait.
class WatchedBoard : public link::GpibDriver {
 public:
  explicit WatchedBoard(kerrow::sim::SimulatedBoard& board) : board_(board) {}

  link::IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) override {
    return board_.ibconfig(ud, option, value);
  }
  link::IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                       std::int16_t eot, std::int16_t eos, std::int16_t& handle) override {
    return board_.ibdev(board, pad, sad, tmo, eot, eos, handle);
  }
  link::IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                      std::int16_t& listener) override {
    return board_.ibln(board, pad, sad, listener);
  }
  link::IbStatus ibonl(std::int16_t ud, std::int16_t value) override {
    return board_.ibonl(ud, value);
  }
  link::IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) override {
    const link::IbStatus status = board_.ibwrt(ud, bytes, count);
    // A step move line ends in UG or DG: its end is the request's instant.
    if (count >= 4 && bytes[count - 3] == 'G') {
      const auto next = board_.controller().nextEventTime();
      if (next) serviceRequestAt = Clock::time_point(*next);
    }
    return status;
  }
  link::IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override {
    return board_.ibrd(ud, storage, count);
  }
  link::IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override {
    return board_.ibrsp(ud, response);
  }
  link::IbStatus ibwait(std::int16_t ud, std::int16_t mask) override {
    ++boardTests;
    return board_.ibwait(ud, mask);
  }
  int iberr() const override { return board_.iberr(); }
  std::int32_t ibcnt() const override { return board_.ibcnt(); }

  std::optional<Clock::time_point> serviceRequestAt;
  std::int64_t boardTests = 0;

 private:
  kerrow::sim::SimulatedBoard& board_;
};

// The reference: the same window, its wait spinning on a non-blocking pass
// of the event loop.
class SpinningWindow : public kerrow::ui::KerrowControl {
 public:
  using KerrowControl::KerrowControl;
  void ProcessPendingEvents() override {
    QEventLoop loop;
    loop.processEvents(QEventLoop::AllEvents);
  }
};

// The instant the last control of the window was enabled again.
class UnlockWatch : public QObject {
 public:
  explicit UnlockWatch(QWidget& window) : window_(window) {}
  std::optional<Clock::time_point> lastEnabled;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isEnabled() && w->window() == &window_) lastEnabled = Clock::now();
    }
    return false;
  }

 private:
  QWidget& window_;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Results {
  std::vector<double> latencyMs;
  double cpuShare = 0;
  double waitSeconds = 0;
  double boardTestsPerSecond = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

template <typename Window>
std::optional<Results> Measure(int shortMoves, int longPulses) {
  kerrow::sim::SimulatedBoard board(std::make_unique<kerrow::sim::SteadyClock>());
  // Room for any number of steps either way.
  kerrow::sim::AxisConfig roomy;
  roomy.cwLimit = 100000000;
  roomy.ccwLimit = -100000000;
  board.controller().configureAxis(kerrow::sim::Axis::X, roomy);
  WatchedBoard driver(board);
  link::SystemSleeper sleeper;
  Window window(driver, sleeper);
  window.show();
  QCoreApplication::processEvents();
  if (window.hDevice() == 0) {
    std::fprintf(stderr, "motion_end: the window did not open the simulated controller\n");
    return std::nullopt;
  }
  window.template findChild<QRadioButton*>(QStringLiteral("optMoveStyle_1"))->setChecked(true);
  auto* step = window.template findChild<QLineEdit*>(QStringLiteral("txtStep"));
  kerrow::ui::MoveButton* buttons[2] = {
      window.template findChild<kerrow::ui::MoveButton*>(QStringLiteral("btnMove_0")),
      window.template findChild<kerrow::ui::MoveButton*>(QStringLiteral("btnMove_1"))};
  if (step == nullptr || buttons[0] == nullptr || buttons[1] == nullptr) {
    std::fprintf(stderr, "motion_end: the window lacks its move controls\n");
    return std::nullopt;
  }
  UnlockWatch watch(window);
  qApp->installEventFilter(&watch);

  // One step move: press and release, the release returning once the wait
  // is over and the window unlocked.
  int direction = 0;
  const auto move = [&](int pulses) -> std::optional<double> {
    step->setText(QString::number(pulses));
    driver.serviceRequestAt.reset();
    watch.lastEnabled.reset();
    emit buttons[direction]->mouseDown(static_cast<std::int16_t>(direction));
    emit buttons[direction]->mouseUp(static_cast<std::int16_t>(direction));
    direction = 1 - direction;
    if (!driver.serviceRequestAt || !watch.lastEnabled ||
        *watch.lastEnabled < *driver.serviceRequestAt) {
      std::fprintf(stderr, "motion_end: a step move did not end with the controller's request\n");
      return std::nullopt;
    }
    return Ms(*watch.lastEnabled - *driver.serviceRequestAt);
  };

  Results r;
  for (int i = 0; i < shortMoves; ++i) {
    const auto latency = move(100);
    if (!latency) return std::nullopt;
    r.latencyMs.push_back(*latency);
  }

  const double cpuBefore = CpuSeconds();
  const auto wallBefore = Clock::now();
  const std::int64_t testsBefore = driver.boardTests;
  const auto latency = move(longPulses);
  if (!latency) return std::nullopt;
  r.waitSeconds = Ms(Clock::now() - wallBefore) / 1000.0;
  r.cpuShare = (CpuSeconds() - cpuBefore) / r.waitSeconds;
  r.boardTestsPerSecond = static_cast<double>(driver.boardTests - testsBefore) / r.waitSeconds;
  r.latencyMs.push_back(*latency);
  qApp->removeEventFilter(&watch);
  return r;
}

void Print(const char* name, const Results& r) {
  std::printf(
      "  %-26s latency median %.3f ms, max %.3f ms (%zu moves)   CPU share %.1f %% over %.1f s"
      "   (%.0f board tests/s)\n",
      name, Median(r.latencyMs), *std::max_element(r.latencyMs.begin(), r.latencyMs.end()),
      r.latencyMs.size(), 100.0 * r.cpuShare, r.waitSeconds, r.boardTestsPerSecond);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) quick = quick || std::strcmp(argv[i], "--quick") == 0;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  QApplication application(argc, argv);

  // 100 pulses at the window's default speeds take about a quarter of a
  // second; 3000 pulses about 3.2 s.
  const int shortMoves = quick ? 2 : 20;
  const int longPulses = quick ? 300 : 3000;
  std::printf("end of a motion: %d step moves of 100 pulses, one of %d pulses\n", shortMoves,
              longPulses);
  const auto program = Measure<kerrow::ui::KerrowControl>(shortMoves, longPulses);
  const auto spinning = Measure<SpinningWindow>(shortMoves, longPulses);
  if (!program || !spinning) return 1;
  Print("window (blocking wait)", *program);
  Print("reference (spinning wait)", *spinning);
  const double latency = Median(program->latencyMs);
  const double worst = *std::max_element(program->latencyMs.begin(), program->latencyMs.end());
  std::printf(
      "  window: latency median %.3f ms, max %.3f ms (target 2 ms: %s); CPU share %.1f %% "
      "(target 5 %%: %s)\n",
      latency, worst, worst <= 2.0 ? "met" : (latency <= 2.0 ? "met by the median" : "MISSED"),
      100.0 * program->cpuShare, program->cpuShare < 0.05 ? "met" : "MISSED");
  return 0;
}
