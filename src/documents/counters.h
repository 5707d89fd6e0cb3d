// The unique sale number (УНП) and the document counters kept per fiscal
// device in DOKUMENTI_OPIS.TLK: their load at the start of a session with the
// check against the device and the refusal of a workplace that holds another
// operator's unfinished sale, their save at every commit, and the protected
// dialog that shows or changes them.
//
// УНП: FDSerial, the separator, the logged-in operator's code as 4 digits, the
// separator, the sequence as 7 digits ("DT123456-0007-0000124").
//
// DOKUMENTI_OPIS.TLK (in-memory store): records 1 and 2 the titles and the rule,
// then one row per device: 1 "сиг" running number (2 digits), 2 "унп-брояч" the
// УНП sequence (7 digits), 3 "док-брояч" the device's last document number (7
// digits), 4 "ФУ сериен No" the serial, " S" + SuptoNumber (7 digits), " F" +
// InvoiceNumber (10 digits), " R" + ReceiptNumber (7 digits), 5 "дата нач." the
// day the row was made, 6 "дата пп" the day of the last save. A device's row is
// the first data row whose column 4 begins with the word that equals the
// device's serial (FDSerial, trimmed) exactly; a device without a serial has no
// row, so its counters are neither loaded nor saved.
//
// The device's last document number (DocNumber) and the last УНП sequence
// (UNPNumberText) are device results (device/operations.h); this device's row
// (DocumentJournalRow) is in device/emulator.h.
#pragma once

#include <cstdint>
#include <string>

#include "data/schema.h"
#include "mainwindow/hooks.h"

namespace orvel::documents {

// Data rows of the counters table start here.
inline constexpr int32_t kFirstCountersRow = data::document_counters::kFirstDeviceRow;

// The sequence of the УНП most recently formed by NextDocumentUNP.
extern std::string NewUNPSequence;
// The program's own document counter "S" (credit and saved-only documents).
extern int32_t SuptoNumber;
// Counter "F" of the A4 invoices (written with 10 digits).
extern int64_t InvoiceNumber;
// Counter "R" of the A4 receipts (written with 7 digits).
extern int32_t ReceiptNumber;
// SuptoNumber and ReceiptNumber as of the last load or commit.
extern int32_t CommittedSuptoNumber;
extern int32_t CommittedReceiptNumber;

// FDSerial + the first character of separator (none when it is empty) + the
// logged-in operator's code (CurrentDocument.OperatorCode) as 4 digits + that
// character + sequence as given.
std::string BuildUNP(const std::string& sequence, const std::string& separator);

// The sequence after sequence: its leading number (0 when it has none) + 1, as
// 7 digits ("0000123" gives "0000124").
std::string UNPSequenceAfter(const std::string& sequence);

// The next document's УНП: BuildUNP of UNPSequenceAfter(UNPNumberText) with
// the separator "-".
std::string NextDocumentUNPText();

// The УНП of the document about to be fiscalised or saved: CheckUNPWithDevice
// with mode 2 first (inside the caller's device bracket); then sequence :=
// UNPSequenceAfter of the larger of UNPNumberText and the device's last short
// УНП that the check read, NewUNPSequence := sequence, and unp := BuildUNP
// with the separator. UNPNumberText itself is not changed.
void NextDocumentUNP(std::string& sequence, char separator, std::string& unp);

// Compares UNPNumberText with the device's last short УНП (a family that
// asks_last_unp is asked with getlastshortunp inside the caller's device
// bracket; for the others the stored text itself, so nothing is compared).
// mode 1 at the load, 2 before every new УНП.
//  - No text from a family whose unp_silence_ends_run: TerminateFlag and the
//    self-closing message "Няма отговор от ФУ" (5 s); nothing else.
//  - UNPNumberText reading as 0 takes a non-empty device text without a
//    question.
//  - A device text below UNPNumberText changes nothing and asks nothing: the
//    program issued sequences the device never printed (saved-only
//    documents), and going back would repeat them.
//  - A non-empty device text above it: in mode 1 nothing while the device
//    reports an open receipt; otherwise the confirmation "Внимание УНП не е
//    същия!" / "Желаете ли УНП от Фискалното устройство?", and yes takes it.
void CheckUNPWithDevice(int32_t mode);

// What the load found.
struct CountersLoadResult {
  // The device's row was found and its counters read (DocumentJournalRow).
  bool RowFound = false;
  // The device has no serial: nothing was read, and SaveDocumentCounters will
  // write nothing; Message says so for the login to show.
  bool SerialMissing = false;
  std::string Message;
};

// The start of an operator's session (and of the numbering dialog):
//  1. UNPNumberText := seven zeros; the device's row is looked up. Found: column
//     2 into UNPNumberText (empty: seven zeros), column 3 into DocNumber (0 when
//     no number), the S, F and R fields of column 4 into SuptoNumber,
//     InvoiceNumber and ReceiptNumber (a missing or non-numeric field gives 0),
//     the committed copies and DocumentJournalRow. In emulator mode without a
//     row of its own the first data row, when there is one, is the device's row
//     and gives its counters. No row: the counters keep their values and
//     DocumentJournalRow := 0. Without a serial this step is skipped.
//  2. With the real device: initfp, DocNumber := getlastdocno,
//     CheckUNPWithDevice(1), donefp.
//  3. On the sale screen, another operator's working set (FindOpenWorkingSet)
//     that no PrinterState.txt names and that the device shows no open
//     document for: the confirmation "Заето от друг оператор! (d)" / "Да бъдае
//     ли изтрит неговия комплект?". Yes deletes that operator's working tables
//     and saves the store; no sets TerminateFlag and shows "Заето от друг
//     оператор" / "Моля "d" да довърши своята продажба" for 5 s. A set that an
//     unfinished receipt may still need is left to the recovery.
CountersLoadResult LoadCountersAndLockWorkplace();

// The counters at an operator's session start (the sale screen's port,
// mainwindow::Documents.LoadCountersAndLockWorkplaceHook): with the real device
// a serial longer than the 8 characters an УНП carries in its 21 (it would be
// cut in the registers' УНП column) refuses the session: TerminateFlag set,
// "Грешка - тази програма не може да продължи" / "Серийният номер на ФУ е
// по-дълъг от 8 знака: <serial>" for 6 s, nothing loaded. Otherwise
// LoadCountersAndLockWorkplace, and what it found for the log-in to show.
mainwindow::CountersLoad LoadCountersForSession();

// Whether the in-memory store holds another operator's sales header working
// table ("U???_18_1.TLK" not of the logged-in operator), searched from the top
// of its directory down. Found: number := its three digits ("012"),
// description := number + " " + the operator's name (data::operators::kName),
// true. None: both empty, false.
bool FindOpenWorkingSet(std::string& description, std::string& number);

// Writes the counters into the device's row (made with the next running
// number, the serial and today's date when there is none): column 2 the
// saved-only document's NewUNPSequence (UseDeviceUNP set and the sequence not
// empty) or else UNPNumberText (the document's UNP then := BuildUNP of it),
// column 3 DocNumber, column 4 the serial and the S, F and R counters, column 6
// today. An invoice number text "ф.<n>" (an invoice) or "к.<n>" (a credit
// note) first raises InvoiceNumber to n, and "р.<n>" (a receipt) or "с.<n>" (a
// storno receipt) ReceiptNumber (either case; other prefixes change nothing):
// a counter is never lowered, so a document numbered from a reference below
// it leaves it as it is.
// DocumentJournalRow := the row. The store keeps the table; the caller saves
// it. Without a serial nothing is written (false); true when the row was
// written.
bool SaveDocumentCounters();

// The number an A4 document takes: the receipt counter's (ReceiptNumber) for
// a receipt, else the invoice counter's (InvoiceNumber). A reference whose
// characters 3 to 22, up to the first blank, read as a whole number above 0
// (an order's "ф.125 01.03.2024" gives 125) gives that number; any other
// reference, or none, the counter + 1. The counter itself is not changed. A
// number at or below the counter that register 601 already holds (of any
// period in REGS, for the same counter: "ф." and "к." the invoices', "р." and
// "с." the receipts') is refused: Refusal says so and Number is 0.
struct A4NumberChoice {
  int64_t Number = 0;
  std::string Refusal;
};
A4NumberChoice ChooseA4Number(bool receipt, const std::string& reference);

// Whether a row of register 601 in one of the period files in REGS carries an
// A4 number text of the counter (receipt: "р." or "с.", else "ф." or "к.",
// either case) with the number n.
bool A4NumberRegistered(bool receipt, int64_t n);

// The numbering dialog (F10 and F11 on the sale screen). mode 1 shows, mode 2
// edits after the numbering access word was typed (a wrong word or a cancel
// ends it silently). field 1: the УНП sequence and the device's document
// number; 2 the invoice counter; 3 the "S" counter; 4 the receipt counter.
// Reloads the counters first; an accepted edit is saved at once while the
// basket is empty, else it waits in memory for the next commit.
void EditDocumentNumbers(int32_t mode, int32_t field);

}  // namespace orvel::documents
