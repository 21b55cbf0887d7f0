#pragma once
// Requests from outside to end the program: on POSIX systems every signal
// whose default action ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// SIGUSR1, SIGALRM, the real-time signals and the rest: end_signals_posix.h;
// a fault signal only when another process sent it); on Windows none (GUI
// programs get no console events; the end of the session reaches the
// window, end_requests_windows.cpp). A signal left ignored by whoever
// started the program (nohup, a background job), or handled by another part
// of the process (a sanitizer), stays as it was.
//
// The handlers only take note; the request reaches the program as
// `requested` from its event loop, so also from inside the end-of-motion
// wait, which processes events on every pass. The program then stops the
// axis, takes the device offline and ends.
//
// On POSIX systems the stop signals (Ctrl+Z: SIGTSTP; SIGTTIN, SIGTTOU)
// reach it as `suspending`: the program stops the axis, and when that
// signal has returned the process stops as the signal stops it; once it is
// continued (fg, SIGCONT), it goes on where it was.

#include <QObject>

class QSocketNotifier;

namespace kerrow::app {

class EndRequests : public QObject {
  Q_OBJECT

 public:
  explicit EndRequests(QObject* parent = nullptr);
  // Puts the handlers back as they were.
  ~EndRequests() override;

  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

  // The exit status for the end that was requested (0 when none was).
  int ExitStatus() const;
  // Once the program has cleaned up: ends it the way the request ends a
  // program that does not handle it (a POSIX signal is raised again, so that
  // whoever started the program sees it end by that signal); lets a waiting
  // console handler go on Windows. Returns when there is nothing to do.
  void EndAsRequested();

 signals:
  void requested();
  // The process is about to be suspended; what moves must stop now.
  void suspending();

 private:
  void Drain();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kerrow::app
