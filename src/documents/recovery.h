// The recovery at an operator's log-in of whatever an earlier run left
// unfinished: a receipt still open on the fiscal device, a document the device
// closed or cancelled whose commit to the registers did not end, and the open
// sale kept in the operator's working register tables.
//
// The device and the registers are settled first, from the document state
// file (documents/document_state_file.h) and from what the device itself
// reports (its open document, its last document number); only then is the
// open sale rebuilt into the basket. A receipt the device closed is committed
// once, under the numbers the device printed, and never offered again.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::data {
class VTableObj;
}

namespace orvel::mainwindow {
class TSGrid;
}

namespace orvel::documents {

// Results of FinishUnfinishedReceipt.
inline constexpr int32_t kRecoveryNothingOpen = 0;    // nothing was open or pending (or an unknown
                                                      // receipt was closed)
inline constexpr int32_t kRecoverySettled = 1;        // a receipt was finished, cancelled or closed, or a
                                                      // pending commit done
inline constexpr int32_t kRecoveryOtherOperator = 2;  // the open receipt belongs to another operator
inline constexpr int32_t kRecoveryUnsettled = 3;      // the open receipt or the pending document could
                                                      // not be settled

// The whole recovery of the log-in, on the basket grid. The device part runs
// only while the device reports no general error: initfp, getstatus,
// reconfpstate, FinishUnfinishedReceipt, donefp. A result of 2 or 3 ends the
// run: TerminateFlag := true, the self-closing message "Грешка - тази програма
// не може да продължи" with "Има недовършен фискален бон от друг оператор " +
// the operator's name (2) or "Има недовършен фискален бон - аварийно" (3) for
// 6 s unless one is on the screen, and this copy's LASTPROCESSID.TXT deleted;
// nothing is rebuilt then. Otherwise the marks of orders left in the
// journal are settled (SettleOrderMarks, documents/order_file.h); working
// tables that hold an invoice over earlier receipts
// (WorkTablesHoldInvoiceOverReceipts: a run ended without the shut-down or
// log-out that would have dropped it) go with the document
// (mainwindow::ResetDocument); otherwise the open sale is rebuilt
// (RebuildOpenSale), in a run without interaction too: an order finds the
// cashier's sale there and leaves it as it is. While a document state is
// left that could not be settled, nothing is rebuilt and TerminateFlag is
// set.
void RecoverOpenSale(mainwindow::TSGrid& grid);

// Settles the device and any pending document, inside the caller's open device
// session; operatorCode := the operator the document state names (0 when
// there is none). In order:
//  - A document state that cannot be read: 3 (it is never taken for none).
//  - A state "03" (closed), "04" (cancelled) or "05" (committing): the
//    document is rebuilt from its operator's working tables and committed
//    (CommitFromState); then the working tables go and the state is removed.
//    A commit that does not end (the cashier gave up waiting for the lock, a
//    table error): 3.
//  - A fiscal receipt open on the device (FPGetOpenDocumentKind 1 or 2):
//    cancelled when the receipt was not paid (no state, or "01") and the
//    operator's register-5 working table holds its lines: the logged-in
//    operator's, or the state's operator's "U" + 3 digits + "_18_5.TLK" taken
//    over under the logged-in operator's name (that operator's working tables
//    removed); the annulled lines are committed (register 5, event "8").
//    Finished when the state names the logged-in operator and the lines were
//    not kept as annulled (or the state says "02", paid): "прекъснат " + the
//    state's document number, the state's date and time, "продължен " + the
//    device's next number, "-----", closefiscalcheck; the receipt is
//    committed as a fiscal receipt under the device's numbers and event "35"
//    is logged. Without a state: the receipt is paid in cash for its rest
//    and closed (CloseOpenReceiptOnDevice; the DATECS-style families send an
//    invoice client block first when nothing is left to pay, and TREMOL's
//    close pays the rest itself), and 0.
//    A state of another operator without that operator's register-5 table: 2.
//    After every cancel or close the device's open document is read again:
//    anything still open, or a device error, commits nothing and gives 3.
//  - No receipt open, with a state "01" or "02": the device's last document
//    number tells whether the receipt was made. "01" and made: it was
//    cancelled, and its annulled lines are committed; "01" not made: the state
//    and the register-5 working table go, and the sale stays open. "02" and
//    made: it was closed, and it is committed as a fiscal receipt; "02" not
//    made: 3. With the emulator (nothing was printed) "01" and "02" only drop
//    the state and the register-5 working table.
//  - A service receipt open (kind 3): closenonfiscalcheck; the document's and
//    the device's DocNumber := getlastdocno; 1 (3 when it stays open).
// A document committed here that is not the annulled lines records the
// result of the order that made it (TakeDocumentResult, RecordOrderResult).
// Every commit takes the numbers the device gives: DocNumber its last document
// number, the УНП the one the receipt was opened with unless the device
// reports a later sequence (then the device's, and the difference goes to the
// event log); UNPNumberText follows. After a settled receipt the document is
// reset (ResetDocument) and the store saved.
int32_t FinishUnfinishedReceipt(int32_t& operatorCode);

// The first fields of the document state file: operator (0 when there is no
// readable file), whose (1 the logged-in operator's, 2 another's, 0 none),
// the document number, the date and time joined by a blank, and the УНП.
void ReadPrinterState(int32_t& operatorCode, int32_t& whose, int32_t& docNumber, std::string& dateTime,
                      std::string& unp);

// The rest still to pay of the open receipt, from its current-receipt reply
// (getfiscaltransaction), in stotinki: fields 3 (the amount) and 4 (paid),
// separated by ","; DAISY gives the amount as a decimal, and a non-zero whole
// number in its field 5 is the rest itself. rest := 0 for an empty reply and
// for TREMOL; amount := the receipt's amount as read. With pay set and a rest
// above 0: maketotal in cash ("P") for rest x 0.01, then closefiscalcheck.
void CloseOpenReceiptOnDevice(const std::string& reply, bool pay, int32_t& rest, double& amount);

// The open sale of the logged-in operator's working tables into
// CurrentDocument, CurrentClient and the basket grid: the service sums
// (register 101) or the sold items (register 3) as basket rows (LineCount :=
// their number), the sales header (register 1: client, УНП, dates, invoice
// numbers, document number) and the payments (register 2). Tables the store
// does not hold are skipped. Total and DiscountTotal are the lines' sums.
void RebuildOpenSale(mainwindow::TSGrid& grid);

// Writes a difference between the УНП a receipt was expected to carry and the
// one the device printed to the event log (event "35" with the expected УНП as
// its note), for the logged-in operator.
void LogUNPMismatch(const std::string& expected, const std::string& printed);

}  // namespace orvel::documents
