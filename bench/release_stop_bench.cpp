// The release of a held jog to its stop on the bus, on the real window
// (offscreen) and the simulated controller on the real clock:
//
//   answering  the controller answers every call, each taking kAnswerMs
//              (a slow instrument's turnaround on a real bus);
//   mute       the controller has stopped answering: every read waits the
//              device's 1-s time-out and fails; writes still go out.
//
// A jog is pressed and held while its 50-ms refresh runs; at a random
// instant another thread queues the button's release, as the window system
// queues input while the panel is blocked in a driver call. The delay is
// from that instant to the start of the stop's write. The reference is the
// same release with the refresh held back (no tick comes): the event loop's
// own delay. Targets: within 0.15 s with a controller that answers, within
// the 1-s time-out of the call in progress and 0.2 s with a mute one.
//
//   kerrow_bench_release_stop [--rounds N]
//
// It fails (exit 1) only when a release sends no stop; a missed target is
// reported, not failed.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QObject>
#include <QPointF>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/gpib_driver.h"
#include "link/sleeper.h"
#include "sim/clock.h"
#include "sim/simulated_board.h"
#include "sim/simulated_controller.h"
#include "ui/controls/move_button.h"
#include "ui/controls/refresh_timer.h"
#include "ui/window/kerrow_control.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace link = kerrow::link;

constexpr int kAnswerMs = 2;
constexpr int kTimeoutMs = 1000;
constexpr double kAnsweredTargetMs = 150;
constexpr double kMuteTargetMs = kTimeoutMs + 200;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The simulated board with the time a real bus takes, a controller that can
// fall mute, and the instant the first stop write began.
class TimedBoard : public link::GpibDriver {
 public:
  explicit TimedBoard(kerrow::sim::SimulatedBoard& board) : board_(board) {}

  bool mute = false;
  std::optional<Clock::time_point> stopAt;

  link::IbStatus ibconfig(std::int16_t ud, std::int16_t option, std::int16_t value) override {
    return real(board_.ibconfig(ud, option, value));
  }
  link::IbStatus ibdev(std::int16_t board, std::int16_t pad, std::int16_t sad, std::int16_t tmo,
                       std::int16_t eot, std::int16_t eos, std::int16_t& handle) override {
    return real(board_.ibdev(board, pad, sad, tmo, eot, eos, handle));
  }
  link::IbStatus ibln(std::int16_t board, std::int16_t pad, std::int16_t sad,
                      std::int16_t& listener) override {
    return real(board_.ibln(board, pad, sad, listener));
  }
  link::IbStatus ibonl(std::int16_t ud, std::int16_t value) override {
    return real(board_.ibonl(ud, value));
  }
  link::IbStatus ibwrt(std::int16_t ud, const std::uint8_t* bytes, std::int32_t count) override {
    if (!stopAt && count == 3 && std::memcmp(bytes, "E\r\n", 3) == 0) stopAt = Clock::now();
    SleepMs(kAnswerMs);
    return real(board_.ibwrt(ud, bytes, count));
  }
  link::IbStatus ibrd(std::int16_t ud, std::uint8_t* storage, std::int32_t count) override {
    if (mute) {
      SleepMs(kTimeoutMs);
      faked_ = true;
      return link::sta::ERR | link::sta::TIMO | link::sta::CMPL;
    }
    SleepMs(kAnswerMs);
    return real(board_.ibrd(ud, storage, count));
  }
  link::IbStatus ibrsp(std::int16_t ud, std::uint8_t& response) override {
    return real(board_.ibrsp(ud, response));
  }
  link::IbStatus ibwait(std::int16_t ud, std::int16_t mask) override {
    return real(board_.ibwait(ud, mask));
  }
  int iberr() const override { return faked_ ? link::err::EABO : board_.iberr(); }
  std::int32_t ibcnt() const override { return faked_ ? 0 : board_.ibcnt(); }

 private:
  link::IbStatus real(link::IbStatus status) {
    faked_ = false;
    return status;
  }

  kerrow::sim::SimulatedBoard& board_;
  bool faked_ = false;
};

// Holds back the refresh timer's ticks while on.
class TickGate : public QObject {
 public:
  bool closed = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return closed && event->type() == QEvent::Timer;
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Series {
  const char* name;
  bool mute;
  bool ticking;
  int latestReleaseMs;  // the release comes at a random instant up to this
  std::vector<double> delaysMs;
};

bool Measure(std::vector<Series>& series, int rounds) {
  kerrow::sim::SimulatedBoard board(std::make_unique<kerrow::sim::SteadyClock>());
  kerrow::sim::AxisConfig roomy;
  roomy.cwLimit = 100000000;
  roomy.ccwLimit = -100000000;
  board.controller().configureAxis(kerrow::sim::Axis::X, roomy);
  TimedBoard driver(board);
  link::SystemSleeper sleeper;
  kerrow::ui::KerrowControl window(driver, sleeper);
  window.show();
  QCoreApplication::processEvents();
  kerrow::ui::MoveButton* buttons[2] = {
      window.findChild<kerrow::ui::MoveButton*>(QStringLiteral("btnMove_0")),
      window.findChild<kerrow::ui::MoveButton*>(QStringLiteral("btnMove_1"))};
  auto* timer = window.findChild<kerrow::ui::RefreshTimer*>(QStringLiteral("Timer1"));
  QObject* clock = timer == nullptr ? nullptr : timer->findChild<QObject*>(QStringLiteral("clock"));
  if (window.hDevice() == 0 || buttons[0] == nullptr || buttons[1] == nullptr || clock == nullptr) {
    std::fprintf(stderr, "release_stop: the window did not open the simulated controller\n");
    return false;
  }
  TickGate gate;
  clock->installEventFilter(&gate);
  std::mt19937 random(25);

  int direction = 0;
  for (Series& s : series) {
    driver.mute = false;
    gate.closed = !s.ticking;
    for (int round = 0; round < rounds; ++round) {
      kerrow::ui::MoveButton& button = *buttons[direction];
      direction = 1 - direction;
      const QPointF centre = QRectF(button.rect()).center();
      QMouseEvent press(QEvent::MouseButtonPress, centre, button.mapToGlobal(centre),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      driver.stopAt.reset();
      QCoreApplication::sendEvent(&button, &press);
      driver.mute = s.mute;
      // Queued from outside at a random instant, whatever the window does.
      auto* release =
          new QMouseEvent(QEvent::MouseButtonRelease, centre, button.mapToGlobal(centre),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      const int afterMs = std::uniform_int_distribution<int>(10, s.latestReleaseMs)(random);
      std::atomic<std::int64_t> releasedAt{0};
      std::thread releaser([&button, release, afterMs, &releasedAt] {
        SleepMs(afterMs);
        releasedAt = Clock::now().time_since_epoch().count();
        QCoreApplication::postEvent(&button, release);
      });
      const auto giveUp = Clock::now() + std::chrono::seconds(10);
      while (!driver.stopAt && Clock::now() < giveUp) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      }
      releaser.join();
      if (!driver.stopAt) {
        std::fprintf(stderr, "release_stop: a release sent no stop (%s)\n", s.name);
        return false;
      }
      const Clock::time_point released{Clock::duration(releasedAt.load())};
      s.delaysMs.push_back(Ms(*driver.stopAt - released));
      driver.mute = false;
      // The stop's refresh is over; the controller answers again.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }
  clock->removeEventFilter(&gate);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 12;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  QApplication application(argc, argv);

  std::vector<Series> series = {
      {"answering controller", false, true, 300, {}},
      {"mute controller", true, true, 2000, {}},
      {"reference: no refresh", false, false, 300, {}},
  };
  std::printf(
      "release to stop: %d releases each, at a random instant of a held jog (%d ms a call"
      " of an answering controller, reads timing out after %d ms on a mute one)\n",
      rounds, kAnswerMs, kTimeoutMs);
  if (!Measure(series, rounds)) return 1;
  const double targets[] = {kAnsweredTargetMs, kMuteTargetMs, kAnsweredTargetMs};
  for (std::size_t i = 0; i < series.size(); ++i) {
    const Series& s = series[i];
    const double worst = *std::max_element(s.delaysMs.begin(), s.delaysMs.end());
    std::printf("  %-24s median %7.1f ms, max %7.1f ms   (target %.0f ms: %s)\n", s.name,
                Median(s.delaysMs), worst, targets[i], worst <= targets[i] ? "met" : "MISSED");
  }
  return 0;
}
