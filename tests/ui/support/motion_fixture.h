#pragma once
// The window set up for a motion: the controller at board 0, address 7, the
// window shown in one move style, the refresh timer's real ticks held back,
// and the operator's mouse on the move buttons through the window system.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPoint>
#include <QRadioButton>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/refresh_timer.h"
#include "ui/support/panel_fixture.h"

namespace kerrow::ui::testing {

// The move styles as the option buttons index them.
enum Style { Continuous = 0, Step = 1, Origin = 2 };

// The window with the controller at board 0, address 7, shown, in the given
// style, with the real ticks of Timer1 held back.
struct MotionPanel {
  Panel panel;
  std::unique_ptr<TickGate> gate;

  KerrowControl& window() { return *panel.window; }
  RefreshTimer& timer() { return panel.timer(); }
  QWidget* control(const QString& name) const { return panel.window->findChild<QWidget*>(name); }
  QLineEdit* box(const QString& name) const { return panel.window->findChild<QLineEdit*>(name); }
  QWidget& moveButton(int index) const { return *control(QStringLiteral("btnMove_%1").arg(index)); }

  bool start(int style, bool device = true) {
    if (device) ControllerAt7(panel.driver, kStopped, "0");
    KerrowControl& w = panel.start();
    gate = std::make_unique<TickGate>(panel.timer());
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return false;
    if (!QTest::qWaitForWindowActive(&w)) return false;
    panel.control<QRadioButton>(QStringLiteral("optMoveStyle_%1").arg(style).toUtf8().constData())
        ->setChecked(true);
    panel.driver.clearCalls();
    return gate->installed();
  }

  // Mouse events through the window system, as the operator's mouse makes
  // them: the toolkit picks the widget that receives them.
  QPoint centreOf(QWidget& widget) { return widget.mapTo(&window(), widget.rect().center()); }
  void press(int index, Qt::MouseButton button) {
    QTest::mousePress(window().windowHandle(), button, {}, centreOf(moveButton(index)));
  }
  void release(int index, Qt::MouseButton button) {
    QTest::mouseRelease(window().windowHandle(), button, {}, centreOf(moveButton(index)));
  }
  void releaseAt(QPoint where, Qt::MouseButton button) {
    QTest::mouseRelease(window().windowHandle(), button, {}, where);
  }

  QStringList enabledOf(const QStringList& names) const {
    QStringList enabled;
    for (const QString& name : names) {
      if (control(name)->isEnabled()) enabled << name;
    }
    return enabled;
  }
};

// The operator's hand on the controls, past the mouse on the move buttons.
// Space on a control that takes the focus (Stop or 閉じる worked from the
// keyboard, an option button).
inline void KeyOn(MotionPanel& m, const char* name) {
  QWidget* button = m.control(QString::fromUtf8(name));
  button->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button, Qt::Key_Space);
}
// A turn of the mouse wheel over a control, one notch down.
inline void WheelOver(MotionPanel& m, const char* name) {
  QWidget* widget = m.control(QString::fromUtf8(name));
  const QPointF at = widget->rect().center();
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::LeftButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}
inline void KeyDownOn(MotionPanel& m, const char* name) {
  QWidget* widget = m.control(QString::fromUtf8(name));
  widget->setFocus(Qt::TabFocusReason);
  QTest::keyClick(widget, Qt::Key_Down);
}
inline QComboBox* List(MotionPanel& m, const char* name) {
  return m.panel.control<QComboBox>(name);
}

// Every way the operator or the program may try to change a selection of
// a panel in the continuous style on board 0, address 7, the first axis
// and the first origin mode: the wheel, the keys, the pop-ups, the program
// setting it. Handed to `add` as rows of a test's table, while the
// selections must refuse them (a held jog, a stop that did not go out).
using SelectionAttempt = std::function<void(MotionPanel&)>;
inline void SelectionAttempts(const std::function<void(const char*, SelectionAttempt)>& add) {
  add("wheel over the address list", [](MotionPanel& m) { WheelOver(m, "cmbAddress"); });
  add("wheel over the board list", [](MotionPanel& m) { WheelOver(m, "cmbBoardNumber"); });
  add("wheel over the axis list", [](MotionPanel& m) { WheelOver(m, "cmbAxis"); });
  add("Down on the address list", [](MotionPanel& m) { KeyDownOn(m, "cmbAddress"); });
  add("Down on the axis list", [](MotionPanel& m) { KeyDownOn(m, "cmbAxis"); });
  add("Down on the origin modes", [](MotionPanel& m) { KeyDownOn(m, "cmbOrg"); });
  add("Down on the move styles", [](MotionPanel& m) { KeyDownOn(m, "optMoveStyle_0"); });
  add("Space on the step style", [](MotionPanel& m) { KeyOn(m, "optMoveStyle_1"); });
  add("the popup of the address list", [](MotionPanel& m) { List(m, "cmbAddress")->showPopup(); });
  add("the popup of the board list",
      [](MotionPanel& m) { List(m, "cmbBoardNumber")->showPopup(); });
  add("the program sets the address",
      [](MotionPanel& m) { List(m, "cmbAddress")->setCurrentIndex(8); });
  add("the program sets the origin mode",
      [](MotionPanel& m) { List(m, "cmbOrg")->setCurrentIndex(2); });
  add("the program sets the axis", [](MotionPanel& m) { List(m, "cmbAxis")->setCurrentIndex(1); });
  add("the program selects the step style",
      [](MotionPanel& m) { m.panel.control<QRadioButton>("optMoveStyle_1")->setChecked(true); });
  add("the program selects the origin-return style",
      [](MotionPanel& m) { m.panel.control<QRadioButton>("optMoveStyle_2")->setChecked(true); });
}

// Queues the replies of `blocks` refreshes: every one but the last finds the
// axis moving at 500, the last at its origin at 1234.
inline void QueueRefreshes(kerrow::test::RecordingDriver& driver, int blocks) {
  for (int i = 0; i < blocks; ++i) {
    if (i + 1 < blocks) {
      QueueRefresh(driver, kInMotion, "500");
    } else {
      QueueRefresh(driver, kOriginFound, "1234");
    }
  }
}

inline int RefreshBlocks(const QStringList& calls) {
  return static_cast<int>(calls.filter(QRegularExpression("^ibwrt\\(32,\"%")).size());
}

}  // namespace kerrow::ui::testing
