#pragma once
// The guardian's life: the panel's messages, its silence and its end handed
// to the watch until the watch is done.

#include "guardian/panel_channel.h"
#include "guardian/watch.h"

namespace kerrow::guardian {

// Returns when the panel has ended or the guardian has done its work.
void RunWatch(PanelChannel& channel, Watch& watch);

}  // namespace kerrow::guardian
