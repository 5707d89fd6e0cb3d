// Orders from a calling program: an order file names an operator, a client,
// the payment, the printed header and footer texts, how the document is
// finished, and its stock lines. ProcessOrderFile makes the document without
// anyone at the window and hands the outcome back as text lines at the order
// file's path. Texts are Windows-1251.
//
// Never twice: an order is known by its identity (the order file's full
// path, its ДОК and ДАТА values and a hash of its rows, the operator key left
// out), under which the data directory's ORDERS folder keeps its journal: a
// mark (ORDERS\<identity hash>.RUN) while a run of it is under way, and the
// result of its printed document (.RES), recorded before it is handed back
// and given again, without printing, to the same order sent once more. The
// mark says "BASKET" from the moment the order's basket may stand in the
// working tables, and "DEVICE" from the moment the device is about to print
// its document. A run that ends leaves no mark, unless the device may have
// printed and the document is still under way (kUnknownOutcomeWord); the
// next log-in settles it: its recovery finishes the document once and then
// records the order's result (RecordOrderResult), and the marks of orders
// that printed nothing are settled (SettleOrderMarks). A mark the same order
// meets again is its own earlier run's, with nobody at the window since: the
// basket that run left is made anew. A basket in the working tables that no
// mark of the order names (a cashier's sale, another order's basket) is never
// touched.
#pragma once

#include <cstdint>
#include <string>

#include "data/client_record.h"
#include "data/disk_table.h"
#include "documents/imported_lines.h"

namespace orvel::documents {

// The text order's working table and its column widths.
inline constexpr char kImportTable[] = "IMP.TLK";
inline constexpr char kImportTableWidths[] = "5,7,103,12,12,10,14,20";
// The most stock lines an order may declare.
inline constexpr int32_t kMaxOrderLines = 180;
// Ending modes the result treats apart.
inline constexpr int32_t kEndingServiceReceipt = 11;
inline constexpr int32_t kEndingBank = 4;

// The one-line results.
inline constexpr char kFreeNoteWord[] = "OK FREE NOTE PRINTED";
inline constexpr char kNoDocTypeWord[] = "NO DOCTYPE";
inline constexpr char kCancelWord[] = "CANCEL";
// Refusals, each with its own word.
inline constexpr char kLineCountWord[] = "BAD LINE COUNT";      // ЗАПИСИ not 1 .. 180
inline constexpr char kBadLineWord[] = "BAD LINE";             // a stock line without a name, or unreadable
inline constexpr char kBadEncodingWord[] = "BAD ENCODING";     // the keywords are not Windows-1251 (UTF-8)
inline constexpr char kBadOperatorWord[] = "BAD OPERATOR";     // unknown key, or not a cashier
inline constexpr char kBadWorkplaceWord[] = "BAD WORKPLACE";   // РАБ.М not an active workplace
inline constexpr char kNoOperatorWord[] = "NO OPERATOR";       // no ОПЕР row
inline constexpr char kLoginWord[] = "LOGIN FAILED";           // log-in or device refused
inline constexpr char kParkedWord[] = "PARKED DOCUMENT";       // the operator's document has lines
inline constexpr char kPaymentWord[] = "PAYMENT REFUSED";      // the payment checks refused
inline constexpr char kUnknownOutcomeWord[] = "UNKNOWN DEVICE OUTCOME";
inline constexpr char kBusyWord[] = "BUSY";                    // another copy works on the data set

// The header values of the order that only the order import reads (the ones
// the finishing reads are in OrderHeader, documents/document_state.h).
struct OrderRunRec {
  std::string ComPort;      // КОМПОРТ's first word, when a known serial device
  std::string BaudRate;     // КОМПОРТ's second word, when a number above 0
  std::string Workplace;    // РАБ.М
  std::string Site;         // the site of that workplace
  double Total = 0;         // СБОР
};
extern OrderRunRec OrderRun;

// The table actually read: IMP.TLK for a text order, else the order file.
extern std::string ImportTableName;

// What reading the rows of an order table gives.
struct OrderRead {
  ImportLineBuffer Lines;        // LineCount records in use
  bool BufferAllocated = false;  // a ЗАПИСИ row came before the lines
  data::ClientRec Client;        // the order's client record
  std::string ClientKey;         // the КЛИЕНТ value
  std::string DocRef, DocDate;   // the last ДОК and ДАТА values, as given
  int32_t OperatorRow = 0;       // the ОПЕР row (its key is blanked at the end)
  bool Refused = false;          // a refusal ended the reading
  std::string RefusalWord;       // its result word
  // FNV-1a of every row's cells 2 .. 8, the status column, record 1's "-1"
  // and the operator key left out.
  uint64_t RowsHash = 0;
};

// Reads the open order table's rows, record 1 to the last: the keyword rows
// into OrderHeader, OrderRun, UAPFlag and the order's client record, and the
// stock lines after "=======" into the line buffer, each looked up in
// STOKI.TLK (by name when it has no code, by code otherwise; a found item
// gives its name, and the line's flags say whether the price or barcode must
// be stored; a line found by its name takes the stored name, as one found by
// its code does). A refusal (keywords written in UTF-8, which reads no further
// but notes the operator's row; ЗАПИСИ not 1 .. 180, an operator key that no
// cashier of role 1 has, an inactive workplace, a stock line without a name
// or whose quantity, price or line value does not read as a number) ends the
// reading with Refused and its word; an operator or workplace row refused
// gets "-N" in column 1. Nothing is created or changed but those marks.
void ReadOrderRows(data::BaseFObj& table, OrderRead& read);

// The order's identity text: full path, ДОК, ДАТА and the rows' hash.
std::string OrderIdentity(const std::string& orderFile, const OrderRead& read);

// The text written for a committed document: "UNP: ", "DOC: ", "AMO: ",
// "INV: " + number + " " + date, "PAT: ", "OPE: ", one per line.
std::string ResultLinesText();

// Writes text to the order file's path through a temporary file renamed over
// it, owner-only. False when it could not be written.
bool WriteResultText(const std::string& path, const std::string& text);

// Runs the order named by OrderFileName (see the file's comment). True when
// the run went through to a result of the document (committed, or one of the
// words "OK FREE NOTE PRINTED", "NO DOCTYPE", "CANCEL"); false when the order
// table does not exist, FN names a table of the data set or a file inside
// REGS or REPORTS (nothing is written then), the order was refused, its
// device outcome is unknown, or the run ended early. The operator key is
// blanked in the order as soon as its rows are read, and again however the
// run ends. On the receipt emulator (EmulatorMode 1) no order runs: nothing
// is written to the order file but the blanked key, and the standard error
// says why. A basket in the operator's working tables (a cashier's sale, or
// one another order left) is never touched: the order is refused with
// kParkedWord.
bool ProcessOrderFile();

// An order file that a run did not get to (its start stopped, or another
// copy of the program works on the data set): its operator key blanked, and
// a text order's rows followed by word when word is not empty. Nothing is
// done for a missing file or one FN may not name (ProcessOrderFile), and
// nothing is written in the data directory.
void EndUnrunOrder(const std::string& orderFile, const std::string& word);

// The finishing calls this right before a document's first command goes to
// the device: the mark of the order being run (none: nothing is done) says
// from then on that the device may have printed. False when the mark could
// not be written (the message says so); nothing may be sent then.
bool MarkOrderDocumentOnDevice();

// Right after a produced document was committed, before its document state
// goes (the finishing, and the recovery of a document left under way): the
// order whose mark says "DEVICE" is this document's; its result
// (ResultLinesText) is recorded and its mark goes.
void RecordOrderResult();

// At a log-in whose recovery left no document state, the marks that are
// left name nothing that was printed. attended (a log-in that is not an
// order's: someone may be at the window): they go, as the basket they may
// have left is now the cashier's open sale. Otherwise a "DEVICE" mark says
// "BASKET" again.
void SettleOrderMarks(bool attended);

}  // namespace orvel::documents
