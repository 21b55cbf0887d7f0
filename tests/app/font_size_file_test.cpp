// The kept font size's file: written whole, in a folder it makes, and read
// back; a missing, foreign, oversized or unwritable file is no size and no
// failure.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/font_size_file.h"

namespace kerrow::app {
namespace {

TEST(FontSizeFile, KeptSizeReadsBackFromAFolderItMade) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.path() + QStringLiteral("/cache/kerrow-control/panel-font-size");
  FontSizeFile file(path);
  EXPECT_FALSE(file.Recall().has_value());
  file.Keep({"Qt 6.4.2; xcb; fusion; IPAGothic; scale 1", "0123456789abcdef", 10});
  const auto back = FontSizeFile(path).Recall();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->setting, "Qt 6.4.2; xcb; fusion; IPAGothic; scale 1");
  EXPECT_EQ(back->texts, "0123456789abcdef");
  EXPECT_EQ(back->pixels, 10);
  // A new size replaces the old one.
  file.Keep({"Qt 6.4.2; xcb; fusion; IPAGothic; scale 1", "0123456789abcdef", 9});
  ASSERT_TRUE(file.Recall().has_value());
  EXPECT_EQ(file.Recall()->pixels, 9);
  EXPECT_EQ(QDir(folder.path() + QStringLiteral("/cache/kerrow-control")).entryList(QDir::Files),
            QStringList{QStringLiteral("panel-font-size")});
}

TEST(FontSizeFile, ForeignOrOversizedFileIsNoSize) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.path() + QStringLiteral("/panel-font-size");
  FontSizeFile file(path);
  file.Keep({"setting", "texts", 10});
  ASSERT_TRUE(file.Recall().has_value());
  {
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::Append));
    raw.write(QByteArray(5000, '#'));
  }
  EXPECT_FALSE(file.Recall().has_value());
  {
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
    raw.write("not ours\n");
  }
  EXPECT_FALSE(file.Recall().has_value());
}

TEST(FontSizeFile, UnwritablePlaceKeepsNothingAndFailsNothing) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A plain file where the folder would have to be.
  const QString blocker = folder.path() + QStringLiteral("/kerrow-control");
  {
    QFile raw(blocker);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  }
  FontSizeFile file(blocker + QStringLiteral("/panel-font-size"));
  file.Keep({"setting", "texts", 10});
  EXPECT_FALSE(file.Recall().has_value());
}

}  // namespace
}  // namespace kerrow::app
