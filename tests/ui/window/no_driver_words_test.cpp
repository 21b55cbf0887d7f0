// The window's message when no driver library loads, from the driver
// layer's findings for each kind of installation: the names and commands
// the operator needs, and nothing that means nothing to this installation's
// user.

#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "link/system/no_driver_advice.h"
#include "support/no_driver_wordings.h"
#include "ui/window/no_driver_words.h"

using kerrow::test::kNoDriverWordings;

class NoDriverWordsTest : public QObject {
  Q_OBJECT

 private slots:
  void fitTheInstallation_data();
  void fitTheInstallation();
};

void NoDriverWordsTest::fitTheInstallation_data() {
  QTest::addColumn<int>("row");
  for (int row = 0; row < static_cast<int>(kNoDriverWordings.size()); ++row) {
    QTest::newRow(kNoDriverWordings[row].name) << row;
  }
}

void NoDriverWordsTest::fitTheInstallation() {
  QFETCH(int, row);
  const kerrow::test::NoDriverWording& wording = kNoDriverWordings[row];
  const std::string words = kerrow::ui::NoDriverWords(kerrow::link::FindingsFor(
      wording.installation, wording.system, std::filesystem::u8path(wording.executable)));
  for (const auto* parts : {&wording.both, &wording.japanese}) {
    for (const char* part : *parts) {
      QVERIFY2(words.find(part) != std::string::npos,
               (std::string(part) + " missing from: " + words).c_str());
    }
  }
  for (const char* part : wording.neither) {
    QVERIFY2(words.find(part) == std::string::npos, (std::string(part) + " in: " + words).c_str());
  }
  QVERIFY(words.find('\r') == std::string::npos);
}

QTEST_GUILESS_MAIN(NoDriverWordsTest)
#include "no_driver_words_test.moc"
