// The window's NumberCheck on its real text boxes, under an English (United
// States) locale and under German, whose decimal separator is the comma:
// the result, and the focus and selection it leaves.

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <cstdint>

#include "ui/support/panel_fixture.h"

using kerrow::ui::KerrowControl;
using namespace kerrow::ui::testing;

namespace {

QLocale LocaleNamed(const QString& name) {
  if (name == "de") return QLocale(QLocale::German, QLocale::Germany);
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

// A row name that shows control and non-ASCII characters.
QByteArray Shown(const QString& text) {
  QByteArray shown = "\"";
  for (const QChar c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
      shown += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    } else {
      shown += static_cast<char>(c.unicode());
    }
  }
  return shown + "\"";
}

}  // namespace

class NumberCheckTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void check_data();
  void check();
  void boxThatCannotTakeTheFocus();

 private:
  QLocale saved_;
};

void NumberCheckTest::initTestCase() { saved_ = QLocale(); }

void NumberCheckTest::cleanup() { QLocale::setDefault(saved_); }

void NumberCheckTest::check_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("low");
  QTest::addColumn<int>("high");
  QTest::addColumn<bool>("passes");

  const auto row = [](const char* locale, const QString& text, int low, int high, bool passes) {
    QTest::addRow("%s %s %d..%d", locale, Shown(text).constData(), low, high)
        << QString::fromLatin1(locale) << text << low << high << passes;
  };
  const auto u8 = [](const char* text) { return QString::fromUtf8(text); };
  constexpr int kStep = 9999999;

  for (const char* locale : {"en", "de"}) {
    // Not a number as a whole, although an empty text reads as 0.
    row(locale, "", 0, 9999, false);
    row(locale, "   ", 0, 9999, false);
    // Blanks at the ends, signs.
    row(locale, " 5", 0, 9999, true);
    row(locale, "5 ", 0, 9999, true);
    row(locale, "+5", 0, 9999, true);
    row(locale, "-0", 0, 9999, true);
    row(locale, "-0", 1, 240000, false);
    row(locale, "-1", 0, 9999, false);
    row(locale, "-1", -kStep, kStep, true);
    // Exponents: the leading number decides the range.
    row(locale, "1e3", 0, 9999, true);
    row(locale, "1E3", 1, 240000, true);
    row(locale, "1e4", 0, 9999, false);
    // A value with a fraction is refused whatever its notation.
    row(locale, "5e-1", 0, 9999, false);
    row(locale, "15e-1", -kStep, kStep, false);
    row(locale, "5e1", 0, 9999, true);
    row(locale, "5e-1", 1, 240000, false);
    row(locale, "&H10", 0, 9999, true);
    row(locale, "&H10", 0, 15, false);
    row(locale, "&O17", 0, 15, true);
    row(locale, "&H", 0, 9999, false);
    // Fractions in any spelling.
    row(locale, "1.0", 0, 9999, false);
    row(locale, "5.", 0, 9999, false);
    row(locale, ".5", 0, 9999, false);
    row(locale, "12abc", 0, 9999, false);
    row(locale, "1 2", 0, 9999, false);
    // The bounds are inclusive.
    row(locale, "0", 0, 9999, true);
    row(locale, "9999", 0, 9999, true);
    row(locale, "10000", 0, 9999, false);
    row(locale, "1", 1, 240000, true);
    row(locale, "240000", 1, 240000, true);
    row(locale, "0", 1, 240000, false);
    row(locale, "240001", 1, 240000, false);
    row(locale, "9999999", 0, kStep, true);
    row(locale, "10000000", 0, kStep, false);
    row(locale, "-9999999", -kStep, kStep, true);
    row(locale, "-10000000", -kStep, kStep, false);
    // Beyond a double, and words a conversion may read as numbers.
    row(locale, "1e400", 0, 9999, false);
    row(locale, "-1e400", -kStep, kStep, false);
    row(locale, "inf", 0, 9999, false);
    row(locale, "nan", 0, 9999, false);
    row(locale, "infinity", -kStep, kStep, false);
    // Nothing that would add a line or a byte that is not ASCII to the
    // command line.
    row(locale, "5\r", 0, 9999, false);
    row(locale, "5\n", 0, 9999, false);
    row(locale, "\t5", 0, 9999, false);
    row(locale, "100\r\nE", 0, 9999, false);
    row(locale, QString("5") + QChar(0), 0, 9999, false);
    row(locale, "5\x7f", 0, 9999, false);
    row(locale, u8("５"), 0, 9999, false);
    row(locale, u8("1０"), 0, 9999, false);
    row(locale, u8("5\u00a0"), 0, 9999, false);
    row(locale, u8("\u22125"), -kStep, kStep, false);
  }
  // The thousands separator: one thousand as a whole, 1 as the leading
  // number. Which one the operator meant cannot be told, so neither goes
  // out.
  row("en", "1,000", 0, 9999, false);
  row("en", "1,000", 2, 9999, false);
  row("en", "12,345,678", 0, kStep, false);
  // Between any two digits, as the notation allows; the leading number is
  // still what stands before the first separator.
  row("en", "1,5", 0, 9999, false);
  row("en", "1,0000", 0, 9999, false);
  row("en", "99,999", 0, 9999, false);
  row("en", "1,", 0, 9999, false);
  row("en", ",1", 0, 9999, false);
  // Under German the comma is the decimal separator: a fraction, refused
  // (it would otherwise go out as 1); "." is its group separator, and a
  // full stop is refused everywhere.
  row("de", "1,5", 0, 9999, false);
  row("de", "5,", 0, 9999, false);
  row("de", "1,000", 0, 9999, false);
  row("de", "1.000", 0, 9999, false);
  row("de", "100", 0, 9999, true);
}

void NumberCheckTest::check() {
  QFETCH(QString, locale);
  QFETCH(QString, text);
  QFETCH(int, low);
  QFETCH(int, high);
  QFETCH(bool, passes);

  Panel panel;
  KerrowControl& window = panel.start();
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  // The locale is read at the check, not when the window was made.
  QLocale::setDefault(LocaleNamed(locale));

  auto* box = panel.control<QLineEdit>("txtLSpeed");
  auto* elsewhere = panel.control<QPushButton>("btnStop");
  box->setText(text);
  box->setCursorPosition(0);
  elsewhere->setFocus(Qt::OtherFocusReason);
  QCOMPARE(QApplication::focusWidget(), elsewhere);

  QCOMPARE(window.NumberCheck(*box, low, high), passes);

  QCOMPARE(box->text(), text);
  QVERIFY(panel.messages.isEmpty());
  if (passes) {
    QCOMPARE(QApplication::focusWidget(), elsewhere);
    QVERIFY(!box->hasSelectedText());
  } else {
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->selectedText(), text);
    if (!text.isEmpty()) QCOMPARE(box->selectionStart(), 0);
  }
}

void NumberCheckTest::boxThatCannotTakeTheFocus() {
  Panel panel;
  KerrowControl& window = panel.start();
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  // Origin-return style: the step amount box is disabled.
  panel.control<QRadioButton>("optMoveStyle_2")->setChecked(true);
  auto* box = panel.control<QLineEdit>("txtStep");
  QVERIFY(!box->isEnabled());
  auto* elsewhere = panel.control<QPushButton>("btnMove_0");
  elsewhere->setFocus(Qt::OtherFocusReason);

  for (const QString& text : {QString(), QStringLiteral("1e9"), QStringLiteral("x")}) {
    box->setText(text);
    QVERIFY(!window.NumberCheck(*box, 0, 9999999));
    QCOMPARE(QApplication::focusWidget(), elsewhere);
    QCOMPARE(box->selectedText(), text);
    QVERIFY(window.isVisible());
  }
  box->setText("100");
  QVERIFY(window.NumberCheck(*box, 0, 9999999));
}

QTEST_MAIN(NumberCheckTest)
#include "number_check_test.moc"
