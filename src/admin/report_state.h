// The report period, the report filters and the shared results of the register
// reports: what the period dialog, the browser's filter lists and the report
// menu set, and what the report engine leaves for the browser's status bar and
// the report viewer.
#pragma once

#include <cstdint>
#include <string>

#include "data/dates.h"

namespace orvel::admin {

// The report period: the two dates (dd.mm.yyyy), their day, month and year,
// and the payment kind the browser shows: the name of a payment kind
// (VIDOVE_PLASHTANIA.TLK column 1), "." or empty for none, or "!" and a text
// for an exclusion.
struct ReportPeriodRec : data::PeriodRec {
  std::string PaymentFilter;
};
extern ReportPeriodRec ReportPeriod;

// The fiscal device serial the register reports take, empty for every device.
extern std::string ReportSerialFilter;
// The payment letter the register reports take ("P", "D", ...), a text that
// begins with "!" (an exclusion of what follows), or empty; "." counts as
// empty. The operator filter is data::ReportOperatorFilter.
extern std::string ReportPaymentFilter;
// The period's two dates as the running extract took them.
extern std::string ReportDate1;
extern std::string ReportDate2;

// The report table being built and the one last finished (REPORT_TABLE_<code>.TLK).
extern std::string ReportTableName;
extern std::string LastReportTableName;
// REPORTS\PAYMENT_REPORT.TLK once a cross-register report has made it.
extern std::string PaymentReportName;
// The sum of every payment amount the payment summary took, and the service
// sum total of its cash row.
extern double PaymentTotal;
extern double ServiceSumTotal;
// The two totals of the last total row of a register copy, and the number of
// data rows of the last report.
extern double ReportTotal;
extern double ReportTotal2;
extern int32_t ReportRowCount;
// Not 0: the receipts report keeps invoice numbers that belong to receipt
// documents ("Р." ...) when it joins the invoices into the receipts.
extern int32_t KeepReceiptInvoiceNumbers;
// The payment filter the last extract applied (an extract may apply its own,
// as the service sums apply cash): what its title page shows.
extern std::string AppliedPaymentFilter;

// A date as the reports hold it: a text of three "."-separated numbers
// (day.month.year, "1.3.2024" or "01.03.2024 10:00") becomes dd.mm.yyyy; any
// other text is returned as it stands.
std::string NormalizeReportDate(const std::string& date);

// Sets the period's dates (each normalised; an empty text keeps the date held)
// and refreshes the day, month and year fields from them.
void SetReportPeriod(const std::string& date1, const std::string& date2);

// Empties the period (the payment kind too), then sets both dates from the local
// date: mode 2 the whole current month, any other mode today. The day, month and
// year fields stay 0 until the caller refreshes them (SetReportPeriod with
// empty texts does).
void SetPeriodToday(int32_t mode);

// The key a date criterion compares: yyyy.mm.dd with every part padded, so
// that text order is date order whatever padding the date was written with.
std::string ReportDateKey(const std::string& date);

}  // namespace orvel::admin
