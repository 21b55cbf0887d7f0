#include "ui/images/png_read_handler.h"

#include <QIODevice>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kerrow::ui {

namespace {

// How many handlers on this thread are asking the toolkit's reader now (one,
// unless a PNG is read while one is being read).
thread_local int askingDepth = 0;

// While it lives, this thread's handlers are asking the toolkit's reader.
class ToolkitsTurn {
 public:
  ToolkitsTurn() { ++askingDepth; }
  ~ToolkitsTurn() { --askingDepth; }
  ToolkitsTurn(const ToolkitsTurn&) = delete;
  ToolkitsTurn& operator=(const ToolkitsTurn&) = delete;
};

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int kSignatureSize = 8;

}  // namespace

PngReadHandler::PngReadHandler() = default;
PngReadHandler::~PngReadHandler() = default;

bool PngReadHandler::StartsAsPng(QIODevice* device) {
  if (device == nullptr || !device->isReadable()) return false;
  return device->peek(kSignatureSize) == QByteArray::fromRawData(kSignature, kSignatureSize);
}

bool PngReadHandler::AskingToolkitsReader() { return askingDepth > 0; }

QImageReader& PngReadHandler::ToolkitsReader() const {
  if (!toolkits_ || toolkits_->device() != device()) {
    toolkits_ = std::make_unique<QImageReader>(device(), QByteArray("png"));
    // Then only the plug-in keyed "png" and the built-in handlers are asked.
    toolkits_->setAutoDetectImageFormat(false);
  }
  return *toolkits_;
}

bool PngReadHandler::canRead() const {
  // Once reading has begun the device has moved on: the toolkit's reader
  // knows whether it can go on (not after a failed read).
  if (toolkits_ && toolkits_->device() == device()) {
    ToolkitsTurn turn;
    return toolkits_->canRead();
  }
  // Asked while the toolkit chooses this handler, under its lock: the
  // signature only.
  if (!StartsAsPng(device())) return false;
  setFormat("png");
  return true;
}

bool PngReadHandler::read(QImage* image) {
  ToolkitsTurn turn;
  return ToolkitsReader().read(image);
}

bool PngReadHandler::supportsOption(ImageOption option) const {
  // The toolkit's PNG reader also takes Gamma, CompressionRatio and a
  // Description to write, which its image reader never gives or asks a
  // reading handler for: writing never comes here.
  return option == Size || option == ImageFormat || option == ScaledSize || option == Quality ||
         option == Description;
}

QVariant PngReadHandler::option(ImageOption option) const {
  ToolkitsTurn turn;
  QImageReader& reader = ToolkitsReader();
  switch (option) {
    case Size:
      return reader.size();
    case ImageFormat:
      return static_cast<int>(reader.imageFormat());
    case ScaledSize:
      return reader.scaledSize();
    case Quality:
      return reader.quality();
    case Description: {
      // The file's texts as the toolkit's reader gives them, "key: text"
      // paragraphs, which the reader above reads back into the same texts.
      QString description;
      const QStringList keys = reader.textKeys();
      for (const QString& key : keys) {
        if (!description.isEmpty()) description += QStringLiteral("\n\n");
        description += key + QStringLiteral(": ") + reader.text(key);
      }
      return description;
    }
    default:
      return {};
  }
}

void PngReadHandler::setOption(ImageOption option, const QVariant& value) {
  ToolkitsTurn turn;
  QImageReader& reader = ToolkitsReader();
  switch (option) {
    case ScaledSize:
      reader.setScaledSize(value.toSize());
      break;
    case Quality:
      reader.setQuality(value.toInt());
      break;
    default:
      break;
  }
}

}  // namespace kerrow::ui
