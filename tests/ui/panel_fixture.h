#pragma once
// The main window on the recording driver double, with what the tests need
// to script the bus and to look at the window.

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_panel.h"
#include "support/recording_driver.h"
#include "ui/kerrow_control.h"

namespace kerrow::ui {

// Reaches the window's flags, as the motion operations will set them.
class KerrowControlTestAccess {
 public:
  static bool& bMoving(KerrowControl& window) { return window.bMoving; }
  static bool& bStopRequest(KerrowControl& window) { return window.bStopRequest; }
};

}  // namespace kerrow::ui

namespace kerrow::ui::testing {

inline QStringList Lines(const std::vector<std::string>& calls) {
  QStringList lines;
  for (const std::string& call : calls) lines << QString::fromStdString(call);
  return lines;
}

// The controller's answers to one refresh: the status reply (bytes as
// received) and the position line.
inline void QueueRefresh(test::RecordingDriver& driver, const std::string& status,
                         const std::string& position) {
  driver.queueReply(status, true);
  driver.queueReply(position + "\r\n", true);
}

// The calls of one refresh of `axis` on `handle`.
inline QStringList RefreshCalls(int handle, const QString& axis) {
  const QString h = QString::number(handle);
  return {"ibwrt(" + h + ",\"%" + axis + "\\r\\n\")", "ibrd(" + h + ",4)",
          "ibwrt(" + h + ",\"?" + axis + "\\r\\n\")", "ibrd(" + h + ",256)"};
}

// The calls of an open of (board, pad) up to the open itself.
inline QStringList OpenCalls(int board, int pad) {
  return {QStringLiteral("ibconfig(%1,7,0)").arg(board),
          QStringLiteral("ibdev(%1,%2,0,11,1,0x140A)").arg(board).arg(pad)};
}

// Object names of every control of the window.
inline QStringList AllControlNames() {
  return {"Frame1",      "Label1",         "cmbBoardNumber", "Label2",         "cmbAddress",
          "Label3",      "cmbAxis",        "Frame2",         "Label4",         "txtLSpeed",
          "Label8",      "Label5",         "txtRate",        "Label6",         "txtSpeed",
          "Label9",      "Frame3",         "optMoveStyle_0", "optMoveStyle_1", "txtStep",
          "Label10",     "optMoveStyle_2", "cmbOrg",         "btnClose",       "Label11",
          "txtPosition", "btnSetPosition", "Label12",        "txtStatus",      "btnMove_1",
          "btnStop",     "btnMove_0"};
}

struct Panel {
  test::RecordingDriver driver;
  test::FakeSleeper sleeper{&driver};
  std::unique_ptr<KerrowControl> window;

  // Builds the window, which runs its start-up on the double.
  KerrowControl& start() {
    window = std::make_unique<KerrowControl>(driver, sleeper);
    return *window;
  }

  template <class T = QWidget>
  T* control(const char* objectName) const {
    return window->findChild<T*>(QString::fromUtf8(objectName));
  }
  QString text(const char* objectName) const { return control<QLineEdit>(objectName)->text(); }
  QStringList calls() const { return Lines(driver.calls()); }
  bool& bMoving() { return KerrowControlTestAccess::bMoving(*window); }
  bool& bStopRequest() { return KerrowControlTestAccess::bStopRequest(*window); }
};

// A controller at board 0, address 7, answering the refresh at start-up.
inline void ControllerAt7(test::RecordingDriver& driver, const std::string& status,
                          const std::string& position) {
  driver.addListener(0, 7);
  QueueRefresh(driver, status, position);
}

}  // namespace kerrow::ui::testing
