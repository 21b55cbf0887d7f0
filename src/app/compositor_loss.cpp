/*
 * Stands in front of the toolkit's message handler, passes messages on, and on a lost-connection
 * warning runs ExitGuard::SayNow on the application's thread. A warning from another thread queues
 * that call and waits until `said` is set under the mutex. The state is file-wide, so one watch at
 * a time may stand.
 */
#include "app/compositor_loss.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "app/exit_guard.h"

namespace kerrow::app {

namespace {

QtMessageHandler previousHandler = nullptr;

std::mutex saidMutex;
std::condition_variable saidChanged;
bool said = false;

void SayOnWindowThread() {
  ExitGuard::SayNow();
  {
    const std::lock_guard<std::mutex> lock(saidMutex);
    said = true;
  }
  saidChanged.notify_all();
}

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Still null if a message arrives between installing the watch and storing the handler it
  // replaced.
  if (previousHandler != nullptr) {
    previousHandler(type, context, message);
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void WatchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Printed first: whatever the words take, the reason is on record.
  PassOn(type, context, message);
  if (type != QtWarningMsg || !CompositorLoss::IsLossMessage(message)) return;
  QCoreApplication* application = QCoreApplication::instance();
  // On the application's own thread, queueing and then waiting would block the event loop that has
  // to run the call.
  if (application == nullptr || QThread::currentThread() == application->thread()) {
    SayOnWindowThread();
    return;
  }
  QMetaObject::invokeMethod(application, SayOnWindowThread, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(saidMutex);
  // The predicate also covers words said before this wait began; without it that notification
  // would be missed.
  saidChanged.wait_for(lock, std::chrono::milliseconds(CompositorLoss::kWordsWaitMs),
                       [] { return said; });
}

}  // namespace

CompositorLoss::CompositorLoss() {
  {
    // A flag left set by an earlier watch would end the next wait at once.
    const std::lock_guard<std::mutex> lock(saidMutex);
    said = false;
  }
  previousHandler = qInstallMessageHandler(WatchMessages);
}

CompositorLoss::~CompositorLoss() {
  qInstallMessageHandler(previousHandler);
  previousHandler = nullptr;
}

bool CompositorLoss::IsLossMessage(const QString& message) {
  return message.startsWith(QLatin1String("The Wayland connection broke")) ||
         message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

}  // namespace kerrow::app
