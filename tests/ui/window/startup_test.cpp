// Start-up of the main window: the opens (0, -1) and (0, 7) with their exact
// calls, the first refresh, and the state of every control afterwards; the
// message the program shows at start when no driver library loaded, and the
// one when the driver says why it refused an open; the title, which names
// the simulator.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "link/open_failure.h"
#include "ui/controls/control_layout.h"
#include "ui/controls/refresh_timer.h"
#include "ui/support/panel_fixture.h"
#include "ui/window/open_failure_words.h"

using kerrow::test::RecordingDriver;
using namespace kerrow::ui::testing;

using Setup = std::function<void(RecordingDriver&)>;
Q_DECLARE_METATYPE(Setup)
using kerrow::link::OpenFailure;
Q_DECLARE_METATYPE(OpenFailure)

namespace {

// Builds the call lines expected while the start-up looks for a listener at address 7. Every
// unanswered probe is followed by a pause, an answered one is not: Probes(3, true) gives probe,
// sleep, probe, sleep, probe, while Probes(10, false) gives ten pairs, 20 lines.
QStringList Probes(int tries, bool lastAnswers) {
  QStringList lines;
  for (int i = 0; i < tries; ++i) {
    lines << QStringLiteral("ibln(0,7,0)");
    if (!(lastAnswers && i == tries - 1)) lines << QStringLiteral("Sleep(20)");
  }
  return lines;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void busAndDisplay_data();
  void busAndDisplay();
  void controlsAfterStartup_data();
  void controlsAfterStartup();
  void startupMessageOnceShown();
  void startupMessageNotWhenEndingOrHidden_data();
  void startupMessageNotWhenEndingOrHidden();
  void refusedOpenSaysWhyOnce_data();
  void refusedOpenSaysWhyOnce();
  void titleNamesTheSimulator_data();
  void titleNamesTheSimulator();
};

void StartupTest::busAndDisplay_data() {
  QTest::addColumn<Setup>("setup");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("position");
  QTest::addColumn<int>("hDevice");

  const QStringList refused = OpenCalls(0, -1);
  const QStringList select = QStringList{"ibwrt(32,\"X1\\r\\n\")"} + RefreshCalls(32, "X1");

  QTest::newRow("controller at board 0, address 7")
      << Setup([](RecordingDriver& d) { ControllerAt7(d, kCwLimit, "-1500"); })
      << refused + OpenCalls(0, 7) + Probes(1, true) + select
      << QString::fromUtf8("ＣＷリミット検出") << QStringLiteral("-1500") << 32;

  // Bits 1 and 3 (the CCW limit): the low byte is a line feed, at which the
  // device's read ends; the rest of the reply is read on, not left for the
  // position's read.
  QTest::newRow("status word with a line feed in it")
      << Setup([](RecordingDriver& d) {
           ControllerAt7(d, std::string("\x0A\x80\x00\x00", 4), "-800");
         })
      << refused + OpenCalls(0, 7) + Probes(1, true) + QStringList{"ibwrt(32,\"X1\\r\\n\")"} +
             QStringList{"ibwrt(32,\"%X1\\r\\n\")", "ibrd(32,4)", "ibrd(32,3)",
                         "ibwrt(32,\"?X1\\r\\n\")", "ibrd(32,256)"}
      << QString::fromUtf8("ＣＣＷリミット検出") << QStringLiteral("-800") << 32;

  QTest::newRow("controller answers the third probe") << Setup([](RecordingDriver& d) {
    d.addListener(0, 7, 2);
    QueueRefresh(d, kStopped, "250");
  }) << refused + OpenCalls(0, 7) + Probes(3, true) + select
                                                      << QString::fromUtf8("停止")
                                                      << QStringLiteral("250") << 32;

  QTest::newRow("nothing at address 7")
      << Setup([](RecordingDriver&) {})
      << refused + OpenCalls(0, 7) + Probes(10, false) + QStringList{"ibonl(32,0)"}
      << QString::fromUtf8("デバイスが見つかりません") << QString() << 0;

  QTest::newRow("no board 0") << Setup([](RecordingDriver& d) { d.removeBoard(0); })
                              << refused + OpenCalls(0, 7) << QString::fromUtf8("GPIB接続エラー")
                              << QString() << 0;
}

void StartupTest::busAndDisplay() {
  QFETCH(Setup, setup);
  QFETCH(QStringList, calls);
  QFETCH(QString, status);
  QFETCH(QString, position);
  QFETCH(int, hDevice);

  Panel panel;
  // The driver must be prepared before start(), which makes the opens and the first refresh;
  // anything queued later would miss them.
  setup(panel.driver);
  panel.start();

  // The whole list is compared, so an extra, missing or reordered call fails the row.
  QCOMPARE(panel.calls(), calls);
  QCOMPARE(panel.text("txtStatus"), status);
  QCOMPARE(panel.text("txtPosition"), position);
  QCOMPARE(int(panel.window->hDevice()), hDevice);
  // The driver's own count is checked beside the window's handle: a handle left open by either
  // open would show here even with hDevice at 0.
  QCOMPARE(int(panel.driver.openHandleCount()), hDevice == 0 ? 0 : 1);
}

// The rows cover the three outcomes of start-up, and one set of expectations serves them all: the
// controls must not depend on whether a device was found.
void StartupTest::controlsAfterStartup_data() {
  QTest::addColumn<Setup>("setup");
  QTest::newRow("controller at 7")
      << Setup([](RecordingDriver& d) { ControllerAt7(d, kStopped, "0"); });
  QTest::newRow("nothing at 7") << Setup([](RecordingDriver&) {});
  QTest::newRow("no board") << Setup([](RecordingDriver& d) { d.removeBoard(0); });
}

void StartupTest::controlsAfterStartup() {
  QFETCH(Setup, setup);
  Panel panel;
  setup(panel.driver);
  kerrow::ui::KerrowControl& window = panel.start();

  const auto list = [&](const char* name) { return panel.control<QComboBox>(name); };
  QCOMPARE(list("cmbAxis")->currentText(), QStringLiteral("Axis1(X)"));
  QCOMPARE(list("cmbAxis")->currentIndex(), 0);
  QCOMPARE(list("cmbBoardNumber")->currentText(), QStringLiteral("0"));
  QCOMPARE(list("cmbAddress")->currentText(), QStringLiteral("7"));
  QCOMPARE(list("cmbOrg")->currentText(), QStringLiteral("ORG 1"));

  QCOMPARE(panel.text("txtLSpeed"), QStringLiteral("100"));
  QCOMPARE(panel.text("txtRate"), QStringLiteral("200"));
  QCOMPARE(panel.text("txtSpeed"), QStringLiteral("1000"));
  QCOMPARE(panel.text("txtStep"), QStringLiteral("100"));

  QVERIFY(panel.control<QRadioButton>("optMoveStyle_0")->isChecked());
  QVERIFY(!panel.control<QRadioButton>("optMoveStyle_1")->isChecked());
  QVERIFY(!panel.control<QRadioButton>("optMoveStyle_2")->isChecked());
  QCOMPARE(panel.control<QPushButton>("btnMove_0")->text(), QString::fromUtf8("移動（＋）＞"));
  QCOMPARE(panel.control<QPushButton>("btnMove_1")->text(), QString::fromUtf8("＜（－）移動"));

  // Only the step box and the origin list are off, in the button face.
  for (const QString& name : AllControlNames()) {
    const QWidget* control = window.findChild<QWidget*>(name);
    QVERIFY2(control != nullptr, qPrintable(name));
    // Exactly these two names may be disabled; any other disabled control fails, and so does
    // either of these if enabled.
    const bool off = name == "txtStep" || name == "cmbOrg";
    QVERIFY2(control->isEnabled() == !off, qPrintable(name));
  }
  // A palette holds separate colours for the Disabled and Active groups. Two of these controls are
  // disabled and two enabled, so both groups are checked for each.
  for (const char* name : {"txtStep", "cmbOrg", "txtPosition", "txtStatus"}) {
    QCOMPARE(panel.control(name)->palette().color(QPalette::Disabled, QPalette::Base),
             ButtonFace());
    QCOMPARE(panel.control(name)->palette().color(QPalette::Active, QPalette::Base), ButtonFace());
  }
  for (const char* name :
       {"txtLSpeed", "txtRate", "txtSpeed", "cmbBoardNumber", "cmbAddress", "cmbAxis"}) {
    QCOMPARE(panel.control(name)->palette().color(QPalette::Active, QPalette::Base),
             WindowBackground());
  }
  // A pick-only list is painted from its Button colour: the lists of the
  // first frame must be painted in the window background too, as cmbOrg is
  // in the origin-return style.
  for (const char* name : {"cmbBoardNumber", "cmbAddress", "cmbAxis"}) {
    QCOMPARE(panel.control(name)->palette().color(QPalette::Active, QPalette::Button),
             WindowBackground());
  }
  QCOMPARE(panel.control("cmbOrg")->palette().color(QPalette::Active, QPalette::Button),
           ButtonFace());

  const auto* timer = window.findChild<kerrow::ui::RefreshTimer*>("Timer1");
  QVERIFY(timer != nullptr);
  // Ticking takes both the enabled flag and a non-zero interval; at start-up neither is set.
  QVERIFY(!timer->isEnabled());
  QCOMPARE(timer->interval(), 0);
  QVERIFY(!timer->isTicking());

  QVERIFY(!panel.bMoving());
  QVERIFY(!panel.bStopRequest());
  QVERIFY(!window.StopRequested());
  QCOMPARE(int(kerrow::ui::KerrowControlTestAccess::SelectedBoard(window)), 0);
  // The axis name sent to the controller differs from the list text: "Axis1(X)" is shown, "X1" is
  // sent.
  QCOMPARE(kerrow::ui::KerrowControlTestAccess::AxisName(window), std::string("X1"));
}

// The advice when no driver library loaded: one message, through the
// window's own message path, once the event loop runs with the window on
// screen; the start-up's calls stay as they were, none after them.
void StartupTest::startupMessageOnceShown() {
  Panel panel;
  panel.driver.removeBoard(0);
  kerrow::ui::KerrowControl& window = panel.start();
  const QStringList startup = OpenCalls(0, -1) + OpenCalls(0, 7);
  QCOMPARE(panel.calls(), startup);

  bool visibleThen = false;
  QString statusThen;
  // Visibility and status are sampled inside the callback, at the moment the message appears.
  // Checked afterwards, they would not show that the window was already on screen.
  window.setMessageShower([&](const QString& text) {
    panel.messages << text;
    visibleThen = window.isVisible();
    statusThen = panel.text("txtStatus");
  });
  window.show();
  const QString advice = QString::fromUtf8("GPIB ドライバが見つかりません\n\nadvice");
  window.ShowMessageOnceShown(advice);
  // Not from inside the call: from the event loop.
  QVERIFY(panel.messages.isEmpty());

  // Runs the event loop until the message arrives, for at most ten seconds, and goes on as soon as
  // the lists match.
  QTRY_COMPARE_WITH_TIMEOUT(panel.messages, QStringList{advice}, 10000);
  QVERIFY(visibleThen);
  QCOMPARE(statusThen, QString::fromUtf8("GPIB接続エラー"));
  // Once: more events bring no second message.
  QTest::qWait(50);
  QCOMPARE(panel.messages, QStringList{advice});
  QCOMPARE(panel.calls(), startup);
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8("GPIB接続エラー"));
}

using WindowAction = std::function<void(kerrow::ui::KerrowControl&)>;
Q_DECLARE_METATYPE(WindowAction)

void StartupTest::startupMessageNotWhenEndingOrHidden_data() {
  // The action runs after the message has been requested but before the event loop gets a turn.
  QTest::addColumn<WindowAction>("before");
  QTest::newRow("program ending") << WindowAction(
      [](kerrow::ui::KerrowControl& w) { w.EndProgram(0); });
  QTest::newRow("window hidden") << WindowAction([](kerrow::ui::KerrowControl& w) { w.hide(); });
}

// A program asked to end before its loop ran does not hold itself up with
// a box nobody asked for.
void StartupTest::startupMessageNotWhenEndingOrHidden() {
  QFETCH(WindowAction, before);
  Panel panel;
  panel.driver.removeBoard(0);
  kerrow::ui::KerrowControl& window = panel.start();
  window.show();
  window.ShowMessageOnceShown(QStringLiteral("advice"));
  before(window);
  // The loop has to run here, or a message still waiting in it would go unnoticed and the empty
  // list would prove nothing.
  QTest::qWait(50);
  QCOMPARE(panel.messages, QStringList());
}

void StartupTest::refusedOpenSaysWhyOnce_data() {
  QTest::addColumn<OpenFailure>("reason");
  // The open that fails: the start-up's at board 0, or a selection's at
  // board 1 after a start on the controller.
  QTest::addColumn<bool>("atStart");
  QTest::addColumn<QString>("words");

  const auto rows = [](const char* name, OpenFailure reason, const char* start,
                       const char* selection) {
    QTest::addRow("%s, at start", name) << reason << true << QString::fromUtf8(start);
    QTest::addRow("%s, at a selection", name) << reason << false << QString::fromUtf8(selection);
  };
  rows("no device file", OpenFailure::kNoDeviceFile, "/dev/gpib0 がありません",
       "/dev/gpib1 がありません");
  rows("device file denied", OpenFailure::kDeviceFileDenied, "sudo usermod -aG gpib $USER",
       "sudo usermod -aG gpib $USER");
  rows("no configuration", OpenFailure::kNoConfiguration, "/etc/gpib.conf", "--minor 1");
  rows("board not configured", OpenFailure::kBoardNotConfigured, "sudo gpib_config --minor 0",
       "sudo gpib_config --minor 1");
  rows("no NI interface", OpenFailure::kNoInterface, "NI MAX", "GPIB1");
  rows("unexplained", OpenFailure::kUnexplained, "", "");
}

// A refused open the driver can explain: one message, once the window is
// on screen, with the cause and the remedy; the English line's signal just
// before it; the status box as for every refused open; no driver call of
// its own. A second refusal says nothing more.
void StartupTest::refusedOpenSaysWhyOnce() {
  QFETCH(OpenFailure, reason);
  QFETCH(bool, atStart);
  QFETCH(QString, words);

  Panel panel;
  panel.driver.openFailure = reason;
  if (atStart) {
    panel.driver.removeBoard(0);
  } else {
    ControllerAt7(panel.driver, kStopped, "0");
  }
  kerrow::ui::KerrowControl& window = panel.start();
  QSignalSpy explained(&window, &kerrow::ui::KerrowControl::refusalExplained);
  QString statusThen;
  QStringList callsThen;
  window.setMessageShower([&](const QString& text) {
    panel.messages << text;
    statusThen = panel.text("txtStatus");
    callsThen = panel.calls();
  });
  window.show();
  const int board = atStart ? 0 : 1;
  if (!atStart) {
    QTest::qWait(20);
    QCOMPARE(panel.messages, QStringList());
    panel.control<QComboBox>("cmbBoardNumber")->setCurrentIndex(board);
  }
  const QStringList calls = panel.calls();
  QCOMPARE(calls.mid(calls.size() - OpenCalls(board, 7).size()), OpenCalls(board, 7));

  const QString connectError = QString::fromUtf8("GPIB接続エラー");
  if (reason == OpenFailure::kUnexplained) {
    QTest::qWait(50);
    QCOMPARE(panel.messages, QStringList());
    QCOMPARE(explained.count(), 0);
    QCOMPARE(panel.text("txtStatus"), connectError);
    return;
  }
  const QString message = QString::fromStdString(kerrow::ui::OpenFailureWords(reason, board));
  QTRY_COMPARE_WITH_TIMEOUT(panel.messages, QStringList{message}, 10000);
  QVERIFY2(message.contains(words), qPrintable(message));
  QCOMPARE(explained.count(), 1);
  QCOMPARE(explained[0][0].value<OpenFailure>(), reason);
  QCOMPARE(explained[0][1].toInt(), board);
  QCOMPARE(statusThen, connectError);
  QCOMPARE(callsThen, calls);

  // Another refusal, of another board: the status box again, no message.
  panel.control<QComboBox>("cmbBoardNumber")->setCurrentIndex(2);
  QTest::qWait(50);
  QCOMPARE(panel.messages, QStringList{message});
  QCOMPARE(explained.count(), 1);
  QCOMPARE(panel.text("txtStatus"), connectError);
}

void StartupTest::titleNamesTheSimulator_data() {
  QTest::addColumn<bool>("simulator");
  QTest::addColumn<QString>("title");
  const QString plain = QString::fromUtf8(kerrow::ui::kWindowTitle);
  QTest::newRow("a real driver") << false << plain;
  QTest::newRow("the simulator") << true << plain + QString::fromUtf8("（シミュレータ）");
}

// The title bar, and what a screen reader reads, say which controller this
// is; the message boxes keep the program's title.
void StartupTest::titleNamesTheSimulator() {
  QFETCH(bool, simulator);
  QFETCH(QString, title);
  Panel panel;
  panel.driver.simulator = simulator;
  ControllerAt7(panel.driver, kStopped, "0");
  kerrow::ui::KerrowControl& window = panel.start();
  QCOMPARE(window.windowTitle(), title);
  QCOMPARE(window.accessibleName(), title);
  QCOMPARE(kerrow::ui::KerrowControl::MessageTitle(), QString::fromUtf8(kerrow::ui::kWindowTitle));
}

// Supplies a main() that creates the QApplication the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
