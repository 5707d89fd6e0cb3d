// The commit of a finished document to the N-18 period registers in REGS: the
// operator's working register tables (documents/work_registers.h) stamped
// with the document's final numbers and appended to this period's register
// files, the storno and annulment events written to the event log, and the
// document counters saved — all while this process holds the registers lock
// (data/registers_lock.h), so several workplaces may share REGS.
//
// The commit can be repeated as often as needed (after a crash, a power cut,
// a stop) and appends every row once. Its progress is kept in the document
// state "05" (documents/document_state_file.h): the period and numbers it
// fixed, the kinds appended and flushed, and, before each kind's rows, the
// register's last record at that moment. A repeated commit skips the kinds
// done and, for the kind that was under way, looks at the register's rows
// right after that record (never reading the register as a whole): the rows
// of this document that are there are not appended again.
//
// Commit class (mode 0), from the document; the rules in this order, a later
// one overriding an earlier:
//   UseDeviceUNP set (a saved-only document)                       1
//   DocType "1"                                                    1
//   DocType "2"                                                    2
//   DocType "6"                                                    3
//   DocType "7" and CurrentDocumentKind "04 фактура стар бон"      61
//   DocType "6" and CurrentDocumentKind "14 кр.изв стар бон"       61
//   DocType "7" or "6" and CurrentDocumentKind "10 разписка стари" 61
// Classes 1 and 2 append registers 1, 2 and 3; class 3 register 4; class 61
// (a document issued later over receipts already registered) none of 1 to 4.
#pragma once

#include <cstdint>

#include "data/registers.h"
#include "data/vdisk.h"
#include "documents/document_state_file.h"

namespace orvel::documents {

inline constexpr int32_t kCommitClassNone = 0;
inline constexpr int32_t kCommitClassSale = 1;
inline constexpr int32_t kCommitClassInvoice = 2;
inline constexpr int32_t kCommitClassStorno = 3;
inline constexpr int32_t kCommitClassLater = 61;

// Set to 1 at the start of every commit (also by the order import); never
// cleared: the working tables appended are copied as CSV files into the
// accounting export folder ACCOUNTEXPORT (data::AccountExportDirName).
extern int32_t AccountingExportFlag;
// The document number of the last commit.
extern int32_t LastCommittedDocNumber;

// The commit class of CurrentDocument and CurrentDocumentKind (table above).
int32_t CommitClass();

enum class CommitResult {
  kCommitted,  // every row is in the registers and the counters are saved
  kCancelled,  // the cashier gave up waiting for the registers lock: nothing
               // was appended by this call, and the document stays pending
               // under its state
  kFailed,     // the document state could not be written, a table error is
               // pending, or the state file names another document still to
               // be committed: the document stays pending under its state
};

// Commits CurrentDocument. mode 0: a produced document (flag 1, from the
// finishing of a document and from the recovery); mode 5: only the annulled
// lines of register 5 (flag 0 from the finishing, 2 from the recovery). The
// flag is handed to every stamp; only 1 has an effect (it stamps the УНП into
// register 5 rows). Any other mode appends nothing.
//  1. The accounting export folder loses the files of earlier commits (only
//     those: ClearAccountExportDir); AccountingExportFlag := 1; REGS made when
//     missing. An empty or unknown payment kind of the document becomes the
//     cash kind ("P", its name from the payment kinds table, else "БРОЙ").
//  2. The registers lock is taken (the wait may be given up: kCancelled).
//  3. A state "05" of this same document (operator, number and УНП, mode)
//     is resumed with the period, numbers, class and progress it holds (a
//     credit document's "S" number raises SuptoNumber to it when lower);
//     otherwise the commit starts with this month, DocumentNumberText as
//     UpdateDocumentNumberText makes it, and the class of the document, and
//     writes its state "05". A state "03", "04" or "05" of another document
//     (another operator, or an УНП or number that is neither the one the
//     state began with nor the device's) is never overwritten: the message
//     "Документ <УНП> още не е записан в регистрите" and kFailed, nothing
//     appended.
//  4. Mode 0: class 1 or 2 registers 1, 2 and 3, class 3 register 4; DocType
//     "4" register 101; ServiceKind 2 deletes PAYLIST.TLK; the working tables
//     of 301 and 601 when the store holds them, each then removed from the
//     store (and for 601 the invoice sample UF_SAMPLE.TLK from the store and
//     the work folder), the store saved. Mode 5: register 5. Each kind:
//     stamped (StampWorkRecords), appended at the register's end, flushed,
//     copied as CSV into ACCOUNTEXPORT, and recorded in the state.
//  5. Events: for a storno document (DocType "6") "7", and in mode 5 "8",
//     with the УНП, into the event log of the commit's period.
//  6. SaveDocumentCounters and the store's state file, then
//     LastCommittedDocNumber := DocNumber, and the lock is let go.
//  7. With a client code, KLIENTI.TLK is copied as CSV into ACCOUNTEXPORT;
//     CommittedSuptoNumber := SuptoNumber, CommittedReceiptNumber :=
//     ReceiptNumber; after a saved-only document (UseDeviceUNP) the in-memory
//     УНП sequence (device::UNPNumberText) becomes the larger of itself and
//     the one the document used (NewUNPSequence).
// The document state is left as "05" with every kind done: after kCommitted
// the caller clears the working tables, saves the store, and only then
// removes the state (RemoveDocumentState), so a crash in between repeats a
// commit that appends nothing.
CommitResult CommitDocumentToRegisters(int32_t mode, int32_t flag);

// For the recovery: finishes the commit of a document whose state says the
// device closed it ("03": mode 0, flag 1), cancelled it ("04": mode 5, flag
// 2) or whose commit was under way ("05": its own mode and flag). First the
// state's numbers go into the document, which the caller has rebuilt from the
// working tables: CurrentDocument's DocNumber := the device's number, UNP :=
// the УНП the device printed, DocDate, DocTime, CloseDate and CloseTime; for
// "05" also DocType, UseDeviceUNP (NewUNPSequence := the УНП's last seven
// characters), the client's payment code and DocumentNumberText. The device
// results (device::DocNumber, device::UNPNumberText) are the caller's to set.
// Then CommitDocumentToRegisters. kFailed for a state of another stage.
CommitResult CommitFromState(const DocumentState& state);

// Appends the operator's working table of kind, when the store holds it, to
// this month's register of the kind, under the registers lock (waiting, not
// cancellable; nested inside a commit): stamped with flag, the rows whose
// first cell is not blank, at the register's end, flushed before the lock
// goes. The register is made when missing. Used directly for a single
// annulled line (flag 0). True when rows were appended or there were none,
// with no error pending; false when the store has no such table. A register
// whose record length differs from the working table's is fatal error 14
// with its name.
bool FlushWorkRegister(data::RegisterKind kind, int32_t flag);

// Rewrites, in every row of the working table (records 1 .. last), the cells
// that the commit fixes, from CurrentDocument, DocumentNumberText and the
// client's payment code (closeDate and closeTime are CloseDate and CloseTime,
// but empty in registers 1 and 2 for a credit client, "N"):
//   1   1 UNP, 2 number, 4 DocDate, 5 DocTime, 14 closeDate, 15 closeTime;
//       with an OrigInvoiceText: 12 OrigInvoiceText, 13 InvoiceDateText
//   2   1 UNP, 2 number, 3 DocDate, 4 closeDate, 6 closeDate; a payment
//       letter (10) that is empty or no payment kind's becomes "P"; when the
//       parts add up to more than Total (cash given beyond the total, the
//       device paid the change out), the first cash row is lowered by the
//       change, with its amount without VAT (8) and VAT (9) split again
//   3   1 UNP, 2 number
//   4   1 UNP, 2 number, 11 DocDate, 12 DocTime, 13 CloseDate, 14 CloseTime
//   5   with flag 1: 1 UNP; always 2 number, 13 CloseDate, 14 CloseTime, 15
//       OperatorCode (4 digits)
//   101 2 number, 7 DocDate, 8 DocTime
//   301 1 UNP
//   601 with an OrigInvoiceText: 1 OrigInvoiceText, 2 InvoiceDateText; for a
//       document not of type "7": 3 number, 4 UNP, the payment letter (6)
//       as in register 2, and the cash amount (5) lowered by the change
void StampWorkRecords(data::VTableObj& table, data::RegisterKind kind, int32_t flag);

// Deletes, in the accounting export folder, the files that the commit's
// export writes there (the working tables' copies U???_18_1.CSV ..
// U???_18_5.CSV, N???_101.CSV, F???_601.CSV, UD_18_X_SAMPLE.CSV, and
// KLIENTI.CSV); nothing else in the folder is touched.
void ClearAccountExportDir();

// After an annulled receipt: closes the operator's register-5 working table
// in the store, saves the store, and deletes its file pair in the work folder.
void DiscardWorkRegister5();

}  // namespace orvel::documents
