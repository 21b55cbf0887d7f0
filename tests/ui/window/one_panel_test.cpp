// One panel per controller, on the real widgets and the operating system's
// real lock: a panel that finds its controller held by another panel shows
// so and sends it nothing, even when the other's lock file was removed;
// once the other lets go, choosing the address again opens it.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "link/controller_lock.h"
#include "ui/support/panel_fixture.h"

using kerrow::link::ControllerKey;
using kerrow::link::MakeSystemControllerLock;
using kerrow::ui::KerrowControl;
using namespace kerrow::ui::testing;

namespace {

const char* const kInUse = "他のパネルで使用中";

// A bus of this test run's own, so that parallel runs never meet.
std::string TestBus() {
  return "sim:one-panel-test-" + std::to_string(QCoreApplication::applicationPid());
}

}  // namespace

class OnePanelTest : public QObject {
  Q_OBJECT

 private slots:
  void heldControllerIsLeftAlone();
  void letGoTheAddressChosenAgainOpens();
  void theAddressPickedAgainOpens();
  void twoPanelsOnOneBus();
  void anotherProcessKeepsItWhenItsFileIsRemoved();
};

void OnePanelTest::heldControllerIsLeftAlone() {
  Panel panel;
  panel.driver.busName = TestBus();
  panel.driver.addListener(0, 7);
  auto otherPanel = MakeSystemControllerLock();
  QVERIFY(otherPanel->Take(ControllerKey{TestBus(), 0, 7}));

  panel.start();

  // The open of address -1 at start-up goes to the driver as ever; that of
  // address 7 asks nothing of it.
  QCOMPARE(panel.calls(), OpenCalls(0, -1));
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8(kInUse));
  QCOMPARE(panel.text("txtPosition"), QString());
  QCOMPARE(int(panel.window->hDevice()), 0);

  // Whatever the operator does, nothing reaches the bus.
  panel.driver.clearCalls();
  panel.control<QComboBox>("cmbAxis")->setCurrentIndex(2);
  auto* jogPlus = panel.control<QPushButton>("btnMove_0");
  QTest::mousePress(jogPlus, Qt::LeftButton);
  QTest::mouseRelease(jogPlus, Qt::LeftButton);
  panel.control<QPushButton>("btnStop")->click();
  panel.control<QPushButton>("btnSetPosition")->click();
  QCOMPARE(panel.calls(), QStringList());
  QVERIFY(panel.messages.isEmpty());
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8("ＧＰＩＢ送信エラー発生"));
}

void OnePanelTest::letGoTheAddressChosenAgainOpens() {
  Panel panel;
  panel.driver.busName = TestBus();
  panel.driver.addListener(0, 7);
  auto otherPanel = MakeSystemControllerLock();
  QVERIFY(otherPanel->Take(ControllerKey{TestBus(), 0, 7}));
  panel.start();
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8(kInUse));

  otherPanel->Release();
  panel.driver.clearCalls();
  QueueRefresh(panel.driver, kStopped, "12");
  auto* address = panel.control<QComboBox>("cmbAddress");
  address->setCurrentIndex(6);
  panel.driver.clearCalls();
  address->setCurrentIndex(7);

  const QStringList opened = OpenCalls(0, 7) +
                             QStringList{"ibln(0,7,0)", "ibwrt(33,\"X1\\r\\n\")"} +
                             RefreshCalls(33, "X1");
  QCOMPARE(panel.calls(), opened);
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8("停止"));
  QCOMPARE(panel.text("txtPosition"), QStringLiteral("12"));
  // Now this panel keeps the other off.
  QVERIFY(!MakeSystemControllerLock()->Take(ControllerKey{TestBus(), 0, 7}));
}

// The operator opens the address list and picks the 7 it shows: no change
// of selection, but a choice made again, which tries the open again while
// no controller is open, and does nothing once one is.
void OnePanelTest::theAddressPickedAgainOpens() {
  Panel panel;
  panel.driver.busName = TestBus();
  panel.driver.addListener(0, 7);
  auto otherPanel = MakeSystemControllerLock();
  QVERIFY(otherPanel->Take(ControllerKey{TestBus(), 0, 7}));
  KerrowControl& window = panel.start();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* address = panel.control<QComboBox>("cmbAddress");
  const auto pickAgain = [address] {
    address->showPopup();
    QTest::keyClick(address->view(), Qt::Key_Return);
  };

  panel.driver.clearCalls();
  pickAgain();
  QCOMPARE(panel.calls(), QStringList());
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8(kInUse));

  otherPanel->Release();
  QueueRefresh(panel.driver, kStopped, "5");
  pickAgain();
  const QStringList opened = OpenCalls(0, 7) +
                             QStringList{"ibln(0,7,0)", "ibwrt(32,\"X1\\r\\n\")"} +
                             RefreshCalls(32, "X1");
  QCOMPARE(panel.calls(), opened);
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8("停止"));

  panel.driver.clearCalls();
  pickAgain();
  QCOMPARE(panel.calls(), QStringList());
  QCOMPARE(int(panel.window->hDevice()), 32);
}

// Two panels of this process on one bus, as two programs on one board.
void OnePanelTest::twoPanelsOnOneBus() {
  kerrow::test::RecordingDriver bus;
  bus.busName = TestBus();
  ControllerAt7(bus, kStopped, "7");
  kerrow::test::FakeSleeper sleeper;
  auto first = std::make_unique<kerrow::ui::KerrowControl>(bus, sleeper);
  QCOMPARE(int(first->hDevice()), 32);
  bus.clearCalls();

  kerrow::ui::KerrowControl second(bus, sleeper);
  QCOMPARE(bus.calls(), std::vector<std::string>({"ibconfig(0,7,0)", "ibdev(0,-1,0,11,1,0x140A)"}));
  QCOMPARE(int(second.hDevice()), 0);
  QCOMPARE(second.findChild<QLineEdit*>("txtStatus")->text(), QString::fromUtf8(kInUse));

  // The first closes: it takes its device offline and lets go.
  first->findChild<QPushButton*>("btnClose")->click();
  first.reset();
  bus.clearCalls();
  QueueRefresh(bus, kStopped, "7");
  second.findChild<QComboBox*>("cmbBoardNumber")->setCurrentIndex(1);
  second.findChild<QComboBox*>("cmbBoardNumber")->setCurrentIndex(0);
  QVERIFY(second.hDevice() != 0);
  QCOMPARE(second.findChild<QLineEdit*>("txtStatus")->text(), QString::fromUtf8("停止"));
}

// Panel A, another process, has board 0 / address 7 open; its lock file is
// removed (a clean-up of /run/lock, or the user who made it, which the
// sticky folder allows). Panel B must still leave that controller alone.
void OnePanelTest::anotherProcessKeepsItWhenItsFileIsRemoved() {
#ifndef KERROW_LOCK_HOLDER
  QSKIP("no lock holder program on this system");
#else
  const ControllerKey key{TestBus(), 0, 7};
  QProcess otherPanel;
  otherPanel.start(QStringLiteral(KERROW_LOCK_HOLDER),
                   {"controller", QString::fromStdString(key.bus), "0", "7"});
  QVERIFY(otherPanel.waitForReadyRead(10000));
  QCOMPARE(otherPanel.readAll(), QByteArray("held\n"));
  const QString name = QString::fromStdString(kerrow::link::ControllerLockName(key));
  int removed = 0;
  for (const QString folder : {"/run/lock/", "/tmp/"}) {
    if (QFile::remove(folder + name + ".lock")) ++removed;
  }
  QCOMPARE(removed, 1);

  Panel panel;
  panel.driver.busName = key.bus;
  panel.driver.addListener(0, 7);
  panel.start();
  QCOMPARE(panel.calls(), OpenCalls(0, -1));
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8(kInUse));
  QCOMPARE(int(panel.window->hDevice()), 0);

  // Killed, the other panel lets go at once; the address chosen again opens.
  otherPanel.kill();
  QVERIFY(otherPanel.waitForFinished(10000));
  QueueRefresh(panel.driver, kStopped, "3");
  auto* address = panel.control<QComboBox>("cmbAddress");
  address->setCurrentIndex(6);
  panel.driver.clearCalls();
  address->setCurrentIndex(7);
  const QStringList opened = OpenCalls(0, 7) +
                             QStringList{"ibln(0,7,0)", "ibwrt(33,\"X1\\r\\n\")"} +
                             RefreshCalls(33, "X1");
  QCOMPARE(panel.calls(), opened);
  QCOMPARE(panel.text("txtStatus"), QString::fromUtf8("停止"));
#endif
}

QTEST_MAIN(OnePanelTest)
#include "one_panel_test.moc"
