// The register reports as the administrator sees them: the entry points that
// fill the REPORTS copies for the report period and the filters (through the
// extraction engine, admin/register_extract.h) and turn them into the report
// table REPORT_TABLE_<code>.TLK with its text "REPORT_.TXT" for the report
// viewer, or into a register copy with a total row and a title page for the
// browser (mainwindow::BrowserViewId decides: 0 the viewer, else the kind the
// browser shows).
//
// Report codes: 1 receipts (with their payment letters), 2 payments, 4 storno
// items, 5 annulled items, 11 sums by payment kind (the payment summary), 21
// sold positions, 101 service sums, 200 events, 601 invoices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/registers.h"
#include "documents/report_viewer.h"

namespace orvel::admin {

struct ExtractSet;

// The file the viewer's reports are written to, in the data directory: the
// viewer's own name for it.
using documents::kReportTextFile;

// One register (kinds 4, 5, 101, 200, 601) for the period into its REPORTS
// copy, then its report. keep 0 deletes the copy afterwards. The payment
// filter an extract applies of its own (cash for the service sums, none for
// storno and annulled items) holds for that extract only; ReportPaymentFilter
// is as it was afterwards, and AppliedPaymentFilter tells what was applied.
void BuildRegisterExtract(data::RegisterKind kind, int32_t keep);

// All registers of a sale, linked by the УНП, for the period into the REPORTS
// copies and the payment summary, then the report of the code (1, 2, 11 or
// 21). The payment letter comes from ReportPeriod.PaymentFilter: "!" and a
// text as it stands; else the code of the kind of that name, cash for a name
// that is no payment kind, none for "ВСИЧКИ" and for the codes 4, 5 and 11.
// keep 0 deletes the copies afterwards. The open-table stack is left empty.
// "Стоп" in the progress window (data::CancelFlag) ends the extract early:
// the copies keep what was copied, the registers' checks are left out and the
// report is built from what there is.
// ReportPaymentFilter is as it was afterwards (AppliedPaymentFilter is the
// letter the report took).
void BuildCrossRegisterReport(int32_t code, int32_t keep);

// The report of a code from the REPORTS copies already filled: the report
// table (or, for the browser, the total row of the shown copy) and, for the
// viewer, "REPORT_.TXT". letters(unp) gives the receipts report's payment
// column part: the payment letters of the УНП in the payments copy (the first
// row of that УНП and the rows after it in its run, at most 10 rows on).
using PaymentLettersFn = std::function<std::string(const std::string& unp)>;
void BuildReport(int32_t code, const PaymentLettersFn& letters);

// The total row of a table: a "=" row and a row with the count of the records
// above 2 + " реда", " Сбор:" and the sums of the two columns (the second when
// not 0) with two decimals. ReportRowCount grows by the records counted.
void AddReportFooter(const std::string& table, int32_t sumColumn, int32_t sumColumn2, double& total,
                     double& total2);

// Puts the title page of the register copy of kind in front of its rows:
// title, period, operator, payment kind and a "-" row. headRows := the row of
// the copy's "=" row afterwards, last := the copy's last row.
void AddTitlePage(data::RegisterKind kind, int32_t& headRows, int32_t& last);

// Deletes the REPORTS copies of every register, the payment summary, the
// extract table and the goods summary table.
void DeleteReportFiles();
// Deletes the REPORTS temporaries of the registers that exist.
void DeleteTempReportFiles();

// The receipts report's payment column part from the engine's payments copy.
std::string PaymentLetters(ExtractSet& set, const std::string& unp);

}  // namespace orvel::admin
