#pragma once
// Builds the program's own PNG plug-in (png_reader_plugin.h) into the
// program, where the toolkit has its built-in PNG reader to hand PNGs to
// (the build then links kerrow_ui_images, which defines
// KERROW_PNG_READER_PLUGIN); elsewhere the toolkit reads images as it
// always does. Include once, in the program's main file.

#ifdef KERROW_PNG_READER_PLUGIN
#include <QtPlugin>
Q_IMPORT_PLUGIN(PngReaderPlugin)
#endif
