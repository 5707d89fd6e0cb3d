#include "platform/clock.h"

#include <time.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace orvel::platform {
namespace {

// Seconds since the epoch of a clock reading taken as UTC.
time_t as_epoch(const SYSTEMTIME& st) {
  std::tm tm{};
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  return ::timegm(&tm);
}

// The system clock in whole seconds, read as the clock's readings are (time()
// may be a coarser clock that lags behind them by a tick).
time_t now_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

int day_of_week(const SYSTEMTIME& st) {
  std::tm tm{};
  time_t t = as_epoch(st);
  ::gmtime_r(&t, &tm);
  return tm.tm_wday;
}

TEST(Clock, LocalAndUtcFollowTheTimeZone) {
  // A zone three hours east of UTC with no summer time.
  ::setenv("TZ", "XYZ-3", 1);
  ::tzset();
  time_t before = now_seconds();
  SYSTEMTIME local = GetLocalTime();
  SYSTEMTIME utc = GetSystemTimeUtc();
  time_t after = now_seconds();

  EXPECT_GE(as_epoch(utc), before);
  EXPECT_LE(as_epoch(utc), after);
  time_t offset = as_epoch(local) - as_epoch(utc);
  EXPECT_GE(offset, 3 * 3600 - 1);  // the two readings may straddle a second
  EXPECT_LE(offset, 3 * 3600);
  for (const SYSTEMTIME& st : {local, utc}) {
    EXPECT_EQ(st.wDayOfWeek, day_of_week(st));
    EXPECT_LT(st.wMilliseconds, 1000);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
  }
}

TEST(Clock, FixedClockPinsBothReadingsUntilCleared) {
  SYSTEMTIME fixed;
  fixed.wYear = 2024;
  fixed.wMonth = 2;
  fixed.wDay = 29;
  fixed.wDayOfWeek = 4;
  fixed.wHour = 23;
  fixed.wMinute = 59;
  fixed.wSecond = 58;
  fixed.wMilliseconds = 999;
  set_fixed_clock(&fixed);
  fixed.wYear = 1999;  // the clock keeps its own copy
  for (const SYSTEMTIME& st : {GetLocalTime(), GetSystemTimeUtc()}) {
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wMilliseconds, 999);
  }
  set_fixed_clock(nullptr);
  time_t now = ::time(nullptr);
  EXPECT_LE(std::abs(static_cast<long>(as_epoch(GetSystemTimeUtc()) - now)), 1);  // the real clock again
}

TEST(Clock, TickCountAdvancesAtLeastBySleep) {
  uint32_t start = tick_count();
  sleep_ms(30);
  uint32_t elapsed = tick_count() - start;  // unsigned difference survives a wrap
  EXPECT_GE(elapsed, 30u);
}

}  // namespace
}  // namespace orvel::platform
