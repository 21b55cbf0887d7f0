#pragma once
// Reads one PNG for the toolkit's image reader by handing its device to the
// toolkit's own built-in PNG reader: a second QImageReader on the same
// device with the format named and no detection, which asks only the
// plug-in keyed "png" (this program's, which declines while a handler of
// its own is asking) and then its built-in handlers. So the image, its
// format and its texts are exactly what the toolkit gives when no plug-in
// is installed (its colour space from the file's gamma and colour chunks
// included), and every option the toolkit's image reader gives its PNG
// reader is passed on to it unchanged.

#include <QImageIOHandler>
#include <memory>

class QImageReader;

namespace kerrow::ui {

class PngReadHandler final : public QImageIOHandler {
 public:
  PngReadHandler();
  ~PngReadHandler() override;
  PngReadHandler(const PngReadHandler&) = delete;
  PngReadHandler& operator=(const PngReadHandler&) = delete;

  bool canRead() const override;
  bool read(QImage* image) override;

  // The options of the toolkit's PNG reader, no more, so that the toolkit's
  // reader does for the others (clipping) what it does for its own.
  bool supportsOption(ImageOption option) const override;
  QVariant option(ImageOption option) const override;
  void setOption(ImageOption option, const QVariant& value) override;

  // Whether the device's next bytes are PNG's signature; peeks, reads
  // nothing away.
  static bool StartsAsPng(QIODevice* device);

  // True while a handler on this thread is asking the toolkit's own reader.
  static bool AskingToolkitsReader();

 private:
  // The toolkit's reader on this handler's device, made when first needed:
  // never while the toolkit is choosing this handler (it holds a lock then
  // that a reader of its own would take again).
  QImageReader& ToolkitsReader() const;

  mutable std::unique_ptr<QImageReader> toolkits_;
  bool failed_ = false;
};

}  // namespace kerrow::ui
