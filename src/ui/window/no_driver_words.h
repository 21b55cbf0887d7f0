#pragma once
// The window's message at start-up when no GPIB driver library could be
// used: what is missing, where a driver comes from and how to try the panel
// without hardware, in words that fit how this copy of the program was
// installed (the driver layer's findings).

#include <string>

#include "link/system/no_driver_advice.h"

namespace kerrow::ui {

// The message, whole (UTF-8; paragraphs apart by blank lines).
std::string NoDriverWords(const link::NoDriverFindings& findings);

}  // namespace kerrow::ui
