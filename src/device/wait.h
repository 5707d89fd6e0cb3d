// The device layer's time: the tick count its time-outs are measured on and
// the pauses that keep the window alive while they wait.
#pragma once

#include <cstdint>
#include <functional>

namespace orvel::device {

// The clock behind device_ticks and wait_processing_messages. The program
// runs on the real one (the platform's tick count, real waits); the unit tests
// of the link and the routines put a virtual one in place, on which every
// wait and every time-out passes at once (tests/support/scripted_device.h).
struct DeviceClock {
  std::function<uint32_t()> ticks;
  std::function<void(uint32_t ms)> wait;  // lets ms milliseconds pass
};
// nullptr puts the real clock back.
void use_device_clock(const DeviceClock* clock);

// Milliseconds on the device clock (wraps like the tick count).
uint32_t device_ticks();

// Waits until more than ms milliseconds have passed, handling pending window
// messages and sleeping about a millisecond between checks.
void wait_processing_messages(uint32_t ms);

// The pause the device routines use between commands: waits until more than
// count milliseconds have passed, handling pending window messages meanwhile.
// A count below 0 handles the messages once.
void Delay(int32_t count);

// The sum of the pauses asked of wait_processing_messages since the start, each
// counted as ms + 1 (the least it waits): what the protocol itself makes the
// program wait, which the device benchmark holds the wall time against.
extern uint64_t PrescribedWaitTotalMs;

// Milliseconds since start on the tick count (wraps like it).
inline int32_t elapsed_since(uint32_t start, uint32_t now) { return static_cast<int32_t>(now - start); }

}  // namespace orvel::device
