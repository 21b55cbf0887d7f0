#pragma once
// Builds the program's own PNG plug-in (png_reader_plugin.h) into the
// program, where the toolkit has its built-in PNG reader to hand PNGs to;
// elsewhere the toolkit reads images as it always does. Include once, in
// the program's main file.

#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(imageformat_png)
#include <QtPlugin>
Q_IMPORT_PLUGIN(PngReaderPlugin)
#endif
