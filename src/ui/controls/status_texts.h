#pragma once
// The status box's fixed texts: what the window shows for each outcome of an
// open and each reading of a status query.

#include <vector>

#include "link/connection.h"
#include "protocol/replies.h"

namespace kerrow::ui {

// The text of a failed open; null for an open that succeeded, which shows
// nothing of its own (the refresh that follows writes the box).
const char* OpenFailureText(link::OpenOutcome outcome);

const char* StatusBoxText(protocol::StatusReading reading);

// Every text the status box can show.
std::vector<const char*> AllStatusBoxTexts();

}  // namespace kerrow::ui
