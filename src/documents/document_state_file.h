// The durable state of the document being finished: the file
// "PrinterState.txt" in the data directory. It says how far a document got
// between the start of its receipt and the end of its commit, so that the
// next log-in can always tell what happened on the device and in the
// registers, and finish the document once:
//
//   01 started     the receipt is about to be opened on the device
//   02 paid        the payment was accepted
//   03 closed      the device closed the receipt (with what it printed)
//   04 cancelled   the device cancelled it (an annulment)
//   05 committing  the commit to the period registers is under way (with the
//                  kinds appended so far)
//
// The file is one line of fields joined by "," and ended by CR LF. The first
// six are always: 1 the operator code (4 digits), 2 the document number (7
// digits), 3 the document's УНП, 4 its date, 5 its time, 6 the stage (2
// digits). Closed and cancelled add: 7 the device's document number, 8 the УНП
// the device printed, 9 the date and 10 the time of the close. Committing adds
// to those: 11 the commit mode, 12 its flag, 13 the commit class, 14 the
// document type, 15 the client's payment code (empty when none), 16 the period
// of the registers (YYMM), 17 the number under which the document is
// registered, 18 the kinds appended and flushed (blank-separated, in order),
// 19 the kind being appended as kind "@" the register's last record before
// its rows (empty when none), 20 "1" for a saved-only document, else "0". A "," or "%" inside a text is written "%2C" or
// "%25".
//
// Every write replaces the whole file (a temporary file written, flushed and
// renamed over the old one, then the folder flushed), so after a crash the
// file holds the old or the new state, never a mix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/registers.h"

namespace orvel::documents {

inline const std::string kPrinterStateFile = "PrinterState.txt";

enum class DocumentStage : int32_t {
  kStarted = 1,
  kPaid = 2,
  kClosed = 3,
  kCancelled = 4,
  kCommitting = 5,
};

// How far a commit got, and what it fixed at its start so that a repeated
// commit appends to the same registers under the same numbers.
struct CommitProgress {
  int32_t Mode = 0;   // 0 a produced document, 5 the annulled lines
  int32_t Flag = 0;   // the stamp flag (1 stamps the УНП into annulled rows)
  int32_t Class = 0;  // 0 none, 1, 2, 3 or 61 (commit.h)
  std::string DocType;
  char PaymentCode = 0;    // the client's payment code; 0 for none
  std::string Period;      // YYMM of the registers appended to
  std::string NumberText;  // the number the rows are stamped with
  std::vector<data::RegisterKind> Done;  // appended and flushed
  data::RegisterKind InProgress = 0;     // being appended; 0 none
  int32_t InProgressAfter = -1;          // its register's last record before the rows
  bool SavedOnly = false;                // UseDeviceUNP: a saved-only document
  bool done(data::RegisterKind kind) const;
};

struct DocumentState {
  DocumentStage Stage = DocumentStage::kStarted;
  int32_t OperatorCode = 0;
  int32_t DocNumber = 0;
  std::string UNP, DocDate, DocTime;
  // Closed, cancelled and committing.
  int32_t DeviceDocNumber = 0;
  std::string DeviceUNP, CloseDate, CloseTime;
  // Committing.
  CommitProgress Commit;
};

// A state of the stage with fields 1 to 5 from CurrentDocument (OperatorCode,
// DocNumber, UNP, DocDate, DocTime) and the close fields from CurrentDocument
// as well (DocNumber, UNP, CloseDate, CloseTime).
DocumentState DocumentStateOfCurrent(DocumentStage stage);

// The file's line for a state (with its CR LF).
std::string DocumentStateLine(const DocumentState& state);

enum class StateRead {
  kNone,     // there is no state file
  kRead,     // state holds it
  kDamaged,  // there is one, but it cannot be read or is not a whole state
};
// Reads the state file. kDamaged comes with problem saying what is wrong, for
// the cashier (the file name, ": " and a Windows-1251 text; the
// file is left as it is: it is never taken as "no state").
StateRead ReadDocumentState(DocumentState& state, std::string& problem);
// Parses one file content as ReadDocumentState does.
StateRead ParseDocumentState(const std::string& bytes, DocumentState& state, std::string& problem);

// Replaces the state file by the state. False when the file could not be
// written whole (the old state is then still there).
bool WriteDocumentState(const DocumentState& state);

// The receipt sequence's steps, each from CurrentDocument: 01 before the
// receipt is opened, 02 after the payment; 03 right after the device confirmed
// the close and 04 the cancel, with the device's document number, the УНП it
// printed and the date and time of the close. False when the file could not
// be written.
bool WriteReceiptStarted();
bool WriteReceiptPaid();
bool WriteReceiptClosed(int32_t deviceDocNumber, const std::string& unp, const std::string& closeDate,
                        const std::string& closeTime);
bool WriteReceiptCancelled(int32_t deviceDocNumber, const std::string& unp, const std::string& closeDate,
                           const std::string& closeTime);

// Removes the state file (the folder flushed after it). True also when there
// was none.
bool RemoveDocumentState();

}  // namespace orvel::documents
