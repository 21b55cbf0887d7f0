#pragma once
// ui/images/: the program's own image-format plug-in for PNG, which hands
// every PNG to the toolkit's built-in PNG reader. The window reads PNG files
// only (the style's frame images), but the toolkit's reader, given a file
// with no format named (as the style gives its images), asks every
// installed image-format plug-in whether it reads that suffix before it
// uses its own PNG reader: each one is a library loaded (GIF, ICO, JPEG and
// libjpeg on Debian) that the window never uses. The reader asks the first
// plug-in whose keys name the file's suffix first, so a plug-in keyed "png"
// built into the program answers alone, and the others are never loaded.
// It decodes nothing itself (png_read_handler.h): the pixels, the colour
// and gamma handling and the texts stay the toolkit's own, and writing PNG
// stays the toolkit's too.
//
// Built into each program (import_png_reader.h) where the toolkit has its
// own PNG reader.

#include <QImageIOPlugin>

namespace kerrow::ui {

class PngReaderPlugin final : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "png_reader_plugin.json")

 public:
  // Reads ("png", or a device whose first bytes are PNG's signature), never
  // writes. Says it cannot read while one of its handlers is asking the
  // toolkit's own reader, which then takes the file itself.
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
  QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};

}  // namespace kerrow::ui
