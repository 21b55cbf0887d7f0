#pragma once
// What the guardian's process needs of the platform before it watches.

namespace kerrow::guardian {

// Out of the way of what is meant for the panel: signals typed at the
// panel's terminal (Ctrl+C, Ctrl+\, a hang-up) and a write to a closed pipe
// do not end the guardian, which ends when the panel's connection does.
void PrepareProcess();

}  // namespace kerrow::guardian
