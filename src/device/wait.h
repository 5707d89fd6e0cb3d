// The link's pauses: they keep the window alive while they wait.
#pragma once

#include <cstdint>

namespace orvel::device {

// Waits until more than ms milliseconds have passed, handling pending window
// messages and sleeping about a millisecond between checks.
void wait_processing_messages(uint32_t ms);

// The sum of the pauses asked of wait_processing_messages since the start, each
// counted as ms + 1 (the least it waits): what the protocol itself makes the
// program wait, which the device benchmark holds the wall time against.
extern uint64_t PrescribedWaitTotalMs;

// Milliseconds since start on the tick count (wraps like it).
inline int32_t elapsed_since(uint32_t start, uint32_t now) { return static_cast<int32_t>(now - start); }

}  // namespace orvel::device
