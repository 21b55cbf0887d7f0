// The position preset: dlgSetPosition, its modal show from btnSetPosition,
// the accepted and refused values, Cancel and the close box, and a new "0"
// at every opening.

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui/controls/control_layout.h"
#include "ui/preset/set_position_dialog.h"
#include "ui/support/panel_fixture.h"

using kerrow::ui::dlgSetPosition;
using Dialog = kerrow::ui::dlgSetPositionTestAccess;
using kerrow::ui::KerrowControl;
using kerrow::ui::TwipsToPixels;
using namespace kerrow::ui::testing;

using DialogAct = std::function<void(dlgSetPosition&)>;
// Lets a closing act be a column of test data: closedWithoutOk_data stores one in each row and
// closedWithoutOk fetches it.
Q_DECLARE_METATYPE(DialogAct)

namespace {

// Compared in full wherever a value is refused, so a change of the dialog's wording has to be made
// here too.
const QString kRefused = QString::fromUtf8("ポジションの入力が間違っています。");

// Sends a real press and release. On a button that opens a modal dialog it comes back only when
// that dialog is closed, so whatever handles the dialog has to be set up before the click.
void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// The ways a dialog is closed without OK.
void ByCancel(dlgSetPosition& dialog) { Click(Dialog::CancelButton(dialog)); }
// Closes through the native window rather than the widget. The window handle exists only once the
// dialog has been shown, so this works on an open dialog only.
void ByCloseBox(dlgSetPosition& dialog) { dialog.windowHandle()->close(); }
// Takes the widget's own close, with no button and no native window involved.
void ByProgram(dlgSetPosition& dialog) { dialog.close(); }

// A panel for one test, started up and shown, with the call record emptied so that calls() holds
// only what the test itself causes.
struct PresetPanel {
  Panel panel;

  bool start(bool device = true) {
    // The replies have to be queued before the window is built, because its construction already
    // runs the start-up refresh that uses them up.
    if (device) ControllerAt7(panel.driver, kStopped, "0");
    KerrowControl& window = panel.start();
    window.show();
    // The clicks need a window that is really on the screen; false ends the test at its QVERIFY.
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    panel.driver.clearCalls();
    return true;
  }
  QPushButton* presetButton() const { return panel.control<QPushButton>("btnSetPosition"); }

  // Clicks btnSetPosition and runs `act` on the dialog once it is up.
  std::shared_ptr<ModalWatch> open(const std::function<void(dlgSetPosition&)>& act) {
    // Set before the click, which runs the dialog's modal loop and returns after it. By the time
    // the watch is handed back the dialog is gone, so tests copy what they want to check out of
    // `act`.
    auto watch = WhenModal<dlgSetPosition>(act);
    Click(presetButton());
    return watch;
  }
};

}  // namespace

// Each test builds its own window and driver double. What the tests share is the process-wide
// default locale, which initTestCase sets and cleanupTestCase puts back.
class PresetTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void noDeviceOpen();
  void dialogAtOpening();
  void accepted_data();
  void accepted();
  void refused_data();
  void refused();
  void closedWithoutOk_data();
  void closedWithoutOk();
  void keysThatDoNothing();
  void opensWithZeroEveryTime();
  void realMessageBoxOverTheDialog();
  void dialogOnItsOwn_data();
  void dialogOnItsOwn();

 private:
  QLocale saved_;
};

void PresetTest::initTestCase() {
  saved_ = QLocale();
  // Fixes what comma and point mean in a typed number, whatever the locale of the machine that
  // runs the tests.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void PresetTest::cleanupTestCase() { QLocale::setDefault(saved_); }

// With no listener on the bus the handle stays 0, and the click must then neither open a dialog
// nor send anything.
void PresetTest::noDeviceOpen() {
  PresetPanel p;
  QVERIFY(p.start(false));
  QCOMPARE(int(p.panel.window->hDevice()), 0);
  // Watches for any QWidget, not just the preset dialog, so that a message box would be caught as
  // well.
  auto watch = WhenModal<QWidget>([](QWidget& modal) { modal.close(); });

  Click(p.presetButton());
  // Had a dialog come up, the click would have run its modal loop, in which
  // the watch closes it.
  QVERIFY(!watch->acted);
  QVERIFY(QApplication::activeModalWidget() == nullptr);
  QVERIFY(p.panel.window->findChildren<dlgSetPosition*>().isEmpty());
  QVERIFY(p.panel.calls().isEmpty());
  // Nothing modal came up, so the watch is still waiting; left alone it could close a dialog of a
  // later test.
  watch->cancel();
}

// Gathers everything while the dialog is up and compares after it has closed. A failing QCOMPARE
// inside the callback would only leave the callback, skipping the Cancel that ends the modal loop.
void PresetTest::dialogAtOpening() {
  PresetPanel p;
  QVERIFY(p.start());
  // The flags start at the opposite of what is expected (owned, anyDefault and ok at true,
  // modality at NonModal), so one that is never filled in fails its check.
  struct {
    QString title;
    QRect geometry;
    QSize minimum;
    QSize maximum;
    Qt::WindowFlags flags;
    Qt::WindowModality modality = Qt::NonModal;
    bool owned = true;
    QString text;
    Qt::Alignment alignment;
    QRect txtPlace, okPlace, cancelPlace;
    QString okCaption, cancelCaption;
    bool anyDefault = true;
    QString focus;
    QStringList tabOrder;
    bool ok = true;
  } seen;
  // Turns null when the dialog is destroyed, which is how the end of the test can tell without
  // touching a dead object.
  QPointer<dlgSetPosition> opened;

  const auto watch = p.open([&](dlgSetPosition& dialog) {
    opened = &dialog;
    seen.title = dialog.windowTitle();
    seen.geometry = dialog.geometry();
    seen.minimum = dialog.minimumSize();
    seen.maximum = dialog.maximumSize();
    seen.flags = dialog.windowFlags();
    seen.modality = dialog.windowModality();
    seen.owned = dialog.parentWidget() != nullptr;
    seen.text = Dialog::txtNewPosition(dialog)->text();
    seen.alignment = Dialog::txtNewPosition(dialog)->alignment();
    seen.txtPlace = Dialog::txtNewPosition(dialog)->geometry();
    seen.okPlace = Dialog::OKButton(dialog)->geometry();
    seen.cancelPlace = Dialog::CancelButton(dialog)->geometry();
    seen.okCaption = Dialog::OKButton(dialog)->text();
    seen.cancelCaption = Dialog::CancelButton(dialog)->text();
    seen.anyDefault =
        Dialog::OKButton(dialog)->isDefault() || Dialog::OKButton(dialog)->autoDefault() ||
        Dialog::CancelButton(dialog)->isDefault() || Dialog::CancelButton(dialog)->autoDefault();
    seen.focus = dialog.focusWidget() != nullptr ? dialog.focusWidget()->objectName() : QString();
    // The focus chain is a ring, so the walk has to start at a known widget: three steps from
    // OKButton give the tab order.
    QWidget* w = Dialog::OKButton(dialog);
    for (int i = 0; i < 3; ++i, w = w->nextInFocusChain()) seen.tabOrder << w->objectName();
    seen.ok = Dialog::OK(dialog);
    ByCancel(dialog);
  });

  QVERIFY(watch->acted);
  QVERIFY(!watch->leftOpen);
  QCOMPARE(seen.title, QString::fromUtf8("ポジション入力"));
  const auto twips = [](int l, int t, int w, int h) {
    return QRect(TwipsToPixels(l), TwipsToPixels(t), TwipsToPixels(w), TwipsToPixels(h));
  };
  QCOMPARE(seen.geometry, twips(7830, 9240, 2910, 1215));
  // Minimum and maximum both equal to the size mean that the dialog cannot be resized.
  QCOMPARE(seen.minimum, seen.geometry.size());
  QCOMPARE(seen.maximum, seen.geometry.size());
  QVERIFY(seen.flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(seen.flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(seen.flags & Qt::WindowMaximizeButtonHint));
  QCOMPARE(seen.modality, Qt::ApplicationModal);
  QVERIFY(!seen.owned);
  QCOMPARE(seen.text, QStringLiteral("0"));
  QCOMPARE(seen.alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  QCOMPARE(seen.txtPlace, twips(840, 240, 1335, 375));
  QCOMPARE(seen.okPlace, twips(120, 720, 1215, 375));
  QCOMPARE(seen.cancelPlace, twips(1560, 720, 1215, 375));
  QCOMPARE(seen.okCaption, QStringLiteral("OK"));
  QCOMPARE(seen.cancelCaption, QString::fromUtf8("ｷｬﾝｾﾙ"));
  QVERIFY(!seen.anyDefault);
  // The focus is on OK and not in the text box, so a test that types has to move it first, as
  // accepted() does.
  QCOMPARE(seen.focus, QStringLiteral("OKButton"));
  QCOMPARE(seen.tabOrder, (QStringList{"OKButton", "CancelButton", "txtNewPosition"}));
  QVERIFY(!seen.ok);
  // Destroyed before the click returned.
  QVERIFY(opened.isNull());
}

// The command carries the checked value, not the text: "&H10" goes out as 16 and "1e3" as 1000. A
// negative value gets an L before its sign, so "-007" becomes X1SL-7 while " 7 " becomes X1S7.
void PresetTest::accepted_data() {
  QTest::addColumn<QString>("text");  // typed, or "untouched"
  QTest::addColumn<QString>("command");
  QTest::newRow("initial 0") << QString() << "X1S0";
  // This and the next row are the two bounds, which are still accepted; refused_data has the first
  // value beyond each.
  QTest::newRow("-9999999") << "-9999999"
                            << "X1SL-9999999";
  QTest::newRow("9999999") << "9999999"
                           << "X1S9999999";
  QTest::newRow("-5") << "-5"
                      << "X1SL-5";
  QTest::newRow("blanks at both ends") << " 7 "
                                       << "X1S7";
  QTest::newRow("&H10") << "&H10"
                        << "X1S16";
  QTest::newRow("1e3") << "1e3"
                       << "X1S1000";
  QTest::newRow("-007") << "-007"
                        << "X1SL-7";
}

void PresetTest::accepted() {
  QFETCH(QString, text);
  QFETCH(QString, command);

  PresetPanel p;
  QVERIFY(p.start());
  // Answers the refresh that follows the preset. No row types 42, so finding it in txtPosition
  // shows that the position came from the controller and not from the typed text.
  QueueRefresh(p.panel.driver, kStopped, "42");
  bool okAtClose = false;
  bool hiddenByOk = false;
  const auto watch = p.open([&](dlgSetPosition& dialog) {
    // A null text, the first row, leaves the box alone and so checks that the initial "0" can be
    // sent by OK alone.
    if (!text.isNull()) {
      Dialog::txtNewPosition(dialog)->setFocus();
      // The keys replace the selected "0"; without the selection they would be added to it.
      Dialog::txtNewPosition(dialog)->selectAll();
      QTest::keyClicks(Dialog::txtNewPosition(dialog), text);
    }
    Click(Dialog::OKButton(dialog));
    // The dialog is hidden by now but still exists, since its modal show has not returned while
    // this callback runs.
    okAtClose = Dialog::OK(dialog);
    hiddenByOk = !dialog.isVisible();
  });

  QVERIFY(watch->acted);
  QVERIFY(!watch->leftOpen);
  QVERIFY(okAtClose);
  QVERIFY(hiddenByOk);
  // The preset command, then one refresh.
  QCOMPARE(p.panel.calls(), QStringList{Write(command)} + RefreshCalls(32, "X1"));
  QCOMPARE(p.panel.text("txtPosition"), QStringLiteral("42"));
  QCOMPARE(p.panel.text("txtStatus"), QString::fromUtf8("停止"));
  QVERIFY(p.panel.messages.isEmpty());
  QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// Texts that OK must turn down, each with the locale it is read under. Ten million, one beyond the
// bound, stands here with either sign.
void PresetTest::refused_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("text");
  QTest::newRow("empty") << "en"
                         << "";
  QTest::newRow("abc") << "en"
                       << "abc";
  QTest::newRow("1.5") << "en"
                       << "1.5";
  QTest::newRow("10000000") << "en"
                            << "10000000";
  QTest::newRow("-10000000") << "en"
                             << "-10000000";
  QTest::newRow("line feed") << "en"
                             << "5\n";
  QTest::newRow("full-width digit") << "en" << QString::fromUtf8("５");
  QTest::newRow("1e400") << "en"
                         << "1e400";
  // Under German the comma is the decimal separator, so this text is one and a half.
  QTest::newRow("German 1,5") << "de"
                              << "1,5";
  // No whole number: nothing is rounded into a preset the operator did not
  // type.
  QTest::newRow("5e-1") << "en"
                        << "5e-1";
  QTest::newRow("25e-1") << "en"
                         << "25e-1";
  QTest::newRow("-5e-1") << "en"
                         << "-5e-1";
  // One thousand as a whole, 1 by its leading number: which one was meant
  // cannot be told.
  QTest::newRow("1,000") << "en"
                         << "1,000";
}

// After a refusal the dialog has to stay open with its text selected for retyping, and the bus
// must stay silent.
void PresetTest::refused() {
  QFETCH(QString, locale);
  QFETCH(QString, text);

  // Set before the window is built and kept until the dialog has closed, so the whole check runs
  // under German.
  if (locale == "de") QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  PresetPanel p;
  QVERIFY(p.start());
  struct {
    bool open = false;
    bool ok = true;
    QString messages;
    bool focused = false;
    QString selected;
  } afterOk;
  const auto watch = p.open([&](dlgSetPosition& dialog) {
    Dialog::txtNewPosition(dialog)->setText(text);
    // Moves the focus away from the text box, so that finding it there afterwards proves the
    // refusal put it back.
    Dialog::OKButton(dialog)->setFocus();
    Click(Dialog::OKButton(dialog));
    afterOk.open = dialog.isVisible();
    afterOk.ok = Dialog::OK(dialog);
    // Joined so that one comparison checks the count as well: a second message would add a "|" and
    // fail.
    afterOk.messages = p.panel.messages.join('|');
    afterOk.focused = dialog.focusWidget() == Dialog::txtNewPosition(dialog);
    afterOk.selected = Dialog::txtNewPosition(dialog)->selectedText();
    ByCancel(dialog);
  });
  // Put back before the checks below, since one that fails returns at once and would leave German
  // to the tests that follow.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  QVERIFY(watch->acted);
  QVERIFY(!watch->leftOpen);
  QVERIFY(afterOk.open);
  QVERIFY(!afterOk.ok);
  QCOMPARE(afterOk.messages, kRefused);
  QVERIFY(afterOk.focused);
  QCOMPARE(afterOk.selected, text);
  // Cancelled afterwards: nothing was preset.
  QVERIFY(p.panel.calls().isEmpty());
}

void PresetTest::closedWithoutOk_data() {
  QTest::addColumn<DialogAct>("closing");
  QTest::newRow("Cancel") << DialogAct(ByCancel);
  QTest::newRow("close box") << DialogAct(ByCloseBox);
  QTest::newRow("closed by the program") << DialogAct(ByProgram);
}

void PresetTest::closedWithoutOk() {
  QFETCH(DialogAct, closing);

  PresetPanel p;
  QVERIFY(p.start());
  const QString before = p.panel.text("txtPosition");
  bool okAfter = true;
  const auto watch = p.open([&](dlgSetPosition& dialog) {
    // A value that OK would accept, so it is the way of closing, not the number check, that keeps
    // it from being sent.
    Dialog::txtNewPosition(dialog)->setText("123");
    closing(dialog);
    okAfter = Dialog::OK(dialog);
  });

  QVERIFY(watch->acted);
  QVERIFY(!watch->leftOpen);
  QVERIFY(!okAfter);
  // No preset and no refresh.
  QVERIFY(p.panel.calls().isEmpty());
  QCOMPARE(p.panel.text("txtPosition"), before);
  QVERIFY(p.panel.messages.isEmpty());
  QVERIFY(p.panel.window->isVisible());
}

void PresetTest::keysThatDoNothing() {
  // Neither button is the default or the cancel button: Enter on OK and
  // Escape close nothing. Space presses the button with the focus.
  PresetPanel p;
  QVERIFY(p.start());
  // For the one accepted OK at the end, by Space.
  QueueRefresh(p.panel.driver, kStopped, "9");
  bool openAfterKeys = false;
  const auto watch = p.open([&](dlgSetPosition& dialog) {
    Dialog::txtNewPosition(dialog)->setText("9");
    Dialog::OKButton(dialog)->setFocus();
    QTest::keyClick(Dialog::OKButton(dialog), Qt::Key_Return);
    QTest::keyClick(Dialog::OKButton(dialog), Qt::Key_Enter);
    QTest::keyClick(Dialog::txtNewPosition(dialog), Qt::Key_Return);
    QTest::keyClick(Dialog::OKButton(dialog), Qt::Key_Escape);
    // Taken after the four keys and before Space, which does close the dialog.
    openAfterKeys = dialog.isVisible() && !Dialog::OK(dialog);
    QTest::keyClick(Dialog::OKButton(dialog), Qt::Key_Space);
  });
  QVERIFY(watch->acted);
  QVERIFY(openAfterKeys);
  QVERIFY(!watch->leftOpen);
  // Exactly one preset: had Return or Enter pressed OK too, a second command would show up here.
  QCOMPARE(p.panel.calls(), QStringList{Write("X1S9")} + RefreshCalls(32, "X1"));
}

void PresetTest::opensWithZeroEveryTime() {
  PresetPanel p;
  QVERIFY(p.start());
  QStringList seen;
  // Makes the act for one opening: note the text found, overwrite it, then press OK or Cancel.
  // `text` and `ok` are copied because the act runs after this call has returned.
  const auto typeAnd = [&](const QString& text, bool ok) {
    return [&seen, text, ok](dlgSetPosition& dialog) {
      seen << Dialog::txtNewPosition(dialog)->text();
      Dialog::txtNewPosition(dialog)->setText(text);
      Click(ok ? Dialog::OKButton(dialog) : Dialog::CancelButton(dialog));
    };
  };

  // Three openings leave 77 cancelled, 55 accepted and "abc" cancelled behind; none of them may
  // show up in the next.
  QVERIFY(p.open(typeAnd("77", false))->acted);
  QueueRefresh(p.panel.driver, kStopped, "55");
  QVERIFY(p.open(typeAnd("55", true))->acted);
  QVERIFY(p.open(typeAnd("abc", false))->acted);
  QCOMPARE(seen, (QStringList{"0", "0", "0"}));
  QCOMPARE(p.panel.calls(), QStringList{Write("X1S55")} + RefreshCalls(32, "X1"));
}

// Two modal loops nest here: the message box runs inside the OK click, which itself runs inside
// the dialog's loop.
void PresetTest::realMessageBoxOverTheDialog() {
  PresetPanel p;
  QVERIFY(p.start());
  p.panel.showRealMessages();
  QString title;
  QString text;
  bool dialogOpenBehind = false;
  // Declared outside the callback so that its result can still be read once the dialog is gone.
  std::shared_ptr<ModalWatch> boxWatch;
  const auto watch = p.open([&](dlgSetPosition& dialog) {
    Dialog::txtNewPosition(dialog)->setText("abc");
    // Set before OK is clicked, because that click does not return until the box has been closed.
    boxWatch = WhenModal<QMessageBox>([&](QMessageBox& box) {
      title = box.windowTitle();
      text = box.text();
      dialogOpenBehind = dialog.isVisible();
      QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });
    Click(Dialog::OKButton(dialog));
    QVERIFY(dialog.isVisible());
    QVERIFY(!Dialog::OK(dialog));
    ByCancel(dialog);
  });

  QVERIFY(watch->acted);
  QVERIFY(!watch->leftOpen);
  QVERIFY(boxWatch && boxWatch->acted);
  QVERIFY(!boxWatch->timedOut);
  QCOMPARE(title, KerrowControl::MessageTitle());
  QCOMPARE(text, kRefused);
  QVERIFY(dialogOpenBehind);
  QVERIFY(p.panel.calls().isEmpty());
  QVERIFY(p.panel.window->isVisible());
}

// The dialog with no main window behind it: the number check and the
// message function it was given are what it uses, and its show returns the
// typed text on an accepted OK only.
void PresetTest::dialogOnItsOwn_data() {
  QTest::addColumn<bool>("passes");  // what the given check answers
  QTest::addColumn<bool>("cancel");  // Cancel after OK
  QTest::newRow("accepted") << true << false;
  QTest::newRow("refused, then cancelled") << false << true;
  // OK is not clicked in this row, so the check must not be asked at all, whatever it would
  // answer.
  QTest::newRow("cancelled") << true << true;
}

void PresetTest::dialogOnItsOwn() {
  QFETCH(bool, passes);
  QFETCH(bool, cancel);

  QWidget panel;
  // The dialog is no child of the panel and inherits no font from it; a font set here shows that
  // it takes over the panel's.
  panel.setFont(QFont(QStringLiteral("Sans"), 11));
  QStringList checks;
  QStringList messages;
  dlgSetPosition dialog(
      [&](QLineEdit& box, std::int32_t low, std::int32_t high) {
        // Keeps the text and the bounds of each call, so the comparison below covers how often the
        // check was asked and with which range.
        checks << QStringLiteral("%1 %2..%3").arg(box.text()).arg(low).arg(high);
        return passes;
      },
      [&](const QString& text) { messages << text; }, panel);
  QCOMPARE(dialog.font(), panel.font());

  const auto watch = WhenModal<dlgSetPosition>([&](dlgSetPosition& shown) {
    Dialog::txtNewPosition(shown)->setText("-42");
    // A refused OK leaves the dialog open, which is why the second row clicks Cancel as well;
    // without it ShowModal would not return.
    if (!cancel || !passes) Click(Dialog::OKButton(shown));
    if (cancel) ByCancel(shown);
  });
  const std::optional<QString> typed = dialog.ShowModal();

  QVERIFY(watch->acted);
  QVERIFY(!watch->leftOpen);
  QCOMPARE(checks, (cancel && passes) ? QStringList{} : QStringList{"-42 -9999999..9999999"});
  QCOMPARE(messages, passes ? QStringList{} : QStringList{kRefused});
  QCOMPARE(typed.has_value(), !cancel);
  if (typed) QCOMPARE(*typed, QStringLiteral("-42"));
  // This dialog belongs to the test and outlives its modal show, so its flag can be read
  // afterwards and must agree with the returned value.
  QCOMPARE(Dialog::OK(dialog), !cancel);
}

QTEST_MAIN(PresetTest)
#include "preset_test.moc"
