#pragma once
// The window's message for an open the driver refused for a reason it could
// tell: the cause and the remedy, in Japanese, once per run (the status box
// says "GPIB接続エラー" as for every refused open).

#include <string>

#include "link/open_failure.h"

namespace kerrow::ui {

// The message (UTF-8; paragraphs apart by blank lines) for a failed open
// of board `board`; empty for kUnexplained, which has no message of its own.
std::string OpenFailureWords(link::OpenFailure failure, int board);

}  // namespace kerrow::ui
