// The logged-in operator's working register tables: the open document written
// into the in-memory store in the exact row form of the N-18 registers after
// every change, so that an interrupted sale can be rebuilt at the next log-in
// and the commit only has to stamp and append the rows. Also the line amounts
// that the basket, the working rows and the receipt lines share, the annulled
// lines of register 5, and the progress file "PrinterState.txt".
//
// Working tables (names by data::OperatorWorkFile, from CurrentDocument's
// prefixes): 1 sales (one header row), 2 payments, 3 sold items, 4 storno
// items, 5 annulled items, 101 service sums, 601 invoices. Record 0 is spare
// and the rows start at record 1; every writer empties its table first and
// writes all rows anew, cell by cell, so a cell it does not set stays blank.
//
// The basket is the grid page: rows 1 .. CurrentDocument.LineCount, columns
// 1 code, 2 name, 3 quantity, 4 unit price, 5 line value, 6 discount
// specification ("p" + percent or "a" + amount), 7 barcode.
#pragma once

#include <cstdint>
#include <string>

#include "data/registers.h"
#include "mainwindow/grid.h"

namespace orvel::documents {

// The progress file of a fiscal receipt under way, in the data directory.
inline const std::string kPrinterStateFile = "PrinterState.txt";

// The amounts of one basket line. This one computation serves the basket (its
// line values and Total), the working register rows and the receipt lines, so
// that they never disagree on a line.
struct LineAmounts {
  double Quantity = 0;   // the quantity, rounded to 3 decimals
  double Price = 0;      // the unit price as sold, rounded to 4 decimals
  double Value = 0;      // Quantity x Price, rounded to 4 decimals: the line before its discount
  double Discount = 0;   // ParseDiscountCell on Value, rounded to 4 decimals
  double Gross = 0;      // the amount due for the line, 2 decimals
  double Vat = 0;        // its VAT, 4 decimals
  double Net = 0;        // Gross - Vat: the amount without VAT
  double UnitPrice = 0;  // the unit price the registers keep: without VAT (5 decimals)
                         // when prices include VAT, else Price
  std::string DiscountSpec;  // the discount cell as given, empty when Discount is 0
  std::string VatRateText;   // the rate used, in its shortest decimal form ("20")
};

// The VAT rate of the document's tax group: the rate text of the group letter
// of CurrentDocument.GroupCode (data::TaxGroupLetter, data::TaxGroupPercent) in
// its shortest decimal form, and its value; "0" and 0 when the group has no
// rate that reads as a number.
double DocumentVatRate(std::string& rateText);

// The discount of a line of the given value from its discount cell: "a" and an
// amount gives that amount (the whole number after the letter: "a123.45" is
// 123.45); "p" and a percentage gives percent x value / 100 rounded to 2
// decimals; any other cell, and a number that does not read, 0.
double ParseDiscountCell(const std::string& cell, double value);

// The amounts of a line from its quantity, unit price and discount cell texts
// (blanks around the numbers allowed; a text that is no number counts as 0) at
// the document's VAT rate (DocumentVatRate) and the VatIncluded setting:
//   Value := round4(round3(quantity) x round4(price)); Discount :=
//   round4(ParseDiscountCell(cell, Value)).
//   Prices with VAT (VatIncluded 1): Gross := round2(Value - Discount), what
//   the customer pays and the fiscal device charges; Vat := round4((Value -
//   Discount) x 100 / (100 + rate) x rate / 100); UnitPrice := round5(price x
//   100 / (100 + rate)).
//   Prices without VAT: Vat := round4((Value - Discount) x rate / 100); Gross :=
//   round2(Value - Discount + Vat); UnitPrice := Price.
//   Net := Gross - Vat.
// Rounding is data::RoundFloat (half up). The basket's Total is the sum of the
// lines' Gross and its DiscountTotal the sum of their Discount, the sums the
// register writers check.
LineAmounts ComputeLineAmounts(const std::string& quantityText, const std::string& priceText,
                               const std::string& discountCell);
// The same for basket row (columns 3, 4 and 6).
LineAmounts ComputeLineAmounts(const mainwindow::TSGrid& basket, int32_t row);

// Makes the operator's working table of kind the current in-memory table (a
// working copy on the chain; the caller pops it with data::VDiskPopCurrent),
// creating it from the register's widths when the store does not hold it.
// False, nothing pushed, while a table error is pending or when the operator
// has no such table (nobody logged in).
bool OpenWorkRegister(data::RegisterKind kind);

// Rewrites the working tables from CurrentDocument and the basket:
//  - no lines: every working table removed (ClearAllWorkRegisters);
//  - service cash in or out (ServiceKind 3): the tables of 1 .. 5, 301 and 601
//    removed, register 101 holds the one row;
//  - otherwise the tables of 101 and 601 removed; a storno (DocType "6"):
//    register 4 rows, then register 601 when the document has an invoice
//    number text; any other document: register 3 rows, then register 1 (the
//    header row from their sums), register 2 (the payment rows) and register
//    601 when the document has an invoice number text or DocType is "2".
// The item rows are checked against the document: a Total below 0 becomes the
// sum of the lines' Gross; a sum of Gross or of Discount more than 0.003 away
// from Total or DiscountTotal ends the program (fatal error 16). Then, with no
// error pending, the store's state file is saved.
void SaveDocumentToRegisters(const mainwindow::TSGrid& basket);

// line > 0 (a line removed from an open sale), unless an order file is being
// processed: CloseDate and CloseTime := now, register 5 holds that one line, is
// appended at once to this month's period register 5 (FlushWorkRegister) and
// removed from the store, and the store is saved. line <= 0: register 5 holds
// every basket line, with the sum check, and the store is saved.
void WriteAnnulledToRegisters(const mainwindow::TSGrid& basket, int32_t line);

// Before a fiscal receipt is opened: WriteAnnulledToRegisters(basket, 0), then
// WritePrinterState(1).
void MarkReceiptStarted(const mainwindow::TSGrid& basket);

// Mode 1 (receipt started) or 2 (receipt paid): "PrinterState.txt" is replaced
// whole (written to a temporary file, flushed and renamed over the old one) by
// the one line OperatorCode (4 digits), DocNumber (7 digits), UNP, DocDate,
// DocTime and the mode (2 digits), joined by ",", and CR LF. Any other mode
// deletes the file. A failed write shows "грешка при запис във файл " and the
// name; the program goes on.
void WritePrinterState(int32_t mode);

// Removing the operator's working tables (whoever CurrentDocument holds): each
// table is closed in the store (every copy of its name), then its file pair in
// the work folder "D" is deleted.
//  DeleteWorkRegisters: kinds 1, 2, 3, 4, 5, 301 and 601, all closed first.
//  DeleteWorkRegistersExtra: kind 101, then 601.
//  ClearAllWorkRegisters: both, then "UF_SAMPLE.TLK" closed in the store.
// Tables that are not there are skipped silently.
void DeleteWorkRegisters();
void DeleteWorkRegistersExtra();
void ClearAllWorkRegisters();

}  // namespace orvel::documents
