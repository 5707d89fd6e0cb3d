// Date and time texts: dd.mm.yyyy dates, hh:mm:ss times, YYMM periods, sortable
// dates, the local clock and the report period record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace orvel::data {

using platform::SYSTEMTIME;

// The report period: two date texts and, parsed from them, day, month and year.
struct PeriodRec {
  std::string FromDate;
  std::string ToDate;
  int32_t Day1 = 0, Month1 = 0, Year1 = 0;
  int32_t Day2 = 0, Month2 = 0, Year2 = 0;
};

extern int32_t ReceiptDaysBack;  // 3 unless a login or the report menu sets it
// The most days ReceiptDaysBack reaches back: the operator's screen state
// keeps it, and a log-in takes back 1 .. this many.
inline constexpr int32_t kMaxReceiptDaysBack = 369;

std::string FormatDateTimeRec(const SYSTEMTIME& rec, int mode, const std::string& sep);
std::string FormatTimeRec(const SYSTEMTIME& rec, int mode, const std::string& sep);
std::string DateTimeStr(const SYSTEMTIME& rec);
std::string TodayStr();
void GetDateTimeStrs(int mode, std::string& date_text, std::string& time_text);
std::string DateToMonthYearStr(const std::string& date);
std::string DateToSortable(const std::string& date);
void PeriodBoundaryStr(const SYSTEMTIME& rec, std::string& from_text, std::string& to_text, int mode);

void ParseDateDMY(const std::string& date, int32_t& day, int32_t& month, int32_t& year);
void SplitDateParts(std::string& day, std::string& month, std::string& year, const std::string& date);
SYSTEMTIME ParseDateToRec(const std::string& date);
void TimeToSeconds(const std::string& time, int32_t& seconds);
int32_t TimeDiffSeconds(const std::string& t1, const std::string& t2);
bool IsValidDateStr(const std::string& date);
// Days in the month (0 for a month outside 1..12).
int MonthLength(int year, int month);

int32_t MonthsBetweenDates(const std::string& d1, const std::string& d2, int32_t& day2);
std::string DateMinusMonths(const std::string& date, int n);
std::string DateMinusDays(const std::string& date);
// result := the calendar date days after date (days may be negative), as
// dd.mm.yyyy. False, result untouched, when date is not a valid date.
bool DatePlusDays(const std::string& date, int32_t days, std::string& result);
// The earlier of two dates (a when it is not later than b), compared as
// year.month.day.
std::string EarlierDate(const std::string& a, const std::string& b);
// a is strictly earlier than b, by the same comparison.
bool DateBefore(const std::string& a, const std::string& b);

void SetPeriodStrings(const std::string& from_date, const std::string& to_date, PeriodRec& period);
bool PeriodIsWholeMonth(PeriodRec& period, int32_t& months);

}  // namespace orvel::data
