#pragma once
// The end of the desktop session, and only its end.
//
// A session manager asks its clients to save themselves at a checkpoint and
// before a log-out; the toolkit passes that on as commitDataRequest and
// saveStateRequest. A checkpoint goes on with the session, and a log-out
// may still be cancelled by another program: neither ends the panel, nor
// touches the axis. The panel keeps nothing to save.
//
// When the session really ends, the session manager tells its clients to
// die, and the toolkit sends the application a Quit event. Left to itself,
// the toolkit would then ask every window to close, which the closing check
// refuses while a step move or origin return is awaited: the program would
// stay behind the session, its axis running. The watch takes that event to
// the window's own end instead (EndProgram: a held jog or awaited motion
// stopped, the device offline, the event loop ended).
//
// A Quit that the window's own closing sends on its way out is let through.

#include <QObject>

class QEvent;

namespace kerrow::ui {
class KerrowControl;
}

namespace kerrow::app {

class SessionEnd : public QObject {
 public:
  // Watches the events of the application (QCoreApplication::instance()).
  explicit SessionEnd(ui::KerrowControl& window);
  ~SessionEnd() override;

  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ui::KerrowControl& window_;
  // The window has closed or ended the program: it needs no more help.
  bool windowGone_ = false;
};

}  // namespace kerrow::app
