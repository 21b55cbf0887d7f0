// The console's control events. Windows calls the handler on a thread of its
// own; it hands the request to the event loop and, for the events after
// which the system ends the process (the console closed, log-off,
// shut-down), holds that thread until the panel has stopped the axis and
// taken the device offline.

#include <windows.h>

#include <QMetaObject>
#include <atomic>

#include "app/end_requests.h"

namespace kerrow::app {

namespace {

// What the program ends with after Ctrl+C or Ctrl+Break, as a console
// program that does not handle them.
constexpr int kControlCExit = static_cast<int>(0xC000013AUL);
// The system gives a handler of the closing events a few seconds.
constexpr DWORD kCleanUpWaitMs = 10000;

EndRequests* instance = nullptr;
HANDLE cleanedUp = nullptr;
std::atomic<long> requestedBy{-1};

BOOL WINAPI NoteConsoleEvent(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  long none = -1;
  requestedBy.compare_exchange_strong(none, static_cast<long>(type));
  if (EndRequests* requests = instance) {
    QMetaObject::invokeMethod(
        requests, [requests] { emit requests->requested(); }, Qt::QueuedConnection);
  }
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && cleanedUp != nullptr) {
    WaitForSingleObject(cleanedUp, kCleanUpWaitMs);
  }
  return TRUE;
}

}  // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent) {
  instance = this;
  cleanedUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
}

EndRequests::~EndRequests() {
  SetConsoleCtrlHandler(NoteConsoleEvent, FALSE);
  instance = nullptr;
  if (cleanedUp != nullptr) {
    SetEvent(cleanedUp);
    CloseHandle(cleanedUp);
    cleanedUp = nullptr;
  }
}

void EndRequests::Drain() {}

int EndRequests::ExitStatus() const {
  const long type = requestedBy.load();
  return (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) ? kControlCExit : 0;
}

void EndRequests::EndAsRequested() {
  if (cleanedUp != nullptr) SetEvent(cleanedUp);
}

}  // namespace kerrow::app
