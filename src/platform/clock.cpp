/*
 * Reads the system clocks and hands wall time out as calendar fields or as nanoseconds.
 * GetLocalTime and GetSystemTimeUtc ask pinned() first and convert the real clock only when
 * nothing is pinned. The nanosecond clock, the tick count and the sleep ignore the pin.
 */
#include "platform/clock.h"

#include <time.h>

#include <cerrno>
#include <mutex>
#include <optional>

namespace orvel::platform {
namespace {

std::mutex fixed_mutex;
std::optional<SYSTEMTIME> fixed_clock;

// Copies under the lock, so a reader never sees a value set_fixed_clock is half through replacing.
std::optional<SYSTEMTIME> pinned() {
  std::lock_guard<std::mutex> lock(fixed_mutex);
  return fixed_clock;
}

SYSTEMTIME now(bool local) {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  time_t seconds = ts.tv_sec;
  if (local) {
    ::localtime_r(&seconds, &tm);
  } else {
    ::gmtime_r(&seconds, &tm);
  }
  SYSTEMTIME st;
  // tm counts years from 1900 and months from 0: February 2024 arrives as 124 and 1.
  st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  st.wDay = static_cast<uint16_t>(tm.tm_mday);
  st.wHour = static_cast<uint16_t>(tm.tm_hour);
  st.wMinute = static_cast<uint16_t>(tm.tm_min);
  // A leap second (60) reads as the last second of the minute.
  st.wSecond = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  st.wMilliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
  return st;
}

}  // namespace

SYSTEMTIME GetLocalTime() {
  // The pinned value is returned as it stands, with no zone conversion, so local and UTC then
  // agree.
  if (auto fixed = pinned()) return *fixed;
  return now(true);
}

SYSTEMTIME GetSystemTimeUtc() {
  if (auto fixed = pinned()) return *fixed;
  return now(false);
}

int64_t wall_clock_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

uint32_t tick_count() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);  // wraps every 49.7 days, as callers expect
}

void sleep_ms(uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal ends nanosleep early with the unslept rest in left, so each retry sleeps only that
  // rest.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void set_fixed_clock(const SYSTEMTIME* fixed) {
  std::lock_guard<std::mutex> lock(fixed_mutex);
  if (fixed) {
    fixed_clock = *fixed;
  } else {
    fixed_clock.reset();
  }
}

}  // namespace orvel::platform
