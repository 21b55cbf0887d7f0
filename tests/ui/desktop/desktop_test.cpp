// The panel as a desktop citizen, on the real widgets: what a screen reader
// reads (names and the labels it follows; the events it hears are the
// end-to-end suite's, the offscreen platform has no accessibility bridge),
// the keyboard focus during the wait for the end of a motion, and windows
// that come straight back when minimised.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/desktop/wayland_window.h"
#include "ui/preset/set_position_dialog.h"
#include "ui/support/panel_fixture.h"

using kerrow::ui::dlgSetPosition;
using Dialog = kerrow::ui::dlgSetPositionTestAccess;
using kerrow::ui::KerrowControl;
using namespace kerrow::ui::testing;

Q_DECLARE_METATYPE(Qt::Key)

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

QString SpokenName(QObject* object) { return Accessible(object)->text(QAccessible::Name); }

// The objects that label `object` for a screen reader (its labelled-by
// relation).
QList<QObject*> LabelsOf(QObject* object) {
  QList<QObject*> labels;
  for (const auto& relation : Accessible(object)->relations(QAccessible::Label)) {
    labels << relation.first->object();
  }
  return labels;
}

// The window on the double with the controller at board 0, address 7,
// shown and active, in the given move style.
struct ShownPanel {
  Panel panel;

  bool start(int style = 0) {
    ControllerAt7(panel.driver, kStopped, "0");
    KerrowControl& window = panel.start();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowActive(&window)) {
      return false;
    }
    panel.control<QRadioButton>(qPrintable(QStringLiteral("optMoveStyle_%1").arg(style)))
        ->setChecked(true);
    panel.driver.clearCalls();
    return true;
  }
  KerrowControl& window() { return *panel.window; }
  QWidget& moveButton(int index) {
    return *panel.control(qPrintable(QStringLiteral("btnMove_%1").arg(index)));
  }
  // The mouse through the window system, as the operator's. The press
  // serial-polls the controller until it reports nothing: the wait's
  // answers are queued after it.
  QPoint centreOf(QWidget& control) { return control.mapTo(&window(), control.rect().center()); }
  void press(QWidget& control) {
    QTest::mousePress(window().windowHandle(), Qt::LeftButton, {}, centreOf(control));
  }
  void release(QWidget& control) {
    QTest::mouseRelease(window().windowHandle(), Qt::LeftButton, {}, centreOf(control));
  }
  QString focused() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
  }
};

// The window manager minimises a window: the state comes from the window
// system, as it does when the operator uses the manager's button.
void MinimiseFromOutside(QWidget& window) { window.windowHandle()->showMinimized(); }

bool Minimised(const QWidget& window) { return window.windowState() & Qt::WindowMinimized; }

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void boxesNamedByTheirLabels_data();
  void boxesNamedByTheirLabels();
  void windowsNamedByTheirTitles();
  void noIdentifierIsRead();

  void focusDuringTheWait_data();
  void focusDuringTheWait();

  void ownTitleBar_data();
  void ownTitleBar();
  void ownCloseBoxClosesThePanel();

  void minimisedPanelComesBack();
  void minimisedDialogComesBack();
  void minimiseDuringTheWait();
};

// ---- what a screen reader reads

void DesktopTest::boxesNamedByTheirLabels_data() {
  QTest::addColumn<QString>("label");  // object name of the control beside it
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("relation");  // a label it is tied to
  QTest::newRow("cmbBoardNumber") << "Label1" << Utf8("GPIBﾎﾞｰﾄﾞ番号：") << true;
  QTest::newRow("cmbAddress") << "Label2" << Utf8("GPIBｱﾄﾞﾚｽ：") << true;
  QTest::newRow("cmbAxis") << "Label3" << Utf8("駆動軸：") << true;
  QTest::newRow("txtLSpeed") << "Label4" << Utf8("初速度(L)：") << true;
  QTest::newRow("txtRate") << "Label5" << Utf8("加減速ﾚｰﾄ(R)：") << true;
  QTest::newRow("txtSpeed") << "Label6" << Utf8("駆動速度（F)：") << true;
  // An option button is no label: the name alone says it.
  QTest::newRow("txtStep") << "optMoveStyle_1" << Utf8("ｽﾃｯﾌﾟ移動") << false;
  QTest::newRow("cmbOrg") << "optMoveStyle_2" << Utf8("原点復帰") << false;
  QTest::newRow("txtPosition") << "Label11" << Utf8("ポジション：") << true;
  QTest::newRow("txtStatus") << "Label12" << Utf8("ステータス：") << true;
}

void DesktopTest::boxesNamedByTheirLabels() {
  QFETCH(QString, label);
  QFETCH(QString, caption);
  QFETCH(bool, relation);
  Panel panel;
  panel.start();
  QWidget* control = panel.control(QTest::currentDataTag());
  QWidget* beside = panel.control(qPrintable(label));
  QVERIFY(control != nullptr && beside != nullptr);

  QCOMPARE(SpokenName(beside), caption);
  QCOMPARE(control->accessibleName(), caption);
  if (control->inherits("QLineEdit")) {
    QCOMPARE(SpokenName(control), caption);
  } else {
    // On Linux the toolkit names a drop-down list by its entry, whatever
    // name it has (the desktop's custom: the label comes from the
    // relation), elsewhere by the name given.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QCOMPARE(SpokenName(control), qobject_cast<QComboBox*>(control)->currentText());
#else
    QCOMPARE(SpokenName(control), caption);
#endif
  }
  const QList<QObject*> labels = LabelsOf(control);
  QCOMPARE(labels.contains(beside), relation);
  if (relation) QCOMPARE(qobject_cast<QLabel*>(beside)->buddy(), control);
}

void DesktopTest::windowsNamedByTheirTitles() {
  ShownPanel p;
  QVERIFY(p.start());
  QCOMPARE(SpokenName(&p.window()), Utf8("Kerrowｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ"));

  struct {
    QString window, ok, cancel, box;
  } seen;
  auto watch = WhenModal<dlgSetPosition>([&seen](dlgSetPosition& dialog) {
    seen.window = SpokenName(&dialog);
    seen.ok = SpokenName(Dialog::OKButton(dialog));
    seen.cancel = SpokenName(Dialog::CancelButton(dialog));
    seen.box = SpokenName(Dialog::txtNewPosition(dialog));
    QTest::mouseClick(Dialog::CancelButton(dialog), Qt::LeftButton);
  });
  QTest::mouseClick(p.panel.control<QPushButton>("btnSetPosition"), Qt::LeftButton);
  QVERIFY(watch->acted);
  QCOMPARE(seen.window, Utf8("ポジション入力"));
  QCOMPARE(seen.ok, QStringLiteral("OK"));
  QCOMPARE(seen.cancel, Utf8("ｷｬﾝｾﾙ"));
  QCOMPARE(seen.box, Utf8("ポジション入力"));
}

void DesktopTest::noIdentifierIsRead() {
  Panel panel;
  panel.start();
  QList<QWidget*> controls = panel.window->findChildren<QWidget*>();
  controls << panel.window.get();
  int looked = 0;
  for (QWidget* control : controls) {
    if (control->objectName().isEmpty() || control->objectName().startsWith("qt_")) continue;
    QAccessibleInterface* accessible = Accessible(control);
    if (accessible == nullptr) continue;
    ++looked;
    // The name as given in code, "btnMove_0", and as written in the
    // program's own documents, "btnMove(0)".
    QString identifier = control->objectName();
    identifier.replace(QRegularExpression("_(\\d)$"), "(\\1)");
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
      const QString text = accessible->text(kind);
      QVERIFY2(!text.contains(control->objectName()) && !text.contains(identifier),
               qPrintable(control->objectName() + " reads " + text));
    }
  }
  QVERIFY(looked >= 32);
}

// ---- the keyboard during the wait

void DesktopTest::focusDuringTheWait_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("button");
  QTest::addColumn<Qt::Key>("key");  // typed during the wait; Key_unknown for none
  QTest::addColumn<bool>("stopped");

  QTest::newRow("step plus, no key") << 1 << 0 << Qt::Key_unknown << false;
  QTest::newRow("step minus, no key") << 1 << 1 << Qt::Key_unknown << false;
  QTest::newRow("origin, no key") << 2 << 1 << Qt::Key_unknown << false;
  // Keys reach Stop, never the initial speed.
  QTest::newRow("step, Space stops") << 1 << 0 << Qt::Key_Space << true;
  QTest::newRow("step, Return stops") << 1 << 0 << Qt::Key_Return << true;
  QTest::newRow("origin, Enter stops") << 2 << 0 << Qt::Key_Enter << true;
  QTest::newRow("step, a digit goes nowhere") << 1 << 0 << Qt::Key_5 << false;
}

void DesktopTest::focusDuringTheWait() {
  QFETCH(int, style);
  QFETCH(int, button);
  QFETCH(Qt::Key, key);
  QFETCH(bool, stopped);

  ShownPanel p;
  QVERIFY(p.start(style));
  auto& driver = p.panel.driver;
  p.press(p.moveButton(button));
  QString focusDuring;
  int waits = 0;
  driver.onCall = [&](const std::string& line) {
    if (QString::fromStdString(line) != kWait) return;
    ++waits;
    if (waits == 1) {
      focusDuring = p.focused();
      if (key != Qt::Key_unknown) {
        // Typed on the keyboard: it goes where the focus is.
        QMetaObject::invokeMethod(
            &p.window(), [&p, key] { QTest::keyClick(p.window().windowHandle(), key); },
            Qt::QueuedConnection);
      }
    }
    // The controller ends the move a few passes later, unless Stop did.
    if (waits == 4) driver.setSrqLine(true);
  };
  driver.queuePoll(0x40);
  QueueRefresh(driver, kStopped, "100");
  if (stopped) QueueRefresh(driver, kStopped, "50");

  p.release(p.moveButton(button));
  driver.onCall = nullptr;

  QCOMPARE(focusDuring, QStringLiteral("btnStop"));
  QCOMPARE(p.panel.calls().contains(Write("E")), stopped);
  QCOMPARE(p.panel.text("txtLSpeed"), QStringLiteral("100"));
  QCOMPARE(p.focused(), QStringLiteral("btnMove_%1").arg(button));
}

// ---- the title bar of its own (Wayland)

void DesktopTest::ownTitleBar_data() {
  QTest::addColumn<bool>("dialog");
  QTest::newRow("panel") << false;
  QTest::newRow("preset dialog") << true;
}

void DesktopTest::ownTitleBar() {
  QFETCH(bool, dialog);
  Panel panel;
  panel.start();
  std::unique_ptr<dlgSetPosition> preset;
  QWidget* window = panel.window.get();
  if (dialog) {
    // The title bar alone is looked at: no value is checked, no message shown.
    preset = std::make_unique<dlgSetPosition>(
        [](QLineEdit&, std::int32_t, std::int32_t) { return false; }, [](const QString&) {},
        *panel.window);
    window = preset.get();
  }
  const QSize size = window->size();
  QMap<QString, QPoint> places;
  for (QWidget* control : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    places[control->objectName()] = control->pos();
  }

  kerrow::ui::GiveOwnTitleBar(*window);

  // No decoration of the toolkit's; the type stays.
  QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  QCOMPARE(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  auto* bar = window->findChild<QWidget*>("titleBar");
  QVERIFY(bar != nullptr);
  QCOMPARE(bar->geometry(), QRect(0, 0, size.width(), bar->height()));
  // The controls below it, in their places; the window grown by it.
  QCOMPARE(window->size(), size + QSize(0, bar->height()));
  QCOMPARE(window->minimumSize(), window->maximumSize());
  for (auto place = places.cbegin(); place != places.cend(); ++place) {
    QCOMPARE(window->findChild<QWidget*>(place.key())->pos(),
             place.value() + QPoint(0, bar->height()));
  }
  // The whole title, and the close box its only button.
  auto* title = bar->findChild<QLabel*>("titleBarTitle");
  QVERIFY(title != nullptr);
  QCOMPARE(title->text(), window->windowTitle());
  QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
  const QList<QAbstractButton*> buttons = bar->findChildren<QAbstractButton*>();
  QCOMPARE(buttons.size(), 1);
  QCOMPARE(SpokenName(buttons.front()), Utf8("閉じる"));
  QVERIFY(buttons.front()->geometry().right() < size.width());
  // The bar is the last of the window's controls: the others keep their
  // order for the accessibility interface.
  QCOMPARE(window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).last(), bar);
}

void DesktopTest::ownCloseBoxClosesThePanel() {
  ShownPanel p;
  QVERIFY(p.start());
  kerrow::ui::GiveOwnTitleBar(p.window());
  p.window().show();
  QVERIFY(QTest::qWaitForWindowExposed(&p.window()));
  QSignalSpy unloaded(&p.window(), &KerrowControl::unloaded);
  auto* close = p.window().findChild<QWidget*>("titleBar")->findChild<QPushButton*>();
  QTest::mouseClick(close, Qt::LeftButton);
  // The closing check ran: the device went offline, the window closed.
  QCOMPARE(unloaded.count(), 1);
  QVERIFY(!p.window().isVisible());
  QCOMPARE(p.panel.calls(), QStringList{"ibonl(32,0)"});
}

// ---- minimised windows

void DesktopTest::minimisedPanelComesBack() {
  ShownPanel p;
  QVERIFY(p.start());
  MinimiseFromOutside(p.window());
  QTRY_VERIFY(!Minimised(p.window()));
  QVERIFY(p.window().isVisible());
  QVERIFY(QTest::qWaitForWindowActive(&p.window()));
  // Nothing went on the bus for it.
  QVERIFY(p.panel.calls().isEmpty());
}

void DesktopTest::minimisedDialogComesBack() {
  ShownPanel p;
  QVERIFY(p.start());
  bool cameBack = false;
  bool stillOpen = false;
  auto watch = WhenModal<dlgSetPosition>([&](dlgSetPosition& dialog) {
    MinimiseFromOutside(dialog);
    cameBack = QTest::qWaitFor([&dialog] { return !Minimised(dialog); }, 5000);
    stillOpen = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
    QTest::mouseClick(Dialog::CancelButton(dialog), Qt::LeftButton);
  });
  QTest::mouseClick(p.panel.control<QPushButton>("btnSetPosition"), Qt::LeftButton);
  QVERIFY(watch->acted);
  QVERIFY(cameBack);
  QVERIFY(stillOpen);
  QVERIFY(!watch->leftOpen);
}

void DesktopTest::minimiseDuringTheWait() {
  ShownPanel p;
  QVERIFY(p.start(1));
  auto& driver = p.panel.driver;
  p.press(p.moveButton(0));
  driver.clearCalls();
  QPointer<KerrowControl> window = &p.window();
  bool minimisedInTheWait = false;
  bool backInTheWait = false;
  int waits = 0;
  driver.onCall = [&](const std::string& line) {
    if (QString::fromStdString(line) != kWait) return;
    ++waits;
    if (waits == 1) {
      QMetaObject::invokeMethod(
          window, [&] { MinimiseFromOutside(*window); }, Qt::QueuedConnection);
    }
    if (Minimised(*window)) minimisedInTheWait = true;
    if (minimisedInTheWait && !Minimised(*window) && !backInTheWait) {
      backInTheWait = true;
      driver.setSrqLine(true);
    }
    // A wait that went astray ends all the same.
    if (waits == 200) driver.setSrqLine(true);
  };
  driver.queuePoll(0x40);
  QueueRefresh(driver, kStopped, "100");

  p.release(p.moveButton(0));
  driver.onCall = nullptr;

  QVERIFY(minimisedInTheWait);
  QVERIFY(backInTheWait);
  // The wait went on until the controller's request, and nothing else went
  // on the bus: no stop, no extra refresh.
  const QStringList calls = p.panel.calls();
  QCOMPARE(calls.first(), Write("X1L100R200F1000P100UG"));
  QCOMPARE(calls.count(kPoll), 1);
  QVERIFY(!calls.contains(Write("E")));
  QCOMPARE(calls.mid(calls.indexOf(kPoll) + 1), RefreshCalls(32, "X1"));
  QVERIFY(!Minimised(*window));
}

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
