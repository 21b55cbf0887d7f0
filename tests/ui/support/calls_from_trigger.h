#pragma once
// A request from outside the window (the program's end, a suspension) met
// in each state the panel can be in: nothing under way, a jog held, a step
// move awaited. The calls the request puts on the bus are what its tests
// assert.

#include <QMetaObject>
#include <QMetaType>
#include <QStringList>
#include <QtTest>
#include <functional>
#include <string>

#include "ui/support/motion_fixture.h"

namespace kerrow::ui::testing {

// What is under way when the request comes.
enum class UnderWay { Nothing, Jog, Wait };

// The passes of the wait's loop after which a click on Stop ends a wait
// that the trigger left running (a trigger that ends the program inside the
// wait leaves none).
struct WaitLeftRunning {
  int stopAfterPasses;
};

// Brings the window into `state` (a wait needs the window in the step
// style), then runs `trigger` where the program meets the request: between
// two events, or inside the wait (the second pass of its loop). Returns the
// calls from the trigger on.
inline QStringList CallsFromTrigger(MotionPanel& m, UnderWay state,
                                    const std::function<void()>& trigger,
                                    WaitLeftRunning leftRunning) {
  int from = -1;
  const auto fire = [&] {
    from = static_cast<int>(m.panel.driver.calls().size());
    trigger();
  };
  switch (state) {
    case UnderWay::Nothing:
      fire();
      break;
    case UnderWay::Jog:
      m.press(0, Qt::LeftButton);
      fire();
      break;
    case UnderWay::Wait: {
      int passes = 0;
      m.panel.driver.onCall = [&](const std::string& line) {
        if (line != "ibwait(0,0)") return;
        ++passes;
        if (passes == 2) QMetaObject::invokeMethod(&m.window(), fire, Qt::QueuedConnection);
        if (passes == leftRunning.stopAfterPasses) {
          QMetaObject::invokeMethod(
              &m.window(), [&] { QTest::mouseClick(m.control("btnStop"), Qt::LeftButton); },
              Qt::QueuedConnection);
        }
      };
      m.press(0, Qt::LeftButton);
      m.release(0, Qt::LeftButton);
      m.panel.driver.onCall = nullptr;
      break;
    }
  }
  const QStringList all = m.panel.calls();
  return from < 0 ? QStringList{QStringLiteral("(never triggered)")} : all.mid(from);
}

}  // namespace kerrow::ui::testing

Q_DECLARE_METATYPE(kerrow::ui::testing::UnderWay)
