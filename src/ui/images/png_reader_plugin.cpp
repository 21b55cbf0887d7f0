#include "ui/images/png_reader_plugin.h"

#include "ui/images/png_read_handler.h"

namespace kerrow::ui {

QImageIOPlugin::Capabilities PngReaderPlugin::capabilities(QIODevice* device,
                                                           const QByteArray& format) const {
  // The toolkit's own reader, asked by one of this plug-in's handlers, looks
  // for the plug-in keyed "png" first: it must go on to its built-in one.
  if (PngReadHandler::AskingToolkitsReader()) return {};
  // No device: which formats the plug-in reads at all (the lists of
  // supported formats and MIME types).
  if (device == nullptr) return format == "png" ? Capabilities(CanRead) : Capabilities();
  // A format named other than PNG is another plug-in's; with none named the
  // reader is guessing from the contents.
  if (!format.isEmpty() && format != "png") return {};
  // A file named .png that holds something else (a JPEG, say) is left to the
  // toolkit's usual detection, which finds what it holds.
  return PngReadHandler::StartsAsPng(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* PngReaderPlugin::create(QIODevice* device, const QByteArray& /*format*/) const {
  // Only ever asked for PNG ("png", or none named and PNG's signature).
  auto* handler = new PngReadHandler;
  handler->setDevice(device);
  handler->setFormat("png");
  return handler;
}

}  // namespace kerrow::ui
