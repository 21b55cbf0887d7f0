// Windows wholly on the screen: the placement rule on a table of screens,
// scale factors, task bars and frames, and the two windows shown on the
// screen the test runs with (CTest runs this test on a default screen, on a
// 1366x768 laptop screen at 125 %, and on two screens side by side).

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <cmath>

#include "ui/desktop/screen_fit.h"
#include "ui/preset/set_position_dialog.h"
#include "ui/support/panel_fixture.h"

using kerrow::ui::dlgSetPosition;
using Dialog = kerrow::ui::dlgSetPositionTestAccess;
using kerrow::ui::FitOnScreen;
using kerrow::ui::KerrowControl;
using namespace kerrow::ui::testing;

namespace {

// A screen's available area as the toolkit gives it at a scale factor:
// physical pixels divided by the factor, to the nearest pixel.
QRect Logical(QRect physical, double scale) {
  const auto scaled = [scale](int v) { return static_cast<int>(std::lround(v / scale)); };
  return QRect(scaled(physical.x()), scaled(physical.y()), scaled(physical.width()),
               scaled(physical.height()));
}

// The places the two windows ask for, in device-independent pixels.
const QPoint kPanelPlace(316, 303);
const QSize kPanelSize(450, 343);
const QPoint kDialogPlace(522, 616);
const QSize kDialogSize(194, 81);
// A window manager's frame: a title bar and thin borders.
const QMargins kFrame(1, 21, 1, 1);

// Whether the shown window lies as FitOnScreen puts it, wholly within the
// available area of the screen its place falls on (the primary screen for a
// place on none).
void CheckShown(QWidget& window, QPoint wanted, bool expectMoved) {
  QScreen* screen = QGuiApplication::screenAt(wanted);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect available = screen->availableGeometry();
  const QMargins frame = window.windowHandle()->frameMargins();
  QVERIFY2(available.contains(window.frameGeometry()),
           qPrintable(QStringLiteral("window %1,%2 %3x%4 outside %5,%6 %7x%8")
                          .arg(window.frameGeometry().x())
                          .arg(window.frameGeometry().y())
                          .arg(window.frameGeometry().width())
                          .arg(window.frameGeometry().height())
                          .arg(available.x())
                          .arg(available.y())
                          .arg(available.width())
                          .arg(available.height())));
  QCOMPARE(window.geometry().topLeft(), FitOnScreen(wanted, window.size(), frame, available));
  QCOMPARE(window.geometry().topLeft() != wanted, expectMoved);
}

bool ExpectMoved() { return qEnvironmentVariableIsSet("KERROW_EXPECT_MOVED"); }

}  // namespace

class ScreenFitTest : public QObject {
  Q_OBJECT

 private slots:
  void fitOnScreen_data();
  void fitOnScreen();
  void panelShownWhole();
  void dialogShownWhole();
};

void ScreenFitTest::fitOnScreen_data() {
  QTest::addColumn<QRect>("physical");  // the screen's available area
  QTest::addColumn<double>("scale");
  QTest::addColumn<QPoint>("wanted");
  QTest::addColumn<QSize>("client");
  QTest::addColumn<QMargins>("frame");
  QTest::addColumn<QPoint>("expected");

  const QRect laptop(0, 0, 1366, 768);
  QTest::newRow("1024x768 at 100 %: the place")
      << QRect(0, 0, 1024, 768) << 1.0 << kPanelPlace << kPanelSize << kFrame << kPanelPlace;
  QTest::newRow("laptop at 100 %: the place")
      << laptop << 1.0 << kPanelPlace << kPanelSize << kFrame << kPanelPlace;
  // 1093x614: the lower edge would be at 647; it comes up to 614.
  QTest::newRow("laptop at 125 %: up just enough")
      << laptop << 1.25 << kPanelPlace << kPanelSize << kFrame << QPoint(316, 270);
  QTest::newRow("laptop at 125 %, 40 px task bar below")
      << QRect(0, 0, 1366, 728) << 1.25 << kPanelPlace << kPanelSize << kFrame << QPoint(316, 238);
  QTest::newRow("laptop at 125 %, 32 px panel above")
      << QRect(0, 32, 1366, 736) << 1.25 << kPanelPlace << kPanelSize << kFrame << QPoint(316, 271);
  QTest::newRow("laptop at 150 %: up")
      << laptop << 1.5 << kPanelPlace << kPanelSize << kFrame << QPoint(316, 168);
  QTest::newRow("1920x1080 at 150 %: the place")
      << QRect(0, 0, 1920, 1080) << 1.5 << kPanelPlace << kPanelSize << kFrame << kPanelPlace;
  QTest::newRow("1920x1080 at 200 %: up")
      << QRect(0, 0, 1920, 1080) << 2.0 << kPanelPlace << kPanelSize << kFrame << QPoint(316, 196);
  // 640x360: too small both ways; the title bar stays on the screen.
  QTest::newRow("1280x720 at 200 %: left and up, title bar kept")
      << QRect(0, 0, 1280, 720) << 2.0 << kPanelPlace << kPanelSize << kFrame << QPoint(189, 21);
  QTest::newRow("no frame known yet")
      << laptop << 1.25 << kPanelPlace << kPanelSize << QMargins() << QPoint(316, 271);
  // A screen that does not start at the corner of the desktop.
  QTest::newRow("screen at 1366,0, place on it")
      << QRect(1366, 0, 1024, 600) << 1.0 << QPoint(1366 + 316, 303) << kPanelSize << kFrame
      << QPoint(1366 + 316, 256);
  QTest::newRow("dialog, 1024x768 at 100 %: the place")
      << QRect(0, 0, 1024, 768) << 1.0 << kDialogPlace << kDialogSize << kFrame << kDialogPlace;
  QTest::newRow("dialog, laptop at 125 %: up")
      << laptop << 1.25 << kDialogPlace << kDialogSize << kFrame << QPoint(522, 532);
  QTest::newRow("dialog, 1280x720 at 200 %: left and up")
      << QRect(0, 0, 1280, 720) << 2.0 << kDialogPlace << kDialogSize << kFrame << QPoint(445, 278);
}

void ScreenFitTest::fitOnScreen() {
  QFETCH(QRect, physical);
  QFETCH(double, scale);
  QFETCH(QPoint, wanted);
  QFETCH(QSize, client);
  QFETCH(QMargins, frame);
  QFETCH(QPoint, expected);
  const QRect available = Logical(physical, scale);
  const QPoint place = FitOnScreen(wanted, client, frame, available);
  QCOMPARE(place, expected);
  // Wholly within the area where it can be, and never further from the
  // place than that needs.
  const QRect outer = QRect(place, client).marginsAdded(frame);
  if (outer.width() <= available.width() && outer.height() <= available.height()) {
    QVERIFY(available.contains(outer));
  }
}

void ScreenFitTest::panelShownWhole() {
  Panel panel;
  ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  CheckShown(window, kPanelPlace, ExpectMoved());
}

void ScreenFitTest::dialogShownWhole() {
  Panel panel;
  ControllerAt7(panel.driver, kStopped, "0");
  KerrowControl& window = panel.start();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto watch = WhenModal<dlgSetPosition>([](dlgSetPosition& dialog) {
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CheckShown(dialog, kDialogPlace, ExpectMoved());
    QTest::mouseClick(Dialog::CancelButton(dialog), Qt::LeftButton);
  });
  QTest::mouseClick(panel.control<QPushButton>("btnSetPosition"), Qt::LeftButton);
  QVERIFY(watch->acted);
}

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
