#pragma once
// The panel's font size kept between starts in the user's cache folder
// (kerrow-control/panel-font-size under the system's cache location:
// ~/.cache on Linux, %LOCALAPPDATA%\cache on Windows), shared by both
// programs, whose windows are the same. A file that cannot be read or
// written only costs the measuring at the next start.

#include <QString>
#include <optional>
#include <utility>

#include "ui/controls/font_size_memory.h"

namespace kerrow::app {

class FontSizeFile final : public ui::FontSizeMemory {
 public:
  // The file at its usual place.
  FontSizeFile();
  explicit FontSizeFile(QString path) : path_(std::move(path)) {}

  std::optional<ui::RememberedFontSize> Recall() override;
  void Keep(const ui::RememberedFontSize& remembered) override;

 private:
  QString path_;
};

}  // namespace kerrow::app
