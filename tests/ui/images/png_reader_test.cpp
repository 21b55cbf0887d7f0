// The program's PNG plug-in reads every image as the toolkit does without
// it: the same image (pixels, format, size, colour space, texts), the same
// answers before the read (size, format, texts) and the same failures, from
// a file and from a buffer, through QImageReader, QPixmap and QIcon; files
// named .png that hold something else still load as the toolkit finds them.
//
// Every case is read first by the toolkit alone, then the plug-in is
// registered (as Q_IMPORT_PLUGIN does at a program's start) and every case
// is read again.

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtTest>
#include <functional>

#include "ui/images/png_reader_plugin.h"

// The plug-in's registration function, which Q_IMPORT_PLUGIN names.
extern const QStaticPlugin qt_static_plugin_PngReaderPlugin();

namespace {

// What reading one case one way gives: each reader fresh, asked as the
// toolkit's callers ask.
struct Reading {
  // Asked before the read, then read.
  QSize size;
  QImage::Format imageFormat = QImage::Format_Invalid;
  QByteArray formatName;
  bool canRead = false;
  QMap<QString, QString> texts;
  bool read = false;
  QImageReader::ImageReaderError error = QImageReader::UnknownError;
  QImage image;
  // Read at half size, and a clipped part.
  QImage scaled;
  QImage clipped;
};

// A reader, and the buffer it reads when it reads one (which outlives it).
struct OpenReader {
  std::unique_ptr<QBuffer> buffer;
  std::unique_ptr<QImageReader> reader;
};
using ReaderMaker = std::function<OpenReader()>;

QImage ReadWith(const ReaderMaker& make, const std::function<void(QImageReader&)>& setUp) {
  OpenReader open = make();
  setUp(*open.reader);
  return open.reader->read();
}

Reading ReadAll(const ReaderMaker& make) {
  Reading r;
  OpenReader open = make();
  QImageReader* reader = open.reader.get();
  r.size = reader->size();
  r.imageFormat = reader->imageFormat();
  r.formatName = reader->format();
  r.canRead = reader->canRead();
  for (const QString& key : reader->textKeys()) r.texts.insert(key, reader->text(key));
  // (The image a failed read leaves behind is not the caller's: the
  // toolkit's callers take a null image instead, as here.)
  r.image = reader->read();
  r.read = !r.image.isNull();
  r.error = reader->error();
  r.scaled = ReadWith(make, [](QImageReader& rd) { rd.setScaledSize(QSize(5, 3)); });
  r.clipped = ReadWith(make, [](QImageReader& rd) { rd.setClipRect(QRect(2, 1, 4, 3)); });
  return r;
}

// A small image of each kind the PNG writer keeps apart.
QImage WithAlpha() {
  QImage image(11, 7, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgba(x * 23, y * 36, 200 - x * 9, 30 + (x + y) * 13));
  }
  image.setText(QStringLiteral("Title"), QStringLiteral("枠の画像"));
  image.setText(QStringLiteral("Comment"), QStringLiteral("drawn by the test"));
  return image;
}

QImage Grey() {
  QImage image(9, 6, QImage::Format_Grayscale8);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 28, x * 28, x * 28));
  }
  return image;
}

QImage Indexed() {
  QImage image(8, 5, QImage::Format_Indexed8);
  image.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0)});
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, static_cast<uint>((x + y) % 3));
  }
  return image;
}

QImage LinearDeep() {
  QImage image(10, 6, QImage::Format_RGBA64);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      image.setPixelColor(x, y, QColor::fromRgba64(x * 6000, y * 9000, 40000, 65535 - x * 3000));
  }
  image.setColorSpace(QColorSpace::SRgbLinear);
  return image;
}

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) qFatal("the test cannot write its %s image", format);
  return bytes;
}

// One case: the bytes of a file, the name it has, and whether the toolkit
// reads an image from them.
struct Case {
  const char* name;
  QString fileName;
  QByteArray bytes;
  bool readable;
};

const char* const kWays[] = {"file name", "buffer", "buffer, format png", "QPixmap", "QIcon"};

Reading ReadOneWay(const QString& way, const QString& path, const QByteArray& bytes) {
  if (way == "QPixmap" || way == "QIcon") {
    // The pixmap cache would hand back the pixmap read first.
    QPixmapCache::clear();
    Reading r;
    r.image =
        way == "QPixmap" ? QPixmap(path).toImage() : QIcon(path).pixmap(QSize(11, 7)).toImage();
    r.read = !r.image.isNull();
    return r;
  }
  if (way == "file name")
    return ReadAll([path] { return OpenReader{nullptr, std::make_unique<QImageReader>(path)}; });
  const QByteArray format = way == "buffer" ? QByteArray() : QByteArray("png");
  return ReadAll([bytes, format] {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    auto reader = std::make_unique<QImageReader>(buffer.get(), format);
    return OpenReader{std::move(buffer), std::move(reader)};
  });
}

}  // namespace

class PngReaderTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void readsAsTheToolkit_data();
  void readsAsTheToolkit();
  void readsOnlyPng();
  void writingStaysTheToolkits();

 private:
  QTemporaryDir dir_;
  QList<Case> cases_;
  QMap<QString, Reading> toolkitAlone_;  // "case/way"
  QMap<QString, QByteArray> writtenAlone_;
};

void PngReaderTest::initTestCase() {
  QVERIFY(dir_.isValid());
  const QByteArray alpha = Encoded(WithAlpha(), "png");
  cases_ = {
      {"with alpha and texts", "alpha.png", alpha, true},
      {"grey", "grey.png", Encoded(Grey(), "png"), true},
      {"indexed with alpha", "indexed.png", Encoded(Indexed(), "png"), true},
      {"16 bits, linear colour space", "linear.png", Encoded(LinearDeep(), "png"), true},
      {"PNG named .jpg", "alpha.jpg", alpha, true},
      {"PNG with no suffix", "alpha", alpha, true},
      {"cut in its image data", "cut-data.png", alpha.left(alpha.size() - 30), false},
      {"cut in its header", "cut-header.png", alpha.left(20), false},
      {"the signature only", "signature.png", alpha.left(8), false},
      {"BMP named .png", "bitmap.png", Encoded(Grey(), "bmp"), true},
  };
  if (QImageWriter::supportedImageFormats().contains("jpeg"))
    cases_.append({"JPEG named .png", "photo.png", Encoded(Grey(), "jpeg"), true});
  else
    qWarning("no JPEG plug-in installed: the case of a JPEG named .png is left out");

  for (const Case& c : std::as_const(cases_)) {
    QFile file(dir_.filePath(c.fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(c.bytes), c.bytes.size());
  }
  for (const Case& c : std::as_const(cases_)) {
    for (const char* way : kWays) {
      toolkitAlone_.insert(
          QString::fromLatin1(c.name) + '/' + way,
          ReadOneWay(QString::fromLatin1(way), dir_.filePath(c.fileName), c.bytes));
    }
  }
  for (const Case& c : std::as_const(cases_)) {
    QImage image;
    if (image.loadFromData(c.bytes)) writtenAlone_.insert(c.name, Encoded(image, "png"));
  }

  qRegisterStaticPluginFunction(qt_static_plugin_PngReaderPlugin());
}

void PngReaderTest::readsAsTheToolkit_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("way");
  for (int i = 0; i < cases_.size(); ++i) {
    for (const char* way : kWays)
      QTest::addRow("%s, %s", cases_[i].name, way) << i << QString::fromLatin1(way);
  }
}

void PngReaderTest::readsAsTheToolkit() {
  QFETCH(int, index);
  QFETCH(QString, way);
  const Case& c = cases_[index];
  const Reading alone = toolkitAlone_.value(QString::fromLatin1(c.name) + '/' + way);
  const Reading now = ReadOneWay(way, dir_.filePath(c.fileName), c.bytes);
  // A buffer read with "png" named is read as PNG only, whatever it holds.
  const bool named = way == QLatin1String("buffer, format png");
  QCOMPARE(alone.read, c.readable && (!named || c.bytes.startsWith("\x89PNG\r\n\x1a\n")));

  QCOMPARE(now.read, alone.read);
  QCOMPARE(now.error, alone.error);
  QCOMPARE(now.image.isNull(), alone.image.isNull());
  QCOMPARE(now.image.size(), alone.image.size());
  QCOMPARE(now.image.format(), alone.image.format());
  QCOMPARE(now.image.colorSpace(), alone.image.colorSpace());
  QCOMPARE(now.image.devicePixelRatio(), alone.image.devicePixelRatio());
  QCOMPARE(now.image, alone.image);
  for (const QString& key : alone.image.textKeys())
    QCOMPARE(now.image.text(key), alone.image.text(key));
  QCOMPARE(now.image.textKeys(), alone.image.textKeys());
  QCOMPARE(now.size, alone.size);
  QCOMPARE(now.imageFormat, alone.imageFormat);
  QCOMPARE(now.formatName, alone.formatName);
  QCOMPARE(now.canRead, alone.canRead);
  QCOMPARE(now.texts, alone.texts);
  QCOMPARE(now.scaled, alone.scaled);
  QCOMPARE(now.clipped, alone.clipped);
}

void PngReaderTest::readsOnlyPng() {
  const kerrow::ui::PngReaderPlugin plugin;
  QCOMPARE(plugin.capabilities(nullptr, "png"), QImageIOPlugin::CanRead);
  QCOMPARE(plugin.capabilities(nullptr, "jpeg"), QImageIOPlugin::Capabilities());

  QByteArray png = cases_.first().bytes;
  QBuffer pngBuffer(&png);
  QVERIFY(pngBuffer.open(QIODevice::ReadOnly));
  QCOMPARE(plugin.capabilities(&pngBuffer, "png"), QImageIOPlugin::CanRead);
  QCOMPARE(plugin.capabilities(&pngBuffer, QByteArray()), QImageIOPlugin::CanRead);
  QCOMPARE(plugin.capabilities(&pngBuffer, "gif"), QImageIOPlugin::Capabilities());
  // Asked without a byte read away.
  QCOMPARE(pngBuffer.pos(), 0);

  QByteArray bitmap = Encoded(Grey(), "bmp");
  QBuffer bitmapBuffer(&bitmap);
  QVERIFY(bitmapBuffer.open(QIODevice::ReadOnly));
  QCOMPARE(plugin.capabilities(&bitmapBuffer, "png"), QImageIOPlugin::Capabilities());
  QCOMPARE(plugin.capabilities(&bitmapBuffer, QByteArray()), QImageIOPlugin::Capabilities());

  // Listed once among the formats read, as before.
  QCOMPARE(QImageReader::supportedImageFormats().count("png"), 1);
  QCOMPARE(QImageReader::supportedMimeTypes().count("image/png"), 1);
}

void PngReaderTest::writingStaysTheToolkits() {
  for (const Case& c : std::as_const(cases_)) {
    if (!writtenAlone_.contains(c.name)) continue;
    QImage image;
    QVERIFY(image.loadFromData(c.bytes));
    QCOMPARE(Encoded(image, "png"), writtenAlone_.value(c.name));
  }
  QVERIFY(QImageWriter::supportedImageFormats().contains("png"));
}

QTEST_MAIN(PngReaderTest)
#include "png_reader_test.moc"
