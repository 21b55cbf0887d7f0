#include "app/font_size_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <string>
#include <utility>

namespace kerrow::app {

namespace {

// Far more than a kept size takes; a larger file is not one of ours.
constexpr qint64 kLongestFile = 4096;

}  // namespace

FontSizeFile::FontSizeFile()
    : path_(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
            QStringLiteral("/kerrow-control/panel-font-size")) {}

std::optional<ui::RememberedFontSize> FontSizeFile::Recall() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.read(kLongestFile + 1);
  if (bytes.size() > kLongestFile) return std::nullopt;
  return ui::ReadRememberedFontSize(bytes.toStdString());
}

void FontSizeFile::Keep(const ui::RememberedFontSize& remembered) {
  if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return;
  // Written whole or not at all, so that another panel starting meanwhile
  // reads the old size or the new one.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return;
  const std::string text = ui::WriteRememberedFontSize(remembered);
  if (file.write(text.data(), static_cast<qint64>(text.size())) !=
      static_cast<qint64>(text.size())) {
    file.cancelWriting();
    return;
  }
  file.commit();
}

}  // namespace kerrow::app
