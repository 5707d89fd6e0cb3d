/*
 * Checks the date and time helpers against tables of inputs and expected results, from writing and
 * reading texts to date arithmetic and the report period. Most rows are picked at a boundary: leap
 * Februaries, year ends, month numbers out of range, texts that hold no date. Two pieces of global
 * state reach into the results: the local clock, which a fixture pins, and ReceiptDaysBack, which
 * DateMinusDays reads instead of taking a parameter. A test that changes either one has to put it
 * back, since the tests share one process.
 */
#include "data/dates.h"

#include <climits>

#include <gtest/gtest.h>

namespace orvel::data {
namespace {

// Leaves the weekday unset, so a record made here fits only functions that do not read it.
SYSTEMTIME clock_rec(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  SYSTEMTIME rec;
  rec.wYear = static_cast<uint16_t>(year);
  rec.wMonth = static_cast<uint16_t>(month);
  rec.wDay = static_cast<uint16_t>(day);
  rec.wHour = static_cast<uint16_t>(hour);
  rec.wMinute = static_cast<uint16_t>(minute);
  rec.wSecond = static_cast<uint16_t>(second);
  return rec;
}

// Pins the local clock for one test.
class PinnedClock : public ::testing::Test {
 protected:
  void pin(const SYSTEMTIME& rec) { platform::set_fixed_clock(&rec); }
  // Runs after a failed expectation too, so a pinned time does not leak into the next test.
  void TearDown() override { platform::set_fixed_clock(nullptr); }
};

// ---- Making texts ----

TEST(DateTexts, FormatDateTimeRecModes) {
  // Mode 2 puts the year first, modes 3 and 5 the day. Two digits are a minimum width: 2105 % 1000
  // is 105 and stays three digits long. Modes 1 and 4 have no case in the switch and give an empty
  // text.
  struct Case { SYSTEMTIME rec; int mode; const char* sep, *want; } cases[] = {
      {clock_rec(2024, 3, 5), 3, ".", "05.03.2024"},
      {clock_rec(2024, 3, 5), 2, "", "240305"},
      {clock_rec(2005, 11, 30), 2, "-", "05-11-30"},
      {clock_rec(2105, 1, 2), 2, "", "1050102"},  // year mod 1000
      {clock_rec(2024, 12, 31), 5, "/", "31/12/24"},
      {clock_rec(987, 1, 1), 3, ".", "01.01.0987"},
      {clock_rec(2024, 3, 5), 1, ".", ""},
      {clock_rec(2024, 3, 5), 4, ".", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTimeRec(c.rec, c.mode, c.sep), c.want) << c.mode;

  const SYSTEMTIME t = clock_rec(2024, 3, 5, 7, 8, 9);
  EXPECT_EQ(FormatTimeRec(t, 1, ":"), "07:08:09");
  EXPECT_EQ(FormatTimeRec(t, 1, ""), "070809");
  EXPECT_EQ(FormatTimeRec(t, 2, ":"), "");
  EXPECT_EQ(DateTimeStr(t), "05.03.2024 07:08:09");
}

TEST_F(PinnedClock, TodayAndTheClockTexts) {
  pin(clock_rec(2024, 3, 15, 23, 59, 1));
  EXPECT_EQ(TodayStr(), "15.03.2024 23:59:01");
  struct Case { int mode; const char* date, *time; } cases[] = {
      {0, "15.03.2024", "23:59:01"},
      {1, "2403", ""},
      {5, "15-03-24", "23:59:01"},
      {2, "", ""},
      {-1, "", ""},
  };
  for (const auto& c : cases) {
    // The old values show that a mode without a text clears its output: mode 1 empties the time,
    // modes 2 and -1 empty both.
    std::string date = "old", time = "old";
    GetDateTimeStrs(c.mode, date, time);
    EXPECT_EQ(date, c.date) << c.mode;
    EXPECT_EQ(time, c.time) << c.mode;
  }
}

TEST(DateTexts, MonthYearAndSortableForms) {
  EXPECT_EQ(DateToMonthYearStr("15.03.2024"), "2403");
  EXPECT_EQ(DateToMonthYearStr("1.1.2000"), "0001");
  EXPECT_EQ(DateToMonthYearStr("15.03.2024 10:11:12"), "2403");

  struct Case { const char* date, *want; } sortable[] = {
      {"15.03.2024", "2024.03.15"},
      {"5.3.2024", "2024.03.05"},  // padded, so that text order is date order
      {" 05 . 03 . 2024 ", "2024.03.05"},
      {"15.03.2024 10:11:12", "2024.03.15"},
  };
  for (const auto& c : sortable) EXPECT_EQ(DateToSortable(c.date), c.want) << c.date;
  // As plain texts these two would sort the other way, because "9" is greater than "1"; the keys
  // compare as 2024.03.09 and 2024.03.10.
  EXPECT_LT(DateToSortable("9.3.2024"), DateToSortable("10.3.2024"));
  EXPECT_LT(DateToSortable("31.12.2023"), DateToSortable("1.1.2024"));
}

TEST(DateTexts, PeriodBoundaries) {
  std::string from, to;
  PeriodBoundaryStr(clock_rec(2024, 2, 10), from, to, 2);
  EXPECT_EQ(from, "01.02.2024");
  EXPECT_EQ(to, "29.02.2024");
  PeriodBoundaryStr(clock_rec(2023, 2, 10), from, to, 2);
  EXPECT_EQ(to, "28.02.2023");
  // Only mode 2 widens the record to its month. Other modes, here 1 and 9, give the record's own
  // day as both ends.
  PeriodBoundaryStr(clock_rec(2024, 2, 10), from, to, 1);
  EXPECT_EQ(from, "10.02.2024");
  EXPECT_EQ(to, "10.02.2024");
  PeriodBoundaryStr(clock_rec(2024, 7, 4), from, to, 9);
  EXPECT_EQ(from, "04.07.2024");
  EXPECT_EQ(to, "04.07.2024");
}

// ---- Reading texts ----

TEST(DateReading, FieldsOfADate) {
  int32_t d = -1, m = -1, y = -1;
  ParseDateDMY("15.03.2024", d, m, y);
  EXPECT_EQ(d, 15);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(y, 2024);
  ParseDateDMY("5.3.2024 12:30:00", d, m, y);  // the year up to its first non-digit
  EXPECT_EQ(d, 5);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(y, 2024);
  // Reading has no failure result: a text without digits overwrites the earlier values with 0. A
  // caller that must tell a real date apart needs IsValidDateStr.
  ParseDateDMY("garbage", d, m, y);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(y, 0);

  std::string ds, ms, ys;
  SplitDateParts(ds, ms, ys, " 5 . 03 .2024 ");
  EXPECT_EQ(ds, "5");
  EXPECT_EQ(ms, "03");
  EXPECT_EQ(ys, "2024");
  std::string date = "1.2.2003";  // the text may be one of the outputs
  // This works because the fields are split into local strings before an output is assigned.
  SplitDateParts(ds, ms, date, date);
  EXPECT_EQ(ds, "1");
  EXPECT_EQ(ms, "2");
  EXPECT_EQ(date, "2003");

  // Only day, month and year are filled in. The weekday is not calculated: it stays 0 although
  // this date was a Thursday.
  const SYSTEMTIME rec = ParseDateToRec("29.02.2024");
  EXPECT_EQ(rec.wDay, 29);
  EXPECT_EQ(rec.wMonth, 2);
  EXPECT_EQ(rec.wYear, 2024);
  EXPECT_EQ(rec.wHour, 0);
  EXPECT_EQ(rec.wDayOfWeek, 0);
}

TEST(DateReading, TimesInSeconds) {
  int32_t s = -1;
  TimeToSeconds("01:02:03", s);
  EXPECT_EQ(s, 3723);
  TimeToSeconds("23:59:59", s);
  EXPECT_EQ(s, 86399);
  TimeToSeconds("", s);
  EXPECT_EQ(s, 0);
  // The sum is made in 64 bits, 3599999996400 seconds, and only the final cast cuts it down to
  // 817402352.
  TimeToSeconds("999999999:0:0", s);  // wraps instead of overflowing
  EXPECT_EQ(s, static_cast<int32_t>(int64_t{999999999} * 3600));
  // The result is the second time minus the first, with no correction for midnight, so an earlier
  // second time gives a negative number.
  EXPECT_EQ(TimeDiffSeconds("10:00:00", "09:59:30"), -30);
  EXPECT_EQ(TimeDiffSeconds("09:59:30", "10:00:00"), 30);
}

// Years before 1900 are refused even when the calendar date exists. 1900 itself is accepted but is
// no leap year, while 2000 is one.
TEST(DateReading, ValidDates) {
  struct Case { const char* date; bool valid; } cases[] = {
      {"29.02.2024", true}, {"29.02.2000", true}, {"31.12.1900", true}, {"1.1.2024", true},
      {"15.03.2024 10:00:00", true},
      {"29.02.2023", false}, {"29.02.1900", false}, {"31.04.2024", false}, {"00.01.2024", false},
      {"01.13.2024", false}, {"01.00.2024", false}, {"01.-1.2024", false}, {"01.01.1899", false},
      {"", false}, {"abc", false}, {"32.01.2024", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidDateStr(c.date), c.valid) << c.date;

  struct Len { int year, month, days; } lengths[] = {
      {2024, 1, 31}, {2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29},
      {2024, 4, 30}, {2024, 12, 31}, {2024, 0, 0}, {2024, 13, 0}, {2024, -1, 0},
  };
  for (const auto& c : lengths) EXPECT_EQ(MonthLength(c.year, c.month), c.days) << c.year << "/" << c.month;
}

// ---- Arithmetic ----

TEST_F(PinnedClock, MonthsBetweenDates) {
  int32_t day2 = -1;
  // Only month and year numbers are subtracted, so one day across a month end already counts as 1.
  // The second date's day comes back separately in day2.
  EXPECT_EQ(MonthsBetweenDates("31.01.2024", "01.02.2024", day2), 1);
  EXPECT_EQ(day2, 1);
  EXPECT_EQ(MonthsBetweenDates("15.11.2023", "20.02.2024", day2), 3);
  EXPECT_EQ(day2, 20);
  EXPECT_EQ(MonthsBetweenDates("15.03.2024", "01.01.2024", day2), -2);
  pin(clock_rec(2024, 6, 9, 12, 0, 0));
  EXPECT_EQ(MonthsBetweenDates("01.01.2024", "", day2), 5);  // to today
  EXPECT_EQ(day2, 9);
}

TEST(DateArithmetic, DateMinusMonths) {
  // A positive n always lands on the first of the month; zero or a negative n only pads the date.
  // For 10.01.2024 and 13 the month index is 2024 * 12 + 0 - 13 = 24275, which is year 2022,
  // remainder 11, so December. A negative remainder is moved up by 12 and the year down by one, as
  // the INT_MAX row needs.
  struct Case { const char* date; int n; const char* want; } cases[] = {
      {"15.03.2024", 1, "01.02.2024"},
      {"10.01.2024", 1, "01.12.2023"},
      {"10.01.2024", 12, "01.01.2023"},
      {"10.01.2024", 13, "01.12.2022"},
      {"31.05.2024", 3, "01.02.2024"},
      {"5.3.2024", 0, "05.03.2024"},
      {"5.3.2024", -2, "05.03.2024"},
      {"10.01.2024", INT_MAX, "01.06.-178954947"},  // far-out values stay defined
  };
  for (const auto& c : cases) EXPECT_EQ(DateMinusMonths(c.date, c.n), c.want) << c.date << " " << c.n;
}

TEST(DateArithmetic, DateMinusDaysStepsBackOverMonthsAndYears) {
  // From 02.03.2024 three days back the day becomes -1, and adding February's 29 gives 28. The
  // 146097 row starts from day -146082, just short of the limit for skipping cycles, so it walks
  // month by month. The last row starts from -292195, skips two cycles to reach day -1 of March
  // 1224, then walks one month. Both paths must agree with the calendar.
  struct Case { int32_t back; const char* date, *want; } cases[] = {
      {3, "02.03.2024", "28.02.2024"},  // February of a leap year
      {3, "02.03.2023", "27.02.2023"},
      {3, "01.01.2024", "29.12.2023"},
      {3, "10.05.2024", "07.05.2024"},
      {0, "5.3.2024", "05.03.2024"},
      {60, "01.03.2024", "01.01.2024"},
      {146097, "15.03.2024", "15.03.1624"},            // exactly 400 years
      {2 * 146097 + 3, "02.03.2024", "28.02.1224"},    // 800 years, then into a leap February
  };
  for (const auto& c : cases) {
    ReceiptDaysBack = c.back;
    EXPECT_EQ(DateMinusDays(c.date), c.want) << c.date << " - " << c.back;
  }
  ReceiptDaysBack = 3;
  EXPECT_EQ(DateMinusDays("05.13.2024"), "05.13.2024");  // no such month: left as it is
  EXPECT_EQ(DateMinusDays("05.00.2024"), "05.00.2024");
  ReceiptDaysBack = INT32_MAX;  // stops on reaching the year 1 instead of walking forever
  // The walk ends on entering December of year 1 with the day still far below zero, so only the
  // month and year at the end of the text are compared.
  const std::string far = DateMinusDays("01.01.2024");
  EXPECT_EQ(far.substr(far.size() - 8), ".12.0001") << far;
  ReceiptDaysBack = 3;
}

TEST(DateArithmetic, DaysBackDefaultsToThree) {
  // Holds after the test above only because that one sets the variable back to 3.
  EXPECT_EQ(ReceiptDaysBack, 3);
  EXPECT_EQ(DateMinusDays("10.05.2024"), "07.05.2024");
}

// ---- Period record ----

TEST(Periods, SetPeriodStringsKeepsATextGivenEmpty) {
  PeriodRec p;
  SetPeriodStrings("01.02.2024", "29.02.2024", p);
  EXPECT_EQ(p.FromDate, "01.02.2024");
  EXPECT_EQ(p.ToDate, "29.02.2024");
  EXPECT_EQ(p.Day1, 1);
  EXPECT_EQ(p.Month1, 2);
  EXPECT_EQ(p.Year1, 2024);
  EXPECT_EQ(p.Day2, 29);
  // The empty side keeps its earlier text, and both sides are parsed again from the stored texts.
  SetPeriodStrings("", "15.03.2024", p);
  EXPECT_EQ(p.FromDate, "01.02.2024");
  EXPECT_EQ(p.Day1, 1);
  EXPECT_EQ(p.Month1, 2);
  EXPECT_EQ(p.Day2, 15);
  EXPECT_EQ(p.Month2, 3);
}

TEST(Periods, WholeMonths) {
  // Both end months count: December 2023 to January 2024 is 12 + (1 - 12) + 1 = 2. The count is
  // set even when the answer is false. In the last row the day 0 equals the length 0 that
  // MonthLength gives for month 13, so only the separate month range check makes it false.
  struct Case { const char* from, *to; bool whole; int32_t months; } cases[] = {
      {"01.01.2024", "31.03.2024", true, 3},
      {"01.01.2024", "30.03.2024", false, 3},
      {"01.12.2023", "31.01.2024", true, 2},
      {"01.02.2024", "29.02.2024", true, 1},
      {"01.02.2023", "29.02.2023", false, 1},
      {"02.01.2024", "31.01.2024", false, 1},
      {"01.01.2024", "00.13.2024", false, 13},  // no month 13: never "whole"
  };
  for (const auto& c : cases) {
    PeriodRec p;
    SetPeriodStrings(c.from, c.to, p);
    int32_t months = -1;
    EXPECT_EQ(PeriodIsWholeMonth(p, months), c.whole) << c.from << " - " << c.to;
    EXPECT_EQ(months, c.months) << c.from << " - " << c.to;
  }
  // A period given by its fields alone is read from them.
  PeriodRec fields;
  fields.Day1 = 1, fields.Month1 = 4, fields.Year1 = 2024;
  fields.Day2 = 30, fields.Month2 = 6, fields.Year2 = 2024;
  int32_t months = 0;
  EXPECT_TRUE(PeriodIsWholeMonth(fields, months));
  EXPECT_EQ(months, 3);
}

TEST(DateArithmetic, DatePlusDaysAndTheOrderOfDates) {
  // January and February 2100 have 31 + 28 = 59 days, so 59 days from the first of January is the
  // first of March; a leap year would give 29.02.
  struct Case { const char* date; int32_t days; const char* want; } cases[] = {
      {"28.02.2023", 3, "03.03.2023"},   // the last day of February rolls into March
      {"28.02.2024", 3, "02.03.2024"},   // over the 29th of a leap year
      {"29.02.2024", 1, "01.03.2024"},
      {"31.12.2024", 1, "01.01.2025"},
      {"5.3.2024", 0, "05.03.2024"},
      {"01.03.2024", -1, "29.02.2024"},
      {"01.01.2100", 59, "01.03.2100"},  // 2100 is not a leap year
  };
  for (const auto& c : cases) {
    std::string got = "untouched";
    EXPECT_TRUE(DatePlusDays(c.date, c.days, got)) << c.date;
    EXPECT_EQ(got, c.want) << c.date << " + " << c.days;
  }
  for (const char* bad : {"30.02.2024", "x", "", "05.13.2024", "00.01.2024"}) {
    std::string got = "untouched";
    EXPECT_FALSE(DatePlusDays(bad, 3, got)) << bad;
    EXPECT_EQ(got, "untouched") << bad;
  }

  // The comparison uses the padded keys, but EarlierDate returns the text it was given, so
  // "5.3.2024" comes back without padding.
  struct Order { const char* a, *b; bool before; const char* earlier; } orders[] = {
      {"05.03.2024", "06.03.2024", true, "05.03.2024"},
      {"31.12.2023", "01.01.2024", true, "31.12.2023"},   // the year counts first, not the text
      {"5.3.2024", "05.03.2024", false, "5.3.2024"},       // the same day: a
      {"01.04.2024", "30.03.2024", false, "30.03.2024"},
  };
  for (const auto& o : orders) {
    EXPECT_EQ(DateBefore(o.a, o.b), o.before) << o.a << " " << o.b;
    EXPECT_EQ(EarlierDate(o.a, o.b), o.earlier) << o.a << " " << o.b;
  }
}

}  // namespace
}  // namespace orvel::data
