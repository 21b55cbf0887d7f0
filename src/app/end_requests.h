#pragma once
// Requests from outside to end the program: on POSIX systems the signals
// SIGTERM, SIGHUP (the terminal closed, the session ended), SIGINT (Ctrl+C)
// and SIGQUIT; on Windows none (GUI programs get no console events; the end
// of the session reaches the window, end_requests_windows.cpp). A signal left
// ignored by whoever started the program (nohup, a background job) stays
// ignored.
//
// The handlers only take note; the request reaches the program as
// `requested` from its event loop, so also from inside the end-of-motion
// wait, which processes events on every pass. The program then stops the
// axis, takes the device offline and ends.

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

 private:
  void Drain();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kerrow::app
