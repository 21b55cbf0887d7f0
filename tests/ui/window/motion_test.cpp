// The press and release of the move buttons in the three move styles, on the
// real window with the recording double: the bytes on the bus, the refusals,
// the keyboard, the refresh timer, and the end-of-motion wait with what runs
// inside it.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <cstdint>
#include <memory>

#include "ui/controls/refresh_timer.h"
#include "ui/support/motion_fixture.h"
#include "ui/support/panel_fixture.h"

using kerrow::link::err::ENEB;
using kerrow::link::sta::ERR;
using kerrow::ui::KerrowControl;
using kerrow::ui::RefreshTimer;
using namespace kerrow::ui::testing;

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::Key)

namespace {

// The eleven controls that a wait disables.
const QStringList kLockedControls = {"cmbBoardNumber", "cmbAddress",     "cmbAxis",
                                     "optMoveStyle_0", "optMoveStyle_1", "optMoveStyle_2",
                                     "txtStep",        "cmbOrg",         "btnMove_0",
                                     "btnMove_1",      "btnSetPosition"};
// What stays usable during a wait (btnClose aside, which the wait disables).
const QStringList kFreeControls = {"btnStop", "txtLSpeed", "txtRate", "txtSpeed"};

}  // namespace

class MotionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void continuousBusBytes_data();
  void continuousBusBytes();
  void waitingBusBytes_data();
  void waitingBusBytes();
  void pressClearsOldRequests_data();
  void pressClearsOldRequests();
  void refusals_data();
  void refusals();
  void keyboardDoesNothing_data();
  void keyboardDoesNothing();
  void shortcutDoesNothing();
  void continuousRefreshAndStop();
  void releaseAwayFromTheButton_data();
  void releaseAwayFromTheButton();
  void waitEnds_data();
  void waitEnds();
  void closeBoxDuringTheWait();
  void realMessageBox();

 private:
  QLocale saved_;
};

void MotionTest::initTestCase() {
  saved_ = QLocale();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void MotionTest::cleanupTestCase() { QLocale::setDefault(saved_); }

// ---- the lines each style puts on the bus

namespace {

// The window in `style` with a row's axis and origin entries and typed
// texts (txtLSpeed, txtRate, txtSpeed, txtStep; empty: as at start-up), the
// calls so far forgotten and a stop request left from before.
bool StartForBusBytes(MotionPanel& m, int style, int axis, int origin, const QStringList& texts) {
  if (!m.start(style)) return false;
  if (axis != 0) {
    QueueRefresh(m.panel.driver, kStopped, "0");
    m.panel.control<QComboBox>("cmbAxis")->setCurrentIndex(axis);
  }
  m.panel.control<QComboBox>("cmbOrg")->setCurrentIndex(origin);
  const char* boxes[] = {"txtLSpeed", "txtRate", "txtSpeed", "txtStep"};
  for (int i = 0; i < texts.size(); ++i) m.box(boxes[i])->setText(texts[i]);
  m.panel.driver.clearCalls();
  m.panel.bStopRequest() = true;
  return true;
}

// The release, the calls of the press forgotten, with the replies of one
// refresh queued: the axis at its origin at 1234.
void ReleaseForBusBytes(MotionPanel& m, int index, Qt::MouseButton mouse) {
  m.panel.driver.clearCalls();
  QueueRefreshes(m.panel.driver, 1);
  m.release(index, mouse);
}

}  // namespace

void MotionTest::continuousBusBytes_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<Qt::MouseButton>("mouse");
  QTest::addColumn<int>("axis");  // entry of cmbAxis
  // txtLSpeed, txtRate, txtSpeed, txtStep; empty = as at start-up
  QTest::addColumn<QStringList>("texts");
  QTest::addColumn<QStringList>("pressCalls");
  QTest::addColumn<QStringList>("releaseCalls");

  const QStringList stop = QStringList{Write("E")} + RefreshCalls(32, "X1");
  const QStringList defaults;

  QTest::newRow("continuous, left, btnMove(0)")
      << 0 << Qt::LeftButton << 0 << defaults
      << QStringList{kPoll, Write("X1L100R200F1000P9999999UG")} << stop;
  QTest::newRow("continuous, right, btnMove(1)")
      << 1 << Qt::RightButton << 0 << defaults
      << QStringList{kPoll, Write("X1L100R200F1000P9999999DG")} << stop;
  QTest::newRow("continuous, right, btnMove(0)")
      << 0 << Qt::RightButton << 0 << defaults
      << QStringList{kPoll, Write("X1L100R200F1000P9999999UG")} << stop;
  QTest::newRow("continuous, middle, btnMove(1)")
      << 1 << Qt::MiddleButton << 0 << defaults
      << QStringList{kPoll, Write("X1L100R200F1000P9999999DG")} << stop;
  // The values checked, in plain decimal, whatever the notation typed; the
  // step amount is neither sent nor checked.
  QTest::newRow("continuous, values as checked")
      << 0 << Qt::LeftButton << 0 << QStringList{" 5", "+20", "1e3", "abc"}
      << QStringList{kPoll, Write("X1L5R20F1000P9999999UG")} << stop;
  QTest::newRow("continuous, axis Z") << 1 << Qt::LeftButton << 2 << defaults
                                      << QStringList{kPoll, Write("Z1L100R200F1000P9999999DG")}
                                      << QStringList{Write("E")} + RefreshCalls(32, "Z1");
}

void MotionTest::continuousBusBytes() {
  QFETCH(int, index);
  QFETCH(Qt::MouseButton, mouse);
  QFETCH(int, axis);
  QFETCH(QStringList, texts);
  QFETCH(QStringList, pressCalls);
  QFETCH(QStringList, releaseCalls);

  MotionPanel m;
  QVERIFY(StartForBusBytes(m, Continuous, axis, 0, texts));

  // The press starts the axis and the 50 ms refresh.
  m.press(index, mouse);
  QCOMPARE(m.panel.calls(), pressCalls);
  QVERIFY(!m.panel.bStopRequest());
  QCOMPARE(m.timer().interval(), 50);
  QVERIFY(m.timer().isEnabled());
  QVERIFY(m.timer().isTicking());
  QVERIFY(!m.panel.bMoving());

  // The release is the Stop operation.
  ReleaseForBusBytes(m, index, mouse);
  QCOMPARE(m.panel.calls(), releaseCalls);
  QVERIFY(m.panel.messages.isEmpty());
  QVERIFY(!m.panel.bMoving());
  // Nothing locked; the style's look left alone.
  QStringList unlocked = kLockedControls + kFreeControls + QStringList{"btnClose"};
  unlocked.removeOne("txtStep");
  unlocked.removeOne("cmbOrg");
  QCOMPARE(m.enabledOf(kLockedControls + kFreeControls + QStringList{"btnClose"}), unlocked);
  QCOMPARE(m.panel.text("txtStatus"), QString::fromUtf8("原点検出"));
  QCOMPARE(m.panel.text("txtPosition"), QStringLiteral("1234"));
  QVERIFY(m.panel.bStopRequest());
  QVERIFY(!m.timer().isEnabled());
  QVERIFY(!m.timer().isTicking());
}

void MotionTest::waitingBusBytes_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("index");
  QTest::addColumn<Qt::MouseButton>("mouse");
  QTest::addColumn<int>("axis");    // entry of cmbAxis
  QTest::addColumn<int>("origin");  // entry of cmbOrg
  // txtLSpeed, txtRate, txtSpeed, txtStep; empty = as at start-up
  QTest::addColumn<QStringList>("texts");
  QTest::addColumn<QStringList>("releaseCalls");

  const QStringList defaults;
  const QStringList endOfWait = {kWait, kPoll};
  QTest::newRow("step, left, btnMove(0)")
      << int(Step) << 0 << Qt::LeftButton << 0 << 0 << defaults
      << QStringList{Write("X1L100R200F1000P100UG")} + endOfWait + RefreshCalls(32, "X1");
  QTest::newRow("step, right, btnMove(1)")
      << int(Step) << 1 << Qt::RightButton << 0 << 0 << defaults
      << QStringList{Write("X1L100R200F1000P100DG")} + endOfWait + RefreshCalls(32, "X1");
  QTest::newRow("step, values as checked")
      << int(Step) << 0 << Qt::MiddleButton << 1 << 0 << QStringList{"0", "&H10", "0500", "0"}
      << QStringList{Write("Y1L0R16F500P0UG")} + endOfWait + RefreshCalls(32, "Y1");
  QTest::newRow("step, amount in another notation")
      << int(Step) << 1 << Qt::LeftButton << 0 << 0 << QStringList{"100", "200", "1000", "&O17"}
      << QStringList{Write("X1L100R200F1000P15DG")} + endOfWait + RefreshCalls(32, "X1");
  QTest::newRow("origin, speeds as checked")
      << int(Origin) << 0 << Qt::LeftButton << 0 << 0 << QStringList{"007", " 50 ", "2E3", "100"}
      << QStringList{Write("MX1/10"), Write("X1L7R50F2000O")} + endOfWait + RefreshCalls(32, "X1");
  QTest::newRow("origin, left, btnMove(0), ORG 1")
      << int(Origin) << 0 << Qt::LeftButton << 0 << 0 << defaults
      << QStringList{Write("MX1/10"), Write("X1L100R200F1000O")} + endOfWait +
             RefreshCalls(32, "X1");
  // Both buttons start the same origin return.
  QTest::newRow("origin, right, btnMove(1), ORG 4 on W")
      << int(Origin) << 1 << Qt::RightButton << 3 << 3 << defaults
      << QStringList{Write("MW1/13"), Write("W1L100R200F1000O")} + endOfWait +
             RefreshCalls(32, "W1");
  QTest::newRow("origin, step amount not carried")
      << int(Origin) << 0 << Qt::LeftButton << 0 << 2
      << QStringList{"100", "200", "1000", "9999999"}
      << QStringList{Write("MX1/12"), Write("X1L100R200F1000O")} + endOfWait +
             RefreshCalls(32, "X1");
}

void MotionTest::waitingBusBytes() {
  QFETCH(int, style);
  QFETCH(int, index);
  QFETCH(Qt::MouseButton, mouse);
  QFETCH(int, axis);
  QFETCH(int, origin);
  QFETCH(QStringList, texts);
  QFETCH(QStringList, releaseCalls);

  MotionPanel m;
  QVERIFY(StartForBusBytes(m, style, axis, origin, texts));

  // The press only polls old requests away.
  m.press(index, mouse);
  QCOMPARE(m.panel.calls(), QStringList{kPoll});
  QVERIFY(!m.panel.bStopRequest());
  QVERIFY(!m.timer().isEnabled());
  QVERIFY(!m.panel.bMoving());

  // The release starts the motion and waits for its end, which the
  // controller's request tells.
  m.panel.driver.setSrqLine(true);
  m.panel.driver.queuePoll(0x40);
  ReleaseForBusBytes(m, index, mouse);
  QCOMPARE(m.panel.calls(), releaseCalls);
  QVERIFY(m.panel.messages.isEmpty());
  QVERIFY(!m.panel.bMoving());
  // Nothing locked: the end of a wait enables txtStep and cmbOrg both,
  // whatever the style.
  QCOMPARE(m.enabledOf(kLockedControls + kFreeControls + QStringList{"btnClose"}),
           kLockedControls + kFreeControls + QStringList{"btnClose"});
  QCOMPARE(m.panel.text("txtStatus"), QString::fromUtf8("原点検出"));
  QCOMPARE(m.panel.text("txtPosition"), QStringLiteral("1234"));
  // Left enabled, silent.
  QVERIFY(!m.panel.bStopRequest());
  QVERIFY(m.timer().isEnabled());
  QCOMPARE(m.timer().interval(), 0);
  QVERIFY(!m.timer().isTicking());
}

// ---- the press: stop request cleared, old requests polled away

void MotionTest::pressClearsOldRequests_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<bool>("device");
  QTest::addColumn<QList<int>>("polls");
  QTest::addColumn<QStringList>("calls");
  QTest::newRow("step, two old requests")
      << int(Step) << true << QList<int>{0x41, 0x40} << QStringList{kPoll, kPoll, kPoll};
  QTest::newRow("origin, nothing pending")
      << int(Origin) << true << QList<int>{} << QStringList{kPoll};
  QTest::newRow("continuous, one old request, then the move")
      << int(Continuous) << true << QList<int>{0x40}
      << QStringList{kPoll, kPoll, Write("X1L100R200F1000P9999999UG")};
  // With no device open there is nobody to poll, and the move command is
  // not sent; the timer starts all the same.
  QTest::newRow("continuous, no device open")
      << int(Continuous) << false << QList<int>{} << QStringList{};
  QTest::newRow("step, no device open") << int(Step) << false << QList<int>{} << QStringList{};
}

void MotionTest::pressClearsOldRequests() {
  QFETCH(int, style);
  QFETCH(bool, device);
  QFETCH(QList<int>, polls);
  QFETCH(QStringList, calls);

  MotionPanel m;
  QVERIFY(m.start(style, device));
  for (int poll : polls) m.panel.driver.queuePoll(static_cast<std::uint8_t>(poll));
  m.panel.bStopRequest() = true;

  m.press(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls(), calls);
  QVERIFY(!m.panel.bStopRequest());
  QCOMPARE(m.timer().isTicking(), style == Continuous);
  QVERIFY(m.panel.messages.isEmpty());
}

// ---- refused settings: the message, nothing sent

void MotionTest::refusals_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<QStringList>("texts");  // "box=text"
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("failing");  // the box that failed its check
  QTest::addColumn<QString>("focus");    // where the focus is afterwards
  QTest::addColumn<QString>("selected");
  QTest::addColumn<QStringList>("pressCalls");
  QTest::addColumn<QStringList>("releaseCalls");

  const QString lSpeed = QString::fromUtf8("初速度が不正です");
  const QString rate = QString::fromUtf8("加減速レートが不正です");
  const QString speed = QString::fromUtf8("駆動速度が不正です");
  const QString step = QString::fromUtf8("移動量が不正です");
  // The release in continuous style stops, whatever the press did.
  const QStringList stop = QStringList{Write("E")} + RefreshCalls(32, "X1");
  const QStringList poll = {kPoll};
  const QStringList none;

  QTest::newRow("continuous, initial speed 10000")
      << int(Continuous) << QStringList{"txtLSpeed=10000"} << lSpeed << "txtLSpeed"
      << "txtLSpeed"
      << "10000" << poll << stop;
  QTest::newRow("continuous, rate empty")
      << int(Continuous) << QStringList{"txtRate="} << rate << "txtRate"
      << "txtRate"
      << "" << poll << stop;
  QTest::newRow("continuous, drive speed 0")
      << int(Continuous) << QStringList{"txtSpeed=0"} << speed << "txtSpeed"
      << "txtSpeed"
      << "0" << poll << stop;
  QTest::newRow("continuous, first failure only")
      << int(Continuous) << QStringList{"txtLSpeed=x", "txtSpeed=0"} << lSpeed << "txtLSpeed"
      << "txtLSpeed"
      << "x" << poll << stop;
  QTest::newRow("continuous, line break in the drive speed")
      << int(Continuous) << QStringList{"txtSpeed=1000\r\nE"} << speed << "txtSpeed"
      << "txtSpeed"
      << "1000\r\nE" << poll << stop;
  QTest::newRow("step, step amount 10000000")
      << int(Step) << QStringList{"txtStep=10000000"} << step << "txtStep"
      << "txtStep"
      << "10000000" << poll << none;
  QTest::newRow("step, drive speed 240001")
      << int(Step) << QStringList{"txtSpeed=240001", "txtStep=x"} << speed << "txtSpeed"
      << "txtSpeed"
      << "240001" << poll << none;
  QTest::newRow("step, initial speed 1.5")
      << int(Step) << QStringList{"txtLSpeed=1.5"} << lSpeed << "txtLSpeed"
      << "txtLSpeed"
      << "1.5" << poll << none;
  QTest::newRow("step, full-width digits")
      << int(Step) << QStringList{QString::fromUtf8("txtStep=１００")} << step << "txtStep"
      << "txtStep" << QString::fromUtf8("１００") << poll << none;
  // The step amount box is disabled in this style and cannot take the
  // focus: it stays on the button pressed.
  QTest::newRow("origin, empty step amount")
      << int(Origin) << QStringList{"txtStep="} << step << "txtStep"
      << "btnMove_0"
      << "" << poll << none;
  QTest::newRow("origin, step amount 1e7")
      << int(Origin) << QStringList{"txtStep=1e7"} << step << "txtStep"
      << "btnMove_0"
      << "1e7" << poll << none;
  QTest::newRow("origin, rate -1") << int(Origin) << QStringList{"txtRate=-1"} << rate << "txtRate"
                                   << "txtRate"
                                   << "-1" << poll << none;
}

void MotionTest::refusals() {
  QFETCH(int, style);
  QFETCH(QStringList, texts);
  QFETCH(QString, message);
  QFETCH(QString, failing);
  QFETCH(QString, focus);
  QFETCH(QString, selected);
  QFETCH(QStringList, pressCalls);
  QFETCH(QStringList, releaseCalls);

  MotionPanel m;
  QVERIFY(m.start(style));
  for (const QString& entry : texts) {
    const int at = entry.indexOf('=');
    m.box(entry.left(at))->setText(entry.mid(at + 1));
  }
  QueueRefreshes(m.panel.driver, 1);

  m.press(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls(), pressCalls);
  QCOMPARE(m.panel.messages, style == Continuous ? QStringList{message} : QStringList{});
  QVERIFY(!m.timer().isEnabled());
  QVERIFY(!m.timer().isTicking());

  m.panel.driver.clearCalls();
  m.release(0, Qt::LeftButton);
  QCOMPARE(m.panel.calls(), releaseCalls);
  QCOMPARE(m.panel.messages, QStringList{message});
  QVERIFY(!m.panel.bMoving());
  QVERIFY(!m.timer().isTicking());
  QCOMPARE(m.timer().interval(), 0);
  QCOMPARE(m.panel.control("btnClose")->isEnabled(), true);
  // Nothing locked; txtStep and cmbOrg as the style left them.
  QStringList expectEnabled = kLockedControls;
  expectEnabled.removeOne(style == Origin ? "txtStep" : "cmbOrg");
  if (style == Continuous) expectEnabled.removeOne("txtStep");
  QCOMPARE(m.enabledOf(kLockedControls), expectEnabled);

  QCOMPARE(QApplication::focusWidget(), m.control(focus));
  // The failing box: its whole text selected, the text left as typed.
  QCOMPARE(m.box(failing)->text(), selected);
  QCOMPARE(m.box(failing)->selectedText(), selected);
  if (!selected.isEmpty()) QCOMPARE(m.box(failing)->selectionStart(), 0);
}

// ---- the keyboard

void MotionTest::keyboardDoesNothing_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("index");
  QTest::addColumn<Qt::Key>("key");
  const std::pair<const char*, Qt::Key> keys[] = {{"Space", Qt::Key_Space},
                                                  {"Enter", Qt::Key_Enter},
                                                  {"Return", Qt::Key_Return},
                                                  {"Select", Qt::Key_Select}};
  const char* styles[] = {"continuous", "step", "origin"};
  for (int style = 0; style < 3; ++style) {
    for (const auto& key : keys) {
      QTest::addRow("%s, %s", styles[style], key.first) << style << style % 2 << key.second;
    }
  }
}

void MotionTest::keyboardDoesNothing() {
  QFETCH(int, style);
  QFETCH(int, index);
  QFETCH(Qt::Key, key);

  MotionPanel m;
  QVERIFY(m.start(style));
  auto& button = static_cast<QPushButton&>(m.moveButton(index));
  button.setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), &button);
  QSignalSpy pressed(&button, &QPushButton::pressed);
  QSignalSpy clicked(&button, &QPushButton::clicked);
  m.panel.bStopRequest() = true;
  m.panel.driver.setSrqLine(true);
  m.panel.driver.queuePoll(0x40);

  // Through the window system, to the widget with the focus.
  QTest::keyPress(m.window().windowHandle(), key);
  QVERIFY(!button.isDown());
  QTest::keyRelease(m.window().windowHandle(), key);
  QTest::keyClick(&button, key);

  QVERIFY(m.panel.calls().isEmpty());
  QCOMPARE(pressed.count(), 0);
  QCOMPARE(clicked.count(), 0);
  QVERIFY(m.panel.bStopRequest());
  QVERIFY(!m.panel.bMoving());
  QVERIFY(!m.timer().isEnabled());
  QVERIFY(m.panel.messages.isEmpty());
  QVERIFY(button.isEnabled());
}

void MotionTest::shortcutDoesNothing() {
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  auto& button = static_cast<QPushButton&>(m.moveButton(0));
  button.setShortcut(QKeySequence(Qt::ALT | Qt::Key_M));
  QSignalSpy pressed(&button, &QPushButton::pressed);
  // A plain button with a shortcut of its own shows that shortcuts reach
  // the window's buttons here.
  auto* other = new QPushButton(&m.window());
  other->setShortcut(QKeySequence(Qt::ALT | Qt::Key_N));
  other->show();
  QSignalSpy otherPressed(other, &QPushButton::pressed);

  QTest::keyClick(m.window().windowHandle(), Qt::Key_N, Qt::AltModifier);
  QCOMPARE(otherPressed.count(), 1);
  QTest::keyClick(m.window().windowHandle(), Qt::Key_M, Qt::AltModifier);

  // A shortcut would push the button down at once and click it a moment
  // later.
  QCOMPARE(pressed.count(), 0);
  QVERIFY(!button.isDown());
  QVERIFY(m.panel.calls().isEmpty());
  QVERIFY(!m.timer().isEnabled());
  delete other;
}

// ---- a continuous move: the 50 ms refresh, the stop on release

void MotionTest::continuousRefreshAndStop() {
  MotionPanel m;
  QVERIFY(m.start(Continuous));
  RefreshTimer& timer = m.timer();

  m.press(1, Qt::RightButton);
  QCOMPARE(m.panel.calls(), (QStringList{kPoll, Write("X1L100R200F1000P9999999DG")}));
  QCOMPARE(timer.interval(), 50);
  QVERIFY(timer.isEnabled());
  QVERIFY(timer.isTicking());

  // The real clock now: a tick comes and runs the refresh; the gate closes
  // again behind it, so that exactly one refresh is seen.
  m.panel.driver.clearCalls();
  QueueRefresh(m.panel.driver, kInMotion, "-300");
  m.panel.driver.onCall = [&m](const std::string& line) {
    if (line == "ibrd(32,256)") m.gate->open = false;
  };
  m.gate->open = true;
  QTRY_VERIFY_WITH_TIMEOUT(!m.gate->open, 20000);
  m.panel.driver.onCall = nullptr;
  QCOMPARE(m.panel.calls(), RefreshCalls(32, "X1"));
  QCOMPARE(m.panel.text("txtStatus"), QString::fromUtf8("動作中"));
  QCOMPARE(m.panel.text("txtPosition"), QStringLiteral("-300"));

  m.panel.driver.clearCalls();
  QueueRefresh(m.panel.driver, kStopped, "-310");
  m.release(1, Qt::RightButton);
  QCOMPARE(m.panel.calls(), QStringList{Write("E")} + RefreshCalls(32, "X1"));
  QVERIFY(!timer.isEnabled());
  QVERIFY(!timer.isTicking());
  QVERIFY(m.panel.bStopRequest());
  QCOMPARE(m.panel.text("txtPosition"), QStringLiteral("-310"));
}

// ---- the release reaches the pressed button wherever the pointer is

void MotionTest::releaseAwayFromTheButton_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<Qt::MouseButton>("mouse");
  QTest::addColumn<QString>("where");
  QTest::addColumn<QStringList>("releaseCalls");
  const QStringList stop = QStringList{Write("E")} + RefreshCalls(32, "X1");
  const QStringList stepMove =
      QStringList{Write("X1L100R200F1000P100UG"), kWait, kPoll} + RefreshCalls(32, "X1");
  QTest::newRow("continuous, left, over Stop")
      << int(Continuous) << Qt::LeftButton << "btnStop" << stop;
  QTest::newRow("continuous, right, outside the window")
      << int(Continuous) << Qt::RightButton << "outside" << stop;
  QTest::newRow("continuous, left, over the other move button")
      << int(Continuous) << Qt::LeftButton << "btnMove_1" << stop;
  QTest::newRow("step, right, over txtStatus")
      << int(Step) << Qt::RightButton << "txtStatus" << stepMove;
  QTest::newRow("step, left, outside the window")
      << int(Step) << Qt::LeftButton << "outside" << stepMove;
}

void MotionTest::releaseAwayFromTheButton() {
  QFETCH(int, style);
  QFETCH(Qt::MouseButton, mouse);
  QFETCH(QString, where);
  QFETCH(QStringList, releaseCalls);

  MotionPanel m;
  QVERIFY(m.start(style));
  m.press(0, mouse);
  QVERIFY(m.panel.calls().startsWith(kPoll));
  m.panel.driver.clearCalls();
  m.panel.driver.setSrqLine(true);
  m.panel.driver.queuePoll(0x40);
  QueueRefreshes(m.panel.driver, 1);

  // Dragged away first, then let go.
  const QPoint at =
      where == "outside" ? QPoint(-40, m.window().height() + 40) : m.centreOf(*m.control(where));
  QTest::mouseMove(m.window().windowHandle(), at);
  m.releaseAt(at, mouse);
  QCOMPARE(m.panel.calls(), releaseCalls);
  QVERIFY(!static_cast<QPushButton&>(m.moveButton(0)).isDown());
}

// ---- the end of a step move or origin return

void MotionTest::waitEnds_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<bool>("device");
  QTest::addColumn<bool>("lineAsserted");  // the request line up from the start
  QTest::addColumn<QList<int>>("polls");   // answers of the wait's polls
  QTest::addColumn<int>("failWait");       // the board test that fails, 0 for none
  // At the nth board test: "n:tick" a tick of Timer1, "n:stop" a click on
  // Stop, "n:srq" the controller requests service (seen by the next test).
  QTest::addColumn<QStringList>("script");
  QTest::addColumn<QStringList>("calls");  // from the first board test on
  QTest::addColumn<bool>("timerEnabled");  // afterwards
  QTest::addColumn<QString>("status");     // afterwards

  const QString origin = QString::fromUtf8("原点検出");
  const QStringList final = RefreshCalls(32, "X1");
  const QStringList stop = QStringList{Write("E")} + RefreshCalls(32, "X1");

  for (int style : {int(Step), int(Origin)}) {
    const char* name = style == Step ? "step" : "origin";
    QTest::addRow("%s, service request at once", name)
        << style << true << true << QList<int>{0x40} << 0 << QStringList{}
        << QStringList{kWait, kPoll} + final << true << origin;
    QTest::addRow("%s, Stop", name)
        << style << true << false << QList<int>{} << 0 << QStringList{"1:stop"}
        << QStringList{kWait} + stop + final << false << origin;
    // A failed board test tells nothing of the motion: the wait goes on
    // until the controller's request.
    QTest::addRow("%s, failed board test, then the request", name)
        << style << true << false << QList<int>{0x40} << 2 << QStringList{"3:srq"}
        << QStringList{kWait, kWait, kWait, kWait, kPoll} + final << true << origin;
    QTest::addRow("%s, failed board test, then Stop", name)
        << style << true << false << QList<int>{} << 1 << QStringList{"2:stop"}
        << QStringList{kWait, kWait} + stop + final << false << origin;
  }
  // The timer's refresh runs inside the wait, between two board tests.
  QTest::newRow("step, a tick, then the request")
      << int(Step) << true << false << QList<int>{0x40} << 0 << QStringList{"1:tick", "3:srq"}
      << QStringList{kWait} + RefreshCalls(32, "X1") + QStringList{kWait, kWait, kWait, kPoll} +
             final
      << true << origin;
  // Another instrument holds the line: the controller's byte decides.
  QTest::newRow("step, line held by another instrument")
      << int(Step) << true << true << QList<int>{0x01, 0x80, 0xC0} << 0 << QStringList{}
      << QStringList{kWait, kPoll, kWait, kPoll, kWait, kPoll} + final << true << origin;
  QTest::newRow("origin, 0x41 ends it")
      << int(Origin) << true << true << QList<int>{0x41} << 0 << QStringList{}
      << QStringList{kWait, kPoll} + final << true << origin;
  // Stop while the line is up: the poll of that pass is made, then the
  // next pass runs Stop and ends with no further driver call.
  QTest::newRow("origin, Stop with the line held")
      << int(Origin) << true << true << QList<int>{0x01} << 0 << QStringList{"1:stop"}
      << QStringList{kWait, kPoll} + stop + final << false << origin;
  QTest::newRow("origin, failed board test at once, then the request")
      << int(Origin) << true << false << QList<int>{0x40} << 1 << QStringList{"1:srq"}
      << QStringList{kWait, kWait, kPoll} + final << true << origin;
  // With no device open the commands go nowhere, and the wait is entered
  // all the same; Stop ends it.
  QTest::newRow("step, no device open, Stop")
      << int(Step) << false << false << QList<int>{} << 0 << QStringList{"2:stop"}
      << QStringList{kWait, kWait} << false << QString::fromUtf8("ＧＰＩＢ送信エラー発生");
}

void MotionTest::waitEnds() {
  QFETCH(int, style);
  QFETCH(bool, device);
  QFETCH(bool, lineAsserted);
  QFETCH(QList<int>, polls);
  QFETCH(int, failWait);
  QFETCH(QStringList, script);
  QFETCH(QStringList, calls);
  QFETCH(bool, timerEnabled);
  QFETCH(QString, status);

  MotionPanel m;
  QVERIFY(m.start(style, device));
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();

  auto& driver = m.panel.driver;
  driver.setSrqLine(lineAsserted);
  for (int poll : polls) driver.queuePoll(static_cast<std::uint8_t>(poll));
  if (failWait > 0) driver.failNth("ibwait", failWait, ERR, ENEB);
  QueueRefreshes(driver, RefreshBlocks(calls));

  // What the window looks like at the first board test.
  struct {
    bool seen = false;
    bool moving = false;
    QStringList enabled;
    bool closeEnabled = true;
    bool timerEnabled = false;
    int interval = -1;
    bool ticking = false;
  } during;
  int waits = 0;
  auto* stopButton = m.panel.control<QPushButton>("btnStop");
  driver.onCall = [&](const std::string& line) {
    if (QString::fromStdString(line) != kWait) return;
    ++waits;
    if (waits == 1) {
      during.seen = true;
      during.moving = m.panel.bMoving();
      during.enabled = m.enabledOf(kLockedControls + kFreeControls);
      during.closeEnabled = m.control("btnClose")->isEnabled();
      during.timerEnabled = m.timer().isEnabled();
      during.interval = m.timer().interval();
      during.ticking = m.timer().isTicking();
    }
    for (const QString& step : script) {
      const QStringList parts = step.split(':');
      if (parts[0].toInt() != waits) continue;
      if (parts[1] == "tick") PostTick(m.timer());
      if (parts[1] == "srq") {
        driver.setSrqLine(true);
      }
      if (parts[1] == "stop") {
        QMetaObject::invokeMethod(
            stopButton, [stopButton] { QTest::mouseClick(stopButton, Qt::LeftButton); },
            Qt::QueuedConnection);
      }
    }
  };

  m.release(0, Qt::LeftButton);
  driver.onCall = nullptr;

  QStringList made = m.panel.calls();
  // The commands of the release come first; the wait starts at its first
  // board test.
  const int firstWait = static_cast<int>(made.indexOf(kWait));
  QVERIFY(firstWait >= 0);
  QCOMPARE(made.mid(firstWait), calls);

  QVERIFY(during.seen);
  QVERIFY(during.moving);
  QCOMPARE(during.enabled, kFreeControls);
  QVERIFY(!during.closeEnabled);
  QVERIFY(during.timerEnabled);
  QCOMPARE(during.interval, 200);
  QVERIFY(during.ticking);

  QVERIFY(!m.panel.bMoving());
  QVERIFY(m.control("btnClose")->isEnabled());
  QCOMPARE(m.enabledOf(kLockedControls + kFreeControls), kLockedControls + kFreeControls);
  QCOMPARE(m.timer().isEnabled(), timerEnabled);
  QCOMPARE(m.timer().interval(), 0);
  QVERIFY(!m.timer().isTicking());
  QCOMPARE(m.panel.text("txtStatus"), status);
  QVERIFY(m.panel.messages.isEmpty());
  QCOMPARE(int(driver.pendingReplyBytes()), 0);
}

void MotionTest::closeBoxDuringTheWait() {
  MotionPanel m;
  QVERIFY(m.start(Step));
  KerrowControl& window = m.window();
  QSignalSpy unloaded(&window, &KerrowControl::unloaded);
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();
  QueueRefreshes(m.panel.driver, 1);
  m.panel.driver.queuePoll(0x40);

  bool visibleAfterClose = false;
  int waits = 0;
  m.panel.driver.onCall = [&](const std::string& line) {
    if (line != "ibwait(0,0)") return;
    ++waits;
    if (waits == 1) {
      QMetaObject::invokeMethod(
          &window,
          [&] {
            window.windowHandle()->close();
            visibleAfterClose = window.isVisible();
          },
          Qt::QueuedConnection);
    }
    if (waits == 2) m.panel.driver.setSrqLine(true);
  };
  m.release(0, Qt::LeftButton);
  m.panel.driver.onCall = nullptr;

  // Refused without a word: nothing sent for it, the wait went on.
  QVERIFY(visibleAfterClose);
  QCOMPARE(m.panel.calls(),
           (QStringList{Write("X1L100R200F1000P100UG"), kWait, kWait, kWait, kPoll} +
            RefreshCalls(32, "X1")));
  QCOMPARE(unloaded.count(), 0);
  QCOMPARE(int(window.hDevice()), 32);

  // Afterwards the close box closes the window.
  m.panel.driver.clearCalls();
  window.windowHandle()->close();
  QVERIFY(!window.isVisible());
  QCOMPARE(m.panel.calls(), QStringList{"ibonl(32,0)"});
  QCOMPARE(unloaded.count(), 1);
}

// ---- the real message box, once

void MotionTest::realMessageBox() {
  MotionPanel m;
  QVERIFY(m.start(Step));
  m.panel.showRealMessages();
  m.box("txtStep")->setText("12abc");
  m.press(0, Qt::LeftButton);
  m.panel.driver.clearCalls();

  QString title;
  QString text;
  int buttons = -1;
  QMessageBox::StandardButtons standard;
  QMessageBox::Icon icon = QMessageBox::Critical;
  bool modal = false;
  bool owned = true;
  bool activeBeforeTheClick = false;
  const auto watch = WhenModal<QMessageBox>([&](QMessageBox& box) {
    title = box.windowTitle();
    text = box.text();
    buttons = static_cast<int>(box.buttons().size());
    standard = box.standardButtons();
    icon = box.icon();
    modal = box.windowModality() == Qt::ApplicationModal;
    owned = box.parentWidget() != nullptr;
    // A person clicks the box once it is up and active. On a window system
    // that reports activation later (Windows) a click at once would reach
    // the box while the toolkit still has the panel active, and move the
    // focus away from the step box by mouse, which drops its selection.
    activeBeforeTheClick =
        QTest::qWaitFor([&box] { return QApplication::activeWindow() == &box; }, 5000);
    QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
  });
  m.release(0, Qt::LeftButton);

  QVERIFY(watch->acted);
  QVERIFY(!watch->timedOut);
  QVERIFY(!watch->leftOpen);
  QVERIFY(activeBeforeTheClick);
  QCOMPARE(title, QString::fromUtf8("Kerrowｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ"));
  QCOMPARE(title, KerrowControl::MessageTitle());
  QCOMPARE(text, QString::fromUtf8("移動量が不正です"));
  QCOMPARE(buttons, 1);
  QCOMPARE(standard, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(icon, QMessageBox::NoIcon);
  QVERIFY(modal);
  QVERIFY(!owned);
  QVERIFY(m.panel.calls().isEmpty());
  // The program goes on: its window is still up.
  QVERIFY(m.window().isVisible());
  QCOMPARE(m.box("txtStep")->selectedText(), QStringLiteral("12abc"));
}

QTEST_MAIN(MotionTest)
#include "motion_test.moc"
