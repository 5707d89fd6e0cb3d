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
// (no register reader takes it; the sold items' record 0 keeps the document
// type of an invoice over earlier receipts, see
// WorkTablesHoldInvoiceOverReceipts) and the rows start at record 1; every
// writer leaves its table as emptying
// it and writing all rows anew, cell by cell, would (a cell it does not set
// stays blank). The item writers (3, 4, 5) write only the rows that come out
// different from the record the table holds: after a line is added to a
// long basket, its one row.
//
// The basket is the grid page: rows 1 .. CurrentDocument.LineCount, columns
// 1 code, 2 name, 3 quantity, 4 unit price, 5 line value, 6 discount
// specification ("p" + percent or "a" + amount), 7 barcode.
#pragma once

#include <cstdint>
#include <string>

#include "data/line_amounts.h"
#include "data/registers.h"
#include "documents/document_state_file.h"
#include "mainwindow/grid.h"

namespace orvel::documents {

using data::ComputeLineAmounts;
using data::DocumentVatRate;
using data::LineAmounts;
using data::ParseDiscountCell;

// The amounts of basket row (columns 3, 4 and 6): data::ComputeLineAmounts.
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

// Whether the operator's working tables hold an invoice over earlier receipts
// (document type "7"). The document record alone knows the type, and it goes
// with the process; SaveDocumentToRegisters therefore keeps it in the first
// cell of the spare record 0 of the sold items' table ("7", blank for any
// other document), so that the log-in after a crash can tell the lines are no
// sale.
bool WorkTablesHoldInvoiceOverReceipts();

// line > 0 (a line removed from an open sale), unless an order file is being
// processed: CloseDate and CloseTime := now, register 5 holds that one line, is
// appended at once to this month's period register 5 (FlushWorkRegister) and
// removed from the store, and the store is saved. line <= 0: register 5 holds
// every basket line, with the sum check, and the store is saved.
void WriteAnnulledToRegisters(const mainwindow::TSGrid& basket, int32_t line);

// Before a fiscal receipt is opened: WriteAnnulledToRegisters(basket, 0), then
// WritePrinterState(1). False when the state could not be written: the
// receipt must then not be opened.
bool MarkReceiptStarted(const mainwindow::TSGrid& basket);

// The document state file (documents/document_state_file.h) from
// CurrentDocument: mode 1 writes the state "01" (receipt started), 2 the
// state "02" (receipt paid), 3 the state "03" (receipt closed: DocNumber, UNP,
// CloseDate and CloseTime as the device's); a closed receipt's state stays
// until its commit is over, so the next log-in can still commit it. Any other
// mode removes the file (after the commit). A failed write or removal shows
// "грешка при запис във файл " and the name and returns false.
bool WritePrinterState(int32_t mode);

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
