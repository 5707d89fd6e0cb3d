/*
 * Holds the globals the report builders share and brings dates into padded forms. SetReportPeriod
 * passes both texts through NormalizeReportDate before the period record takes them. A build
 * copies that record's dates to ReportDate1 and ReportDate2 as it starts, so the period must be
 * set beforehand.
 */
#include "admin/report_state.h"

#include "data/lookups.h"
#include "data/strings.h"
#include "platform/clock.h"

namespace orvel::admin {

ReportPeriodRec ReportPeriod;
std::string ReportSerialFilter;
std::string ReportPaymentFilter;
std::string ReportDate1;
std::string ReportDate2;
std::string ReportTableName;
// Keeps its former value when BrowserViewId is not 0, since BuildReport then deletes the table.
std::string LastReportTableName;
std::string PaymentReportName;
double PaymentTotal = 0;
double ServiceSumTotal = 0;
double ReportTotal = 0;
double ReportTotal2 = 0;
// AddReportFooter adds to this without clearing it, so BuildReport zeroes it first.
int32_t ReportRowCount = 0;
int32_t KeepReceiptInvoiceNumbers = 0;
// Copied from ReportPaymentFilter just before the browser's own filter is put back there.
std::string AppliedPaymentFilter;

namespace {

// The three numbers of d.m.y (the year up to its first non-digit); false when
// the text is not of that shape.
bool DateParts(const std::string& text, int32_t& day, int32_t& month, int32_t& year) {
  const std::string date = data::NthWord(data::TrimStr(text), 1);
  std::string d, m, y;
  data::SplitAt(date, d, y, '.');
  // The second split writes y, so its input is a copy.
  std::string rest = y;
  data::SplitAt(rest, m, y, '.');
  std::size_t digits = 0;
  while (digits < y.size() && y[digits] >= '0' && y[digits] <= '9') ++digits;
  // Characters after the year's digits fail the whole text: NormalizeReportDate returns 1.3.2024x
  // unchanged.
  if (d.empty() || m.empty() || digits == 0 || digits != y.size()) return false;
  for (const std::string* part : {&d, &m})
    for (char c : *part)
      if (c < '0' || c > '9') return false;
  data::ParseDateDMY(date, day, month, year);
  return true;
}

}  // namespace

std::string NormalizeReportDate(const std::string& date) {
  int32_t day = 0, month = 0, year = 0;
  if (!DateParts(date, day, month, year)) return date;
  return data::IntToStrZeroPad(day, 2) + "." + data::IntToStrZeroPad(month, 2) + "." +
         data::IntToStrZeroPad(year, 4);
}

void SetReportPeriod(const std::string& date1, const std::string& date2) {
  data::SetPeriodStrings(NormalizeReportDate(date1), NormalizeReportDate(date2), ReportPeriod);
}

void SetPeriodToday(int32_t mode) {
  ReportPeriod = ReportPeriodRec{};
  data::PeriodBoundaryStr(platform::GetLocalTime(), ReportPeriod.FromDate, ReportPeriod.ToDate,
                          mode == 2 ? 2 : 1);
}

std::string ReportDateKey(const std::string& date) {
  std::string key;
  // As plain text 2.1.2024 sorts after 10.1.2024; the keys 2024.01.02 and 2024.01.10 sort
  // correctly.
  data::DateKey(4, date, key);
  return key;
}

}  // namespace orvel::admin
