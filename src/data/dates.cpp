#include "data/dates.h"

#include <algorithm>

#include "data/strings.h"

namespace orvel::data {

int32_t ReceiptDaysBack = 3;

namespace {

std::string two(int64_t n) { return IntToStrZeroPad(n, 2); }
std::string four(int64_t n) { return IntToStrZeroPad(n, 4); }

// The last two digits of a year, never negative.
int64_t YearMod100(int64_t year) { return ((year % 100) + 100) % 100; }

std::string dmy(int64_t day, int64_t month, int64_t year) {
  return two(day) + "." + two(month) + "." + four(year);
}

int32_t ReadInt(const std::string& field) {
  // A field reads as the digits up to its first wrong character, so the year of
  // "dd.mm.yyyy hh:mm:ss" is the year alone.
  int32_t n = 0;
  int code = 0;
  StrToIntTrim(field, n, code);
  return n;
}

// Splits a text at its first two separators: the fields as SplitAt leaves them.
void split3(const std::string& text, char sep, std::string& a, std::string& b, std::string& c) {
  std::string rest;
  SplitAt(text, a, rest, sep);
  SplitAt(rest, b, c, sep);
}

}  // namespace

// ---- Making texts ----

std::string FormatDateTimeRec(const SYSTEMTIME& rec, int mode, const std::string& sep) {
  const std::string dd = two(rec.wDay), mm = two(rec.wMonth);
  switch (mode) {
    case 2: return CutStr(two(rec.wYear % 1000) + sep + mm + sep + dd);
    case 3: return CutStr(dd + sep + mm + sep + four(rec.wYear));
    case 5: return CutStr(dd + sep + mm + sep + two(rec.wYear % 1000));
    default: return {};
  }
}

std::string FormatTimeRec(const SYSTEMTIME& rec, int mode, const std::string& sep) {
  if (mode != 1) return {};
  return CutStr(two(rec.wHour) + sep + two(rec.wMinute) + sep + two(rec.wSecond));
}

std::string DateTimeStr(const SYSTEMTIME& rec) {
  return FormatDateTimeRec(rec, 3, ".") + " " + FormatTimeRec(rec, 1, ":");
}

std::string TodayStr() { return DateTimeStr(platform::GetLocalTime()); }

void GetDateTimeStrs(int mode, std::string& date_text, std::string& time_text) {
  const SYSTEMTIME now = platform::GetLocalTime();
  switch (mode) {
    case 0:
      date_text = FormatDateTimeRec(now, 3, ".");
      time_text = FormatTimeRec(now, 1, ":");
      break;
    case 1:
      date_text = two(YearMod100(now.wYear)) + two(now.wMonth);
      time_text.clear();
      break;
    case 5:
      date_text = FormatDateTimeRec(now, 5, "-");
      time_text = FormatTimeRec(now, 1, ":");
      break;
    default:
      date_text.clear();
      time_text.clear();
  }
}

std::string DateToMonthYearStr(const std::string& date) {
  int32_t day = 0, month = 0, year = 0;
  ParseDateDMY(date, day, month, year);
  return two(YearMod100(year)) + two(month);
}

std::string DateToSortable(const std::string& date) {
  // Read as numbers and padded, so that "5.3.2024" and "05.03.2024" give the same
  // key and text order is date order.
  int32_t day = 0, month = 0, year = 0;
  ParseDateDMY(date, day, month, year);
  return four(year) + "." + two(month) + "." + two(day);
}

void PeriodBoundaryStr(const SYSTEMTIME& rec, std::string& from_text, std::string& to_text, int mode) {
  if (mode == 2) {
    from_text = dmy(1, rec.wMonth, rec.wYear);
    to_text = dmy(MonthLength(rec.wYear, rec.wMonth), rec.wMonth, rec.wYear);
    return;
  }
  from_text = dmy(rec.wDay, rec.wMonth, rec.wYear);
  to_text = from_text;
}

// ---- Reading texts ----

void ParseDateDMY(const std::string& date, int32_t& day, int32_t& month, int32_t& year) {
  std::string d, m, y;
  split3(date, '.', d, m, y);
  day = ReadInt(d);
  month = ReadInt(m);
  year = ReadInt(y);
}

void SplitDateParts(std::string& day, std::string& month, std::string& year, const std::string& date) {
  std::string d, m, y;
  split3(date, '.', d, m, y);
  day = TrimStr(d);
  month = TrimStr(m);
  year = TrimStr(y);
}

SYSTEMTIME ParseDateToRec(const std::string& date) {
  int32_t day = 0, month = 0, year = 0;
  ParseDateDMY(date, day, month, year);
  SYSTEMTIME rec;
  rec.wYear = static_cast<uint16_t>(year);
  rec.wMonth = static_cast<uint16_t>(month);
  rec.wDay = static_cast<uint16_t>(day);
  return rec;
}

void TimeToSeconds(const std::string& time, int32_t& seconds) {
  std::string h, m, s;
  split3(time, ':', h, m, s);
  // In 64 bits: a garbage hour must not overflow; the result wraps to 32 bits.
  const int64_t total = int64_t{ReadInt(h)} * 3600 + int64_t{ReadInt(m)} * 60 + ReadInt(s);
  seconds = static_cast<int32_t>(total);
}

int32_t TimeDiffSeconds(const std::string& t1, const std::string& t2) {
  int32_t s1 = 0, s2 = 0;
  TimeToSeconds(t1, s1);
  TimeToSeconds(t2, s2);
  return static_cast<int32_t>(int64_t{s2} - s1);
}

int MonthLength(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsValidDateStr(const std::string& date) {
  int32_t day = 0, month = 0, year = 0;
  ParseDateDMY(date, day, month, year);
  if (month < 1 || month > 12 || year < 1900) return false;
  return day >= 1 && day <= MonthLength(year, month);
}

// ---- Arithmetic ----

int32_t MonthsBetweenDates(const std::string& d1, const std::string& d2, int32_t& day2) {
  const std::string to = TrimStr(d2).empty() ? NthWord(TodayStr(), 1) : d2;
  int32_t day_1 = 0, month1 = 0, year1 = 0, month2 = 0, year2 = 0;
  ParseDateDMY(d1, day_1, month1, year1);
  ParseDateDMY(to, day2, month2, year2);
  return static_cast<int32_t>((int64_t{year2} - year1) * 12 + (int64_t{month2} - month1));
}

std::string DateMinusMonths(const std::string& date, int n) {
  int32_t day = 0, month = 0, year = 0;
  ParseDateDMY(date, day, month, year);
  if (n <= 0) return dmy(day, month, year);
  // Months counted from year 0; floor division keeps January .. December right
  // for any month number.
  const int64_t index = int64_t{year} * 12 + (int64_t{month} - 1) - n;
  int64_t y = index / 12, m = index % 12;
  if (m < 0) m += 12, y -= 1;
  return dmy(1, m + 1, y);
}

std::string DateMinusDays(const std::string& date) {
  int32_t day32 = 0, month32 = 0, year32 = 0;
  ParseDateDMY(date, day32, month32, year32);
  // A month outside 1..12 is no date to step back from (and its length is
  // unknown); the text is given back as it is.
  if (month32 < 1 || month32 > 12) return CutStr(date);
  int64_t day = int64_t{day32} - ReceiptDaysBack, month = month32, year = year32;
  // Any 400 consecutive Gregorian years hold 146097 days: a huge step back skips
  // whole cycles at once and lands where the month-by-month walk would.
  constexpr int64_t kCycleDays = 146097;
  if (day < -kCycleDays && year > 401) {
    const int64_t cycles = std::min((-day) / kCycleDays, (year - 2) / 400);
    day += cycles * kCycleDays;
    year -= cycles * 400;
  }
  while (day < 1 && year > 1) {
    if (month == 1) {
      month = 12;
      --year;
    } else {
      --month;
    }
    day += MonthLength(static_cast<int>(year), static_cast<int>(month));
  }
  return dmy(day, month, year);
}

namespace {

// Days from 1.1.1970 of a calendar date, and back (the proleptic Gregorian
// calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

}  // namespace

bool DatePlusDays(const std::string& date, int32_t days, std::string& result) {
  if (!IsValidDateStr(date)) return false;
  int32_t day = 0, month = 0, year = 0;
  ParseDateDMY(date, day, month, year);
  int64_t y = 0, m = 0, d = 0;
  CivilFromDays(DaysFromCivil(year, month, day) + days, y, m, d);
  if (y < 1 || y > 9999) return false;
  result = dmy(d, m, y);
  return true;
}

std::string EarlierDate(const std::string& a, const std::string& b) {
  return DateToSortable(a) <= DateToSortable(b) ? a : b;
}

bool DateBefore(const std::string& a, const std::string& b) { return DateToSortable(a) < DateToSortable(b); }

// ---- Period record ----

namespace {
void ParsePeriod(PeriodRec& period) {
  ParseDateDMY(period.FromDate, period.Day1, period.Month1, period.Year1);
  ParseDateDMY(period.ToDate, period.Day2, period.Month2, period.Year2);
}
}  // namespace

void SetPeriodStrings(const std::string& from_date, const std::string& to_date, PeriodRec& period) {
  if (!from_date.empty()) period.FromDate = CutStr(from_date);
  if (!to_date.empty()) period.ToDate = CutStr(to_date);
  ParsePeriod(period);
}

bool PeriodIsWholeMonth(PeriodRec& period, int32_t& months) {
  // The day, month and year fields follow the date texts; a side without a text
  // keeps the fields it was given.
  if (!period.FromDate.empty()) ParseDateDMY(period.FromDate, period.Day1, period.Month1, period.Year1);
  if (!period.ToDate.empty()) ParseDateDMY(period.ToDate, period.Day2, period.Month2, period.Year2);
  months = static_cast<int32_t>((int64_t{period.Year2} - period.Year1) * 12 +
                                (int64_t{period.Month2} - period.Month1) + 1);
  return period.Day1 == 1 && period.Month2 >= 1 && period.Month2 <= 12 &&
         period.Day2 == MonthLength(period.Year2, period.Month2);
}

}  // namespace orvel::data
