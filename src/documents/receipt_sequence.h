// The fiscal receipt sequence: the open document sent to the fiscal device as
// one bracketed conversation (initfp ... donefp) — the opening, the header
// texts, the sale lines, the total and the payment, the client's lines or the
// device invoice's client block, the footer, the close and the check of the
// УНП the device printed — or, for the annulment of an open sale, opened and
// cancelled, so that its lines are registered as annulled.
//
// The document's progress is kept in the document state file
// (documents/document_state_file.h): "01" before the receipt is opened (a
// failed write stops the sequence before the device is touched), "02" after
// the payment, "03" right after the device confirmed the close (with the
// number and the УНП it printed and the time of the close), "04" after a
// confirmed cancel. A command whose reply was damaged (its outcome unknown) is
// settled from the device's own figures (device::settle_receipt_step): the
// sequence goes on when the device took it and sends it once more when it did
// not. A failure past the opening that this does not settle is handed at once
// to the recovery of an unfinished receipt, which cancels or finishes the
// receipt on the device and commits it.
//
// Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device/receipt_commands.h"
#include "documents/hooks.h"

namespace orvel::mainwindow {
class TSGrid;
}

namespace orvel::documents {

// The device's date and time last read (ReadLastDocNumbers, ReadDeviceDateTime):
// dd.mm.yyyy and hh:mm:ss.
extern std::string DeviceDate;
extern std::string DeviceTime;

// What an order-file run reports in its result file about the document just
// produced (the order import writes the file).
extern std::string ResultUNP;
extern std::string ResultDocNumber;
extern std::string ResultAmount;
extern std::string ResultInvoiceNumber;
extern std::string ResultInvoiceDate;
// The five from the receipt of CurrentDocument: its УНП, its document number,
// its total with 2 decimals, the device's invoice number (OrigInvoiceText)
// or else the program's, and the invoice date. Set when a receipt closes in
// a run without interaction, and by the recovery for the receipt it commits.
void TakeDocumentResult();

// The text of the last refusal of a document (RefuseDocument); empty after a
// document that was not refused.
extern std::string LastRefusalText;

// Every refusal of a document to be produced goes through here: in an
// interactive run the text is shown in a modal message box; otherwise
// (an order-file or automated run, where nobody could answer a box) it is
// only kept in LastRefusalText for the caller's result. Returns false, the
// refused document's result.
bool RefuseDocument(const std::string& text);

// The refusal texts of the sequence.
extern const std::string kNamelessAdvanceRefusal;  // an advance or invoice payment line without a client
extern const std::string kStornoSourceRefusal;     // a storno without the receipt it reverses

// initfp, getdate, donefp: the device's date (dd.mm.yyyy) and time, also into
// DeviceDate and DeviceTime.
void ReadDeviceDateTime(std::string& date, std::string& time);

// Inside an open device bracket: the document's DocNumber := getlastdocno;
// getdate into DeviceDate and DeviceTime; for modes 2 and 3, and whenever
// UseDeviceUNP is set, CloseDate and CloseTime := them as well.
void ReadLastDocNumbers(int32_t mode);

// The department of a department letter (device/receipt_commands.h).
using device::DepartmentFromLetter;

// The arguments of one sale line (basket row 1 .. LineCount).
struct SaleLineArgs {
  std::string Item;      // the first DeviceTextWidth characters of the name, trimmed
  double Quantity = 0;   // column 3
  double Price = 0;      // column 4
  std::string Prefix;    // the unit the name carries
  std::string Discount;  // column 6
  int32_t Department = 0;
};
// The sell arguments of basket row: the department only when the device has
// it (device::SaleLineDepartment), else 0.
SaleLineArgs ParseSaleLine(const mainwindow::TSGrid& basket, int32_t row);

// The checks of the lines before anything is sent: an advance or invoice
// payment line (AdvanceItemCode, PaymentItemCode; the first six characters)
// on a document without a client is refused (kNamelessAdvanceRefusal, false);
// sellable := no line has a negative value.
bool CheckReceiptLines(const mainwindow::TSGrid& basket, bool& sellable);

// The serial of the device that issued the document of this УНП: the text
// before its first "-".
std::string UnpDeviceSerial(const std::string& unp);

// The fiscal memory number of the device that issued the receipt of this
// УНП, as the storno receipt names it: for a receipt of this device (or an
// УНП without a serial) this workplace's row (WorkplaceCode), or
// device::FiscalMemoryNumber without one; for another device's receipt the
// workplaces' row whose device serial is the УНП's serial. False when no
// workplace has that device (or its row no fiscal memory number).
bool SourceFiscalMemory(const std::string& unp, std::string& memory);
// "Фискалното устройство <serial> на бона не е в работните места".
std::string UnknownSourceDeviceText(const std::string& serial);

// The payment from an advance ("V") goes to the device as credit ("N"):
// flag := whether the code was "V".
void AdvanceCodeToCredit(char& code, bool& flag);

// The total-and-payment step inside the open receipt: the client's payment
// (one kind, a combined payment of several parts) turned into the device's
// total and payment commands (a storno receipt is always paid in cash), any
// rest the device still reports unpaid paid in cash, then the state "02"
// (receipt paid) and the operator's register-5 working table discarded.
// A payment from an advance ("V", also a combined part "V") is sent as credit
// and the line "Приспаднат аванс <amount>лв." printed after it.
// credit := the payment is on credit ("N" or "V", a combined part "C", "N" or
// "V", or an advance deducted).
// False when the device did not take the payment (or the state could not be
// written); the receipt is then still open on the device.
bool PayFiscalReceipt(bool& credit, bool storno);

// The whole sequence for the document on the screen (CurrentDocument,
// CurrentClient and the basket rows 1 .. LineCount); invoice for the invoice
// printed by the device. Refusals before the device is touched (through
// RefuseDocument):
//   - a storno receipt is a document of type "6" with a source number above
//     0 (StornoDocNumber); any other combination is refused;
//   - an advance or invoice payment without a client, a line of negative
//     value (kNegativeLineRefusal), and, unless annul, a negative total, a
//     cash payment below the total or any other kind of payment that differs
//     from it by more than 0.001, and a storno of another device's receipt
//     when no workplace has that device (UnknownSourceDeviceText).
// True when the receipt was closed on the device (cancelled, for annul) and
// the document is to be committed: CurrentDocument then holds the device's
// document number and the УНП it printed, CloseDate and CloseTime.
bool PrintFiscalReceipt(const mainwindow::TSGrid& basket, bool annul, bool invoice);

// Set when the last PrintFiscalReceipt ended after the device had closed or
// cancelled the receipt (so the document must never be offered again),
// whatever happened afterwards; cleared at its start.
extern bool ReceiptClosedOnDevice;

// Set when the last PrintFiscalReceipt handed a failure to the recovery of an
// unfinished receipt (the device's receipt was then cancelled or finished and
// committed by it, or could not be settled); cleared at its start.
extern bool ReceiptHandedToRecovery;

}  // namespace orvel::documents
