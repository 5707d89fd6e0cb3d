// The lists of earlier documents that a storno receipt or a credit note is
// chosen from, read from the registers: the receipts of the last days with
// their status marks, and the invoices register of a period.
//
// Receipt list: REPORT_TABLE_1.TLK, the receipts report (code 1), one row per
// receipt from record 3 on: 1 sale number, 2 date (dd.mm.yyyy), 3 time or the
// status mark, 4 amount, 5 payment letters + operator + workplace, 6 invoice
// number, 7 client identifier, 8 client part.
//
// Invoice list: REPORTS\F.TLK, the invoices register's copy for the period:
// 1 document number ("ф." invoice, "к." credit note, "р." receipt document,
// "с." storno document, digits only: an invoice the fiscal device printed),
// 2 date, 3 sale number, 4 УНП, 5 sum, 6 payment letter, 7 client code,
// 8 client name, 9 the invoice a credit note refers to, 10 document kind.
//
// Status mark (column 3 of the receipt list after MarkReceiptStatus): the
// time (with ":") or empty when nothing is known against the receipt; a
// positive number: an invoice was issued on it and not credited; "-" and the
// sale number: the receipt is in the storno register.
#pragma once

#include <cstdint>
#include <string>

#include "admin/report_state.h"
#include "data/disk_table.h"
#include "mainwindow/stock_list.h"

namespace orvel::admin {

// The receipt list's and the invoice list's names as the lists are shown.
using mainwindow::kReceiptListTable;  // REPORT_TABLE_1.TLK
std::string InvoiceListTable();       // REPORTS\F.TLK

// The receipt list of the storno: ReportPeriod and data::ReportOperatorFilter
// saved into the out parameters, the operator filter emptied (all operators);
// the period from today less data::ReceiptDaysBack days (when it is 1 or more;
// else the same day a month earlier) to today; the storno items register's
// extract kept as REPORTS\R18_4.TLK and copied to STORNO_TEMP.TLK; with the
// payment kind "ВСИЧКИ" and KeepReceiptInvoiceNumbers 1 (0 again afterwards)
// the receipts report (code 1, copies kept), which leaves REPORT_TABLE_1.TLK;
// then MarkReceiptStatus on it and STORNO_TEMP.TLK deleted. tableName :=
// kReceiptListTable. The caller restores the period and the filter.
void PrepareStornoSource(ReportPeriodRec& savedPeriod, std::string& savedOperatorFilter, std::string& tableName);

// The invoice list of a credit note: period and filter saved and the filter
// emptied as above; an empty date gives the period from the same day twelve
// months ago to today, any other both dates := date; the invoices register's
// extract for the period kept as REPORTS\F.TLK (which also leaves
// REPORT_TABLE_601.TLK). tableName := InvoiceListTable().
void PrepareCreditNoteSource(ReportPeriodRec& savedPeriod, std::string& savedOperatorFilter, std::string& tableName,
                             const std::string& date);

// Writes the status marks into column 3 of the receipt list table: through
// the working copy REPORTS\ALLBONES.TLK, with the invoices register's copy for
// the current period kept as REPORTS\ALLINVOICES.TLK (it stays: the list's
// drawing reads it, and leaving the list deletes it) and the storno items in
// STORNO_TEMP.TLK. For each receipt (its sale number in column 1): a device
// invoice on the sale that credits another gives that number; else the last
// invoice made on the sale that no later row names in column 9; the storno
// register's row of the sale gives "-" + its sale number over either.
void MarkReceiptStatus(const std::string& tableName);

// The УНП of the receipt of a receipt-list row (REPORT_TABLE_1.TLK, from
// record 3 on). Sale numbers repeat across the devices that share the
// registers, so the row is matched against the sales copy the list was built
// with, REPORTS\R18_1.TLK (its column 1 is the УНП): by sale number, date,
// operator and workplace (column 5's end), and by the time while column 3
// still holds it. Empty when no sale, or sales of more than one УНП, match.
std::string ReceiptListUnp(data::BaseFObj& list, int32_t row);

// The status of the list row held in the current table's record buffer (the
// open list table): mode 1 the receipt list (against REPORTS\ALLINVOICES.TLK),
// mode 2 the invoice list (against the list itself). 2 when a document covers
// the row (mark := that document's number), else 0.
int32_t GetDocumentStatus(int32_t mode, std::string& mark);

}  // namespace orvel::admin
