#pragma once
// What the guardian's process needs of the platform before it watches.

#include <cstdint>

namespace kerrow::guardian {

// Out of the way of what is meant for the panel: signals typed at the
// panel's terminal (Ctrl+C, Ctrl+\, a hang-up) and a write to a closed pipe
// do not end the guardian, which ends when the panel's connection does.
void PrepareProcess();

// Descriptors exactly its own: everything inherited is closed but standard
// input, output and error and the panel's connection `keep` (POSIX; on
// Windows the panel hands it its two pipe ends and nothing else). A
// descriptor of the panel's launcher kept open here would hold the launcher
// (waiting for its pipe to close) as long as the guardian lives.
void CloseInheritedDescriptors(std::uintptr_t keep);

}  // namespace kerrow::guardian
