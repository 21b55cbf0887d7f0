// A refused open, from the driver's numbers to the operator's words: what
// the library left in iberr and ibcntl (with, for linux-gpib, whether the
// device file and the configuration file are there) gives the reason the
// driver layer returns, and the reason gives the window's message and the
// English line on standard error. Each row names the words that make the
// message useful: the cause and the command that mends it.

#include <QtTest>
#include <string>

#include "link/gpib_driver.h"
#include "link/open_failure.h"
#include "link/system/open_failure_reason.h"
#include "ui/window/open_failure_words.h"

using kerrow::link::LinuxGpibFiles;
using kerrow::link::OpenFailure;
Q_DECLARE_METATYPE(OpenFailure)

namespace {

// linux-gpib's numbers, as Linux has them.
constexpr int kEDVR = 0;
constexpr int kENEB = 7;
constexpr int kEARG = 4;
constexpr int kECNF = 17;
constexpr long kENOENT = 2;
constexpr long kEACCES = 13;
constexpr long kEPERM = 1;
constexpr long kENODEV = 19;
constexpr long kEIO = 5;
constexpr long kEBADF = 9;

enum class Family { LinuxGpib, Ni };

// The device file (and whether this user may open it), the configuration.
constexpr LinuxGpibFiles kBoth{true, true, true};
constexpr LinuxGpibFiles kClosedDeviceFile{true, false, true};
constexpr LinuxGpibFiles kConfigurationOnly{false, false, true};
constexpr LinuxGpibFiles kNeither{false, false, false};
constexpr LinuxGpibFiles kDeviceFileOnly{true, true, false};

}  // namespace
Q_DECLARE_METATYPE(Family)
Q_DECLARE_METATYPE(LinuxGpibFiles)

class OpenFailureWordsTest : public QObject {
  Q_OBJECT

 private slots:
  void fromNumbersToWords_data();
  void fromNumbersToWords();
};

void OpenFailureWordsTest::fromNumbersToWords_data() {
  QTest::addColumn<Family>("family");
  QTest::addColumn<int>("iberr");
  QTest::addColumn<long>("ibcntl");
  QTest::addColumn<LinuxGpibFiles>("files");
  QTest::addColumn<OpenFailure>("reason");
  // In the window's message, then in the line on standard error.
  QTest::addColumn<QStringList>("japanese");
  QTest::addColumn<QStringList>("english");

  const QStringList noDevice{"/dev/gpib0 がありません", "カーネルモジュール",
                             "sudo gpib_config --minor 0", "英語のガイド"};
  const QStringList noDeviceLine{"cannot open GPIB board 0", "no device file /dev/gpib0",
                                 "kernel module", "sudo gpib_config --minor 0"};
  const QStringList noConfiguration{
      "/etc/gpib.conf", "IB_CONFIG", "make install", "ひな形", "sudo gpib_config --minor 0",
      "英語のガイド"};
  const QStringList noConfigurationLine{"/etc/gpib.conf", "missing or unreadable", "make install",
                                        "sudo gpib_config --minor 0"};
  const QStringList denied{"/dev/gpib0 を開く権限", "sudo groupadd gpib",
                           "sudo usermod -aG gpib $USER", "ログインし直して", "英語のガイド"};
  const QStringList deniedLine{"/dev/gpib0 may not be opened by this user", "sudo groupadd gpib",
                               "sudo usermod -aG gpib $USER", "log in again"};
  const QStringList notConfigured{"/dev/gpib0 にボードが設定されていません",
                                  "sudo gpib_config --minor 0", "英語のガイド"};
  const QStringList notConfiguredLine{"no board is configured on /dev/gpib0",
                                      "sudo gpib_config --minor 0"};
  const QStringList none;

  QTest::newRow("linux-gpib: no /dev/gpib0, module not loaded")
      << Family::LinuxGpib << kEDVR << kENOENT << kConfigurationOnly << OpenFailure::kNoDeviceFile
      << noDevice << noDeviceLine;
  // The configuration is read before the device file is opened: with the
  // device file there, ENOENT was the configuration's.
  QTest::newRow("linux-gpib: ENOENT with the device file there")
      << Family::LinuxGpib << kEDVR << kENOENT << kBoth << OpenFailure::kNoConfiguration
      << noConfiguration << noConfigurationLine;
  QTest::newRow("linux-gpib: ENOENT and no configuration file")
      << Family::LinuxGpib << kEDVR << kENOENT << kNeither << OpenFailure::kNoConfiguration
      << noConfiguration << noConfigurationLine;
  QTest::newRow("linux-gpib: ENOENT, device file but no configuration")
      << Family::LinuxGpib << kEDVR << kENOENT << kDeviceFileOnly << OpenFailure::kNoConfiguration
      << noConfiguration << noConfigurationLine;
  QTest::newRow("linux-gpib 4.3.7: configuration not parsed (ECNF)")
      << Family::LinuxGpib << kECNF << 0L << kBoth << OpenFailure::kNoConfiguration
      << noConfiguration << noConfigurationLine;
  // linux-gpib 4.3 as it is: the device file's errno is overwritten by the
  // status call that follows on the descriptor it never got (EBADF).
  QTest::newRow("linux-gpib 4.3: EBADF, no device file")
      << Family::LinuxGpib << kEDVR << kEBADF << kConfigurationOnly << OpenFailure::kNoDeviceFile
      << noDevice << noDeviceLine;
  QTest::newRow("linux-gpib 4.3: EBADF, device file closed to the user")
      << Family::LinuxGpib << kEDVR << kEBADF << kClosedDeviceFile << OpenFailure::kDeviceFileDenied
      << denied << deniedLine;
  QTest::newRow("linux-gpib 4.3: EBADF, device file open to the user")
      << Family::LinuxGpib << kEDVR << kEBADF << kBoth << OpenFailure::kUnexplained << none << none;
  QTest::newRow("linux-gpib: device file not open to the user (EACCES)")
      << Family::LinuxGpib << kEDVR << kEACCES << kBoth << OpenFailure::kDeviceFileDenied << denied
      << deniedLine;
  QTest::newRow("linux-gpib: device file not open to the user (EPERM)")
      << Family::LinuxGpib << kEDVR << kEPERM << kBoth << OpenFailure::kDeviceFileDenied << denied
      << deniedLine;
  QTest::newRow("linux-gpib: no board configured on the device file (ENODEV)")
      << Family::LinuxGpib << kEDVR << kENODEV << kBoth << OpenFailure::kBoardNotConfigured
      << notConfigured << notConfiguredLine;
  // What the driver cannot tell has no message: the status box alone.
  QTest::newRow("linux-gpib: another system error")
      << Family::LinuxGpib << kEDVR << kEIO << kBoth << OpenFailure::kUnexplained << none << none;
  QTest::newRow("linux-gpib: EDVR without a count (no accessors)")
      << Family::LinuxGpib << kEDVR << 0L << kBoth << OpenFailure::kUnexplained << none << none;
  QTest::newRow("linux-gpib: a refused address (EARG)")
      << Family::LinuxGpib << kEARG << kENOENT << kBoth << OpenFailure::kUnexplained << none
      << none;
  // linux-gpib's ENEB is a full descriptor table, not a missing board.
  QTest::newRow("linux-gpib: descriptor table full (ENEB)")
      << Family::LinuxGpib << kENEB << 0L << kBoth << OpenFailure::kUnexplained << none << none;
  QTest::newRow("NI: no interface at the index (ENEB)")
      << Family::Ni << kENEB << 0L << kNeither << OpenFailure::kNoInterface
      << QStringList{"GPIB0 に GPIB インタフェース", "NI MAX"}
      << QStringList{"no GPIB interface is installed or configured as GPIB0", "NI MAX"};
  QTest::newRow("NI: driver error (EDVR)")
      << Family::Ni << kEDVR << kENOENT << kNeither << OpenFailure::kUnexplained << none << none;
}

void OpenFailureWordsTest::fromNumbersToWords() {
  QFETCH(Family, family);
  QFETCH(int, iberr);
  QFETCH(long, ibcntl);
  QFETCH(LinuxGpibFiles, files);
  QFETCH(OpenFailure, reason);
  QFETCH(QStringList, japanese);
  QFETCH(QStringList, english);

  const OpenFailure seen = family == Family::LinuxGpib
                               ? kerrow::link::LinuxGpibOpenFailure(iberr, ibcntl, files)
                               : kerrow::link::NiOpenFailure(iberr);
  QCOMPARE(seen, reason);

  const QString message = QString::fromStdString(kerrow::ui::OpenFailureWords(seen, 0));
  const QString line = QString::fromStdString(kerrow::link::OpenFailureLine(seen, 0));
  QCOMPARE(message.isEmpty(), japanese.isEmpty());
  QCOMPARE(line.isEmpty(), english.isEmpty());
  for (const QString& words : japanese) QVERIFY2(message.contains(words), qPrintable(words));
  for (const QString& words : english) QVERIFY2(line.contains(words), qPrintable(words));
  // One line, so that it reads as one with the program's other lines.
  QVERIFY(!line.contains('\n'));
  // Every message starts with the board that would not open.
  if (!message.isEmpty())
    QVERIFY(message.startsWith(QString::fromUtf8("GPIB ボード 0 を開けません。")));
}

QTEST_MAIN(OpenFailureWordsTest)
#include "open_failure_words_test.moc"
