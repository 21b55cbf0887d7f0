// The kept font size's file text, read back only when it is exactly what
// was written with a size the panel may use; and the digest of the texts,
// which changes with any text, control kind or control size.

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <string>

#include "ui/controls/font_size_memory.h"
#include "ui/controls/panel_font_choice.h"

using kerrow::ui::ReadRememberedFontSize;
using kerrow::ui::RememberedFontSize;
using kerrow::ui::WriteRememberedFontSize;

// Passes remembered sizes from the writer to the reader as strings, without touching a file, then
// gives the reader texts it must refuse, nearly all of them made by altering kGood. The digest
// test stands apart: it takes one base digest and compares others with it, changing one thing at a
// time. The tests share nothing but the constant kGood, so their order does not matter. Declaring
// std::string as a meta-type lets a QtTest data column carry it.
Q_DECLARE_METATYPE(std::string)

namespace {

// Four lines, each ended by a line feed: heading, setting, digest of the texts, size in pixels.
const std::string kGood =
    "kerrow-control panel font size 1\nQt 6.4.2; xcb; fusion; IPAGothic; scale 1\n"
    "0123456789abcdef\n10\n";

}  // namespace

class FontSizeMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void writtenTextReadsBack();
  void lineBreaksInAFieldCannotAddLines();
  void anythingElseIsNotASize_data();
  void anythingElseIsNotASize();
  void digestFollowsTextsKindsAndSizes();
};

void FontSizeMemoryTest::writtenTextReadsBack() {
  for (int pixels = 8; pixels <= 12; ++pixels) {
    const RememberedFontSize kept{"Qt 6.4.2; offscreen; fusion; IPAGothic; scale 1.25",
                                  "812863e610df7c10", pixels};
    const auto back = ReadRememberedFontSize(WriteRememberedFontSize(kept));
    // QVERIFY leaves the function on failure, so an empty result is never dereferenced below.
    QVERIFY(back.has_value());
    QCOMPARE(back->setting, kept.setting);
    QCOMPARE(back->texts, kept.texts);
    QCOMPARE(back->pixels, pixels);
  }
  QVERIFY(ReadRememberedFontSize(kGood).has_value());
}

void FontSizeMemoryTest::lineBreaksInAFieldCannotAddLines() {
  const RememberedFontSize kept{"a\nb\r", "c\n", 9};
  const std::string text = WriteRememberedFontSize(kept);
  const auto back = ReadRememberedFontSize(text);
  QVERIFY(back.has_value());
  // Each line break character comes back as one space, so "a\nb\r" keeps its four characters and
  // the text keeps its four lines.
  QCOMPARE(back->setting, std::string("a b "));
  QCOMPARE(back->texts, std::string("c "));
  QCOMPARE(back->pixels, 9);
}

void FontSizeMemoryTest::anythingElseIsNotASize_data() {
  QTest::addColumn<std::string>("text");
  // Replaces the first match only, and `from` must occur in kGood: otherwise find() gives npos and
  // replace() throws. The size rows include the line breaks around 10 so that they match the whole
  // size line.
  const auto with = [](const std::string& from, const std::string& to) {
    std::string text = kGood;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  QTest::newRow("empty") << std::string();
  QTest::newRow("no last line break") << kGood.substr(0, kGood.size() - 1);
  QTest::newRow("another first line") << with("size 1", "size 2");
  QTest::newRow("a line short") << with("0123456789abcdef\n", "");
  QTest::newRow("a line more") << kGood + "10\n";
  QTest::newRow("CR LF") << with("\n10\n", "\r\n10\r\n");
  // Sizes 8 to 12 read back above, so 13 and 7 are the nearest values outside the range.
  QTest::newRow("too large") << with("\n10\n", "\n13\n");
  QTest::newRow("too small") << with("\n10\n", "\n7\n");
  QTest::newRow("zero") << with("\n10\n", "\n0\n");
  QTest::newRow("negative") << with("\n10\n", "\n-9\n");
  // This row and the next two hold 9, 10 and 9, all within the range: they must fail for their
  // spelling, not their value.
  QTest::newRow("sign") << with("\n10\n", "\n+9\n");
  QTest::newRow("leading zeros") << with("\n10\n", "\n010\n");
  QTest::newRow("space") << with("\n10\n", "\n 9\n");
  QTest::newRow("empty size") << with("\n10\n", "\n\n");
  QTest::newRow("not a number") << with("\n10\n", "\nten\n");
  // Twenty digits, more than 64 bits can hold, so the number must be refused rather than wrapped
  // or cut short.
  QTest::newRow("huge") << with("\n10\n", "\n99999999999999999999\n");
}

void FontSizeMemoryTest::anythingElseIsNotASize() {
  QFETCH(std::string, text);
  QVERIFY(!ReadRememberedFontSize(text).has_value());
}

void FontSizeMemoryTest::digestFollowsTextsKindsAndSizes() {
  QWidget window;
  auto* label = new QLabel(&window);
  auto* button = new QPushButton(&window);
  label->resize(100, 20);
  button->resize(100, 20);
  const auto digest = [](const kerrow::ui::TextsToFit& texts) {
    return kerrow::ui::TextsDigest(texts);
  };
  const std::string base = digest({{label, QStringLiteral("停止")}});
  QCOMPARE(base.size(), std::size_t{16});
  QCOMPARE(digest({{label, QStringLiteral("停止")}}), base);
  QVERIFY(digest({{label, QStringLiteral("動作中")}}) != base);
  // The button has the label's size and text, so only the kind of control can change the digest.
  QVERIFY(digest({{button, QStringLiteral("停止")}}) != base);
  QVERIFY(digest({{label, QStringLiteral("停止")}, {label, QStringLiteral("停止")}}) != base);
  label->resize(101, 20);
  QVERIFY(digest({{label, QStringLiteral("停止")}}) != base);
}

QTEST_MAIN(FontSizeMemoryTest)
#include "font_size_memory_test.moc"
