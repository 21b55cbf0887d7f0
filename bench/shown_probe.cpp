// Loaded into a Qt program before it starts (LD_PRELOAD) by the start-up
// benchmark: reports the moment the program's first window has been painted
// and flushed, then ends the program at once. The report is the monotonic
// clock in nanoseconds, written as decimal text to the file descriptor named
// by KERROW_BENCH_REPORT_FD.
//
// It runs in the programs unchanged, so kerrow-control-sim is measured as it
// ships, and the empty window program the same way.
//
// With KERROW_BENCH_DUMP set to a path, it first writes what the window
// shows (frame_dump.h) to that path with ".txt" and the window's image with
// ".png", so that two programs' first frames can be compared.

#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "frame_dump.h"

namespace {

void ReportAndEnd() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  const char* fdText = std::getenv("KERROW_BENCH_REPORT_FD");
  if (fdText != nullptr) {
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%lld\n", ns);
    const int fd = std::atoi(fdText);
    if (n > 0 && write(fd, line, static_cast<std::size_t>(n)) != n) _exit(3);
  }
  // No tear-down: what is measured ends with the first frame.
  _exit(0);
}

class FirstFrame : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      seen_ = true;
      auto* window = static_cast<QWidget*>(watched);
      // Runs once this frame has been painted whole and flushed.
      QTimer::singleShot(0, [window] {
        if (const char* dump = std::getenv("KERROW_BENCH_DUMP")) {
          if (!kerrow::bench::DumpFrame(*window, QString::fromLocal8Bit(dump))) _exit(4);
        }
        ReportAndEnd();
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

void InstallProbe() { QCoreApplication::instance()->installEventFilter(new FirstFrame); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
