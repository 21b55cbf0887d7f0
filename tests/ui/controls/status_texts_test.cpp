// What the status box shows for each outcome of an open and each reading of
// a status query: the window's fixed texts.

#include <QtTest>

#include "ui/controls/status_texts.h"

using kerrow::link::OpenOutcome;
using kerrow::protocol::StatusReading;
// QtTest keeps column values in QVariant, so addColumn and QFETCH compile for these enums only
// once they are declared as metatypes.
Q_DECLARE_METATYPE(StatusReading)
Q_DECLARE_METATYPE(OpenOutcome)

class StatusTextsTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest pairs the slots by name: reading_data fills the table, then reading runs once for each
  // row; open_data and open work alike.
  void reading_data();
  void reading();
  void open_data();
  void open();
  void everyTextOnce();
};

void StatusTextsTest::reading_data() {
  QTest::addColumn<StatusReading>("reading");
  QTest::addColumn<QString>("text");
  const auto row = [](const char* name, StatusReading reading, const char* text) {
    QTest::newRow(name) << reading << QString::fromUtf8(text);
  };
  row("axis not selectable", StatusReading::AxisNotSelectable, "軸選択不可能");
  row("in motion", StatusReading::InMotion, "動作中");
  row("origin detected", StatusReading::OriginDetected, "原点検出");
  row("stage not connected", StatusReading::StageNotConnected, "ステージ未接続");
  row("CW limit", StatusReading::CwLimit, "ＣＷリミット検出");
  row("CCW limit", StatusReading::CcwLimit, "ＣＣＷリミット検出");
  row("stopped", StatusReading::Stopped, "停止");
  // GPIB is in full-width letters here but in ASCII in the "refused" text below; the comparison is
  // exact, so the two forms are not interchangeable.
  row("query not sent", StatusReading::NotSent, "ＧＰＩＢ送信エラー発生");
  row("reply not received", StatusReading::NotReceived, "ＧＰＩＢ受信エラー発生");
}

void StatusTextsTest::reading() {
  QFETCH(StatusReading, reading);
  QFETCH(QString, text);
  QCOMPARE(QString::fromUtf8(kerrow::ui::StatusBoxText(reading)), text);
}

void StatusTextsTest::open_data() {
  QTest::addColumn<OpenOutcome>("outcome");
  QTest::addColumn<QString>("text");  // null: the box is left as it is
  // QString() is null, which open() tells apart from an empty text: QString::fromUtf8("") would
  // not be null and would fail there.
  QTest::newRow("opened") << OpenOutcome::Opened << QString();
  QTest::newRow("refused") << OpenOutcome::Refused << QString::fromUtf8("GPIB接続エラー");
  QTest::newRow("no listener") << OpenOutcome::NoListener
                               << QString::fromUtf8("デバイスが見つかりません");
  QTest::newRow("in use") << OpenOutcome::InUse << QString::fromUtf8("他のパネルで使用中");
}

void StatusTextsTest::open() {
  QFETCH(OpenOutcome, outcome);
  QFETCH(QString, text);
  const char* shown = kerrow::ui::OpenFailureText(outcome);
  // Both must be null or neither; a mismatch ends the row here, before the texts are compared.
  QCOMPARE(shown == nullptr, text.isNull());
  if (shown != nullptr) QCOMPARE(QString::fromUtf8(shown), text);
}

void StatusTextsTest::everyTextOnce() {
  // The caption-fit check measures these: the twelve texts, each once.
  QStringList texts;
  for (const char* text : kerrow::ui::AllStatusBoxTexts()) texts << QString::fromUtf8(text);
  // Nine readings and three open failures make twelve. The size is taken first, because
  // removeDuplicates changes the list; its result is the number of entries removed.
  QCOMPARE(texts.size(), 12);
  QCOMPARE(texts.removeDuplicates(), 0);
}

QTEST_MAIN(StatusTextsTest)
#include "status_texts_test.moc"
