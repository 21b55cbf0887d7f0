// A program that builds in its PNG plug-in as the two programs do
// (import_png_reader.h) reads the style's PNG frame images, and draws a
// frame in the Fusion style as the panel's first paint does, without
// loading any of the image-format plug-ins installed (GIF, ICO, JPEG with
// libjpeg on Debian). Linux only: the libraries mapped are read from
// /proc/self/maps.

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QtTest>

#include "ui/images/import_png_reader.h"

namespace {

const char kFrameImage[] = ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";

// The image-format plug-ins this process has mapped, one line of
// /proc/self/maps each.
QStringList ImagePluginsMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) return {QStringLiteral("(no maps)")};
  QStringList found;
  const QList<QByteArray> lines = maps.readAll().split('\n');
  for (const QByteArray& line : lines) {
    if (line.contains("/imageformats/") || line.contains("libjpeg"))
      found.append(QString::fromLocal8Bit(line));
  }
  found.removeDuplicates();
  return found;
}

}  // namespace

class PngReaderLoadingTest : public QObject {
  Q_OBJECT

 private slots:
  void styleImagesLoadNoPlugin();
};

void PngReaderLoadingTest::styleImagesLoadNoPlugin() {
#ifndef Q_OS_LINUX
  QTest::qSkip("reads /proc/self/maps", __FILE__, __LINE__);
  return;
#endif
  QVERIFY2(QFile::exists(QString::fromLatin1(kFrameImage)), kFrameImage);
  QCOMPARE(ImagePluginsMapped(), QStringList());

  const QPixmap frame(QString::fromLatin1(kFrameImage));
  QVERIFY(!frame.isNull());

  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* box = new QGroupBox(QStringLiteral("移動方法"), &window);
  new QLabel(QStringLiteral("速度"), box);
  layout->addWidget(box);
  window.resize(200, 120);
  QVERIFY(!window.grab().isNull());

  QCOMPARE(ImagePluginsMapped(), QStringList());
}

QTEST_MAIN(PngReaderLoadingTest)
#include "png_reader_loading_test.moc"
