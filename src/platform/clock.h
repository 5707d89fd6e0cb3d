// The local clock and the tick count.
#pragma once

#include <cstdint>

namespace orvel::platform {

// The local time as the program's date and time helpers read it.
struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;      // 1..12
  uint16_t wDayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

SYSTEMTIME GetLocalTime();
SYSTEMTIME GetSystemTimeUtc();

// The system's clock in nanoseconds since 1970 (UTC): the time the file
// system stamps changes with (FileStatus::mtime_ns). A fixed clock does not
// pin it.
int64_t wall_clock_ns();

// Milliseconds from a fixed point, monotonic (never goes back with the clock).
uint32_t tick_count();
void sleep_ms(uint32_t ms);

// Tests may pin the clock: while set, GetLocalTime and GetSystemTimeUtc return it.
void set_fixed_clock(const SYSTEMTIME* fixed);

}  // namespace orvel::platform
