#pragma once
// What the program says on standard error, after the files it tried, when no
// GPIB driver library could be used: where a driver comes from, and how to
// try the panel without hardware. One place for the text, so that other ways
// of installing the panel can add theirs.

#include <string>

namespace kerrow::link {

// One sentence or more, no line break.
std::string NoDriverAdvice();

}  // namespace kerrow::link
