// Start-up of the main window: the opens (0, -1) and (0, 7) with their exact
// calls, the first refresh, and the state of every control afterwards; the
// message the program shows at start when no driver library loaded.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>

#include "ui/controls/refresh_timer.h"
#include "ui/support/panel_fixture.h"

using kerrow::test::RecordingDriver;
using namespace kerrow::ui::testing;

using Setup = std::function<void(RecordingDriver&)>;
Q_DECLARE_METATYPE(Setup)

namespace {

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
  setup(panel.driver);
  panel.start();

  QCOMPARE(panel.calls(), calls);
  QCOMPARE(panel.text("txtStatus"), status);
  QCOMPARE(panel.text("txtPosition"), position);
  QCOMPARE(int(panel.window->hDevice()), hDevice);
  QCOMPARE(int(panel.driver.openHandleCount()), hDevice == 0 ? 0 : 1);
}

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
    const bool off = name == "txtStep" || name == "cmbOrg";
    QVERIFY2(control->isEnabled() == !off, qPrintable(name));
  }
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
  QVERIFY(!timer->isEnabled());
  QCOMPARE(timer->interval(), 0);
  QVERIFY(!timer->isTicking());

  QVERIFY(!panel.bMoving());
  QVERIFY(!panel.bStopRequest());
  QVERIFY(!window.StopRequested());
  QCOMPARE(int(kerrow::ui::KerrowControlTestAccess::SelectedBoard(window)), 0);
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
  QTest::qWait(50);
  QCOMPARE(panel.messages, QStringList());
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
