#pragma once
// The loss of the Wayland compositor. When its connection breaks, the
// toolkit's Wayland client says so in a warning ("The Wayland connection
// broke. Did the Wayland compositor die?", or "... experienced a fatal
// error: ...") and ends the process with _exit at once: no exit-time hook
// runs, so the exit guard's words would never be said. While a watch
// stands, that warning makes the words run first (the stop command when a
// jog is held or a motion awaited, then the device offline), as when the X
// server goes away.
//
// The warning may come from the toolkit's Wayland event thread while the
// window's thread is busy (a driver call, the end-of-motion wait). The words
// always run on the window's thread, which is the only one that touches the
// driver; the thread that warned waits for them (at most kWordsWaitMs), then
// lets the toolkit end the process.

#include <QString>

namespace kerrow::app {

class CompositorLoss {
 public:
  // Installs the watch in front of the toolkit's message handler, which
  // still prints every message.
  CompositorLoss();
  // Puts the previous message handler back.
  ~CompositorLoss();

  CompositorLoss(const CompositorLoss&) = delete;
  CompositorLoss& operator=(const CompositorLoss&) = delete;

  // Whether `message` is the toolkit's last word before it ends the process
  // for a broken Wayland connection.
  static bool IsLossMessage(const QString& message);

  // Time the warning thread gives the window's thread: a driver call may
  // take its whole time-out, and the words are two calls.
  static constexpr int kWordsWaitMs = 10000;
};

}  // namespace kerrow::app
