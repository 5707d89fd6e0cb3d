#include "documents/recovery.h"

#include <cmath>
#include <functional>

#include "data/client_record.h"
#include "data/data_dirs.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/settings.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/operations.h"
#include "documents/commit.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/document_state_file.h"
#include "documents/order_file.h"
#include "documents/receipt_sequence.h"
#include "documents/register_kinds.h"
#include "documents/work_registers.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/row_converters.h"
#include "mainwindow/startup.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/text.h"

namespace orvel::documents {

namespace {

using data::CurrentClient;
using data::CurrentDocument;
using data::RegisterKind;
using mainwindow::TSGrid;

// The operator logged in while the recovery runs.
int32_t logged_operator = 0;

using namespace register_kinds;

constexpr RegisterKind kSalesKind = sales::kKind;
constexpr RegisterKind kPaymentsKind = payments::kKind;
constexpr RegisterKind kItemsKind = items::kKind;
constexpr RegisterKind kAnnulledKind = annulled::kKind;
constexpr RegisterKind kServiceSumsKind = service::kKind;
constexpr int32_t kSequenceDigits = 7;
const std::string kEndingHead = "Грешка - тази програма не може да продължи"_cp;
const std::string kUnsettledText = "Има недовършен фискален бон - аварийно"_cp;
const std::string kOtherOperatorText = "Има недовършен фискален бон от друг оператор "_cp;
// The client block a DATECS-style device needs before it closes an invoice
// receipt that nobody can name any more.
const std::string kPlaceholderClient = "123456781";

// ---- Working tables ----

std::string WorkTable(RegisterKind kind) { return data::OperatorWorkFile(kind, CurrentDocument); }

bool WorkTableInStore(RegisterKind kind) {
  const std::string name = WorkTable(kind);
  return !name.empty() && data::VDiskContains(name);
}

std::string CellOf(const data::VTableObj& t, const std::string& record, int32_t col) {
  std::string text;
  if (col >= 1 && col <= t.column_count()) t.ExtractCell(record, col, text);
  return text;
}

// Runs each(table, record, row) over the records 1 .. last of the operator's
// working table of kind; false when the store does not hold it.
bool ForEachRow(RegisterKind kind,
                  const std::function<void(const data::VTableObj&, const std::string&, int32_t)>& each) {
  if (!WorkTableInStore(kind) || data::ErrorPending() || !data::VDiskOpenTable(WorkTable(kind))) return false;
  data::VTableObj& t = *data::CurrentVTable;
  for (int32_t r = 1; r <= t.LastRecord && !data::ErrorPending(); ++r) {
    if (!t.ReadRecord(r)) break;
    const std::string record = t.Buffer;
    each(t, record, r);
  }
  data::VDiskPopCurrent();
  return true;
}

// Column col of record 1 of the operator's working table of kind; empty when
// there is none.
std::string FirstRowCell(RegisterKind kind, int32_t col) {
  std::string text;
  ForEachRow(kind, [&](const data::VTableObj& t, const std::string& record, int32_t row) {
    if (row == 1) text = CellOf(t, record, col);
  });
  return text;
}

void RefreshLabels() {
  if (mainwindow::Form1) mainwindow::Form1->UpdateDocumentLabels();
}

std::string OperatorNameOf(int32_t operatorCode) {
  int32_t row = 0;
  std::string name;
  if (operatorCode > 0) data::VDiskLookup(data::IntToShortStr(operatorCode), data::operators::kFile, data::operators::kCode,
                                         data::operators::kName, row, name);
  return operatorCode > 0 && !data::TrimStr(name).empty() ? data::TrimStr(name)
                                                          : data::IntToStrZeroPad(operatorCode, 4);
}

// ---- The rebuild ----

// The client of a rebuilt document. The working tables keep the client's
// code and the key it was chosen by without its kind, and the key is looked up
// as a name; a client chosen by another key (a Bulstat, a VAT number) is then
// not found under it and is taken by the kept code instead, so the document
// keeps its client. True when the client was taken by its code.
bool FindKeptClient(const std::string& ref, std::string code) {
  if (data::FindClient(ref, CurrentClient) && data::TrimStr(CurrentClient.Code) == code) return false;
  data::ClientRec by_code;
  if (code.empty() || !data::FindClient("1" + code, by_code)) return false;
  CurrentClient = by_code;
  return true;
}

void RebuildServiceSums(TSGrid& grid) {
  bool begun = false;
  ForEachRow(kServiceSumsKind, [&](const data::VTableObj& t, const std::string& record, int32_t row) {
    if (!begun) {
      mainwindow::BeginGridReload(grid);
      begun = true;
    }
    if (row > 1) grid.RowCount = row;
    if (row == 1) {
      mainwindow::ParseDocNumberPair(data::TrimStr(CellOf(t, record, service::kPartNumber)));
      const std::string code = data::TrimStr(CellOf(t, record, service::kClientCode));
      const std::string key = data::TrimStr(CellOf(t, record, service::kClientRef));
      if (!code.empty()) {
        std::string ref = code.substr(0, 1) + key;
        if (!key.empty()) ref[0] = 'N';
        CurrentDocument.ClientCode = data::CutStr(code, data::kDocText30);
        CurrentDocument.ClientRef = data::CutStr(ref, data::kDocText255 + 1);
        CurrentClient.ClientRef = CurrentDocument.ClientRef;
        const bool by_code = FindKeptClient(ref, code);
        if (ref[0] == 'N' && !key.empty()) {
          if (!by_code) CurrentClient.Name = key;
          CurrentDocument.ClientCode = data::CutStr(CurrentClient.Code, data::kDocText30);
        }
        CurrentClient.ClientRef = CurrentDocument.ClientRef;
      }
    }
    mainwindow::ServiceRowToGrid(t, record, row, grid);
  });
  if (begun) mainwindow::EndGridReload(grid);
}

void RebuildItems(TSGrid& grid) {
  if (!WorkTableInStore(kItemsKind)) return;
  mainwindow::BeginGridReload(grid);
  CurrentDocument.DocType = "0";
  int32_t rows = 0;
  ForEachRow(kItemsKind, [&](const data::VTableObj& t, const std::string& record, int32_t row) {
    if (row == 1) mainwindow::ParseDocNumberPair(data::TrimStr(CellOf(t, record, items::kPartNumber)));
    if (row > 1) grid.RowCount = row;
    mainwindow::ItemRowToGrid(t, record, row, grid);
    rows = row;
  });
  grid.RowCount = rows;
  mainwindow::EndGridReload(grid);
}

void RebuildHeader() {
  data::DocumentRec& doc = CurrentDocument;
  std::string key;
  bool read = false;
  ForEachRow(kSalesKind, [&](const data::VTableObj& t, const std::string& record, int32_t row) {
    if (row != 1) return;
    read = true;
    const std::string client_code = data::TrimStr(CellOf(t, record, sales::kClientCode));
    if (!client_code.empty()) {
      doc.ClientCode = data::CutStr(client_code, data::kDocText30);
      key = data::TrimStr(CellOf(t, record, sales::kClientRef));
      if (key.empty()) {
        data::ClientRec found;
        if (data::FindClient("1" + client_code, found)) key = data::TrimStr(found.Name);
      }
      doc.ClientRef = data::CutStr("N" + key, data::kDocText255 + 1);
      CurrentClient.ClientRef = doc.ClientRef;
      if (key.empty()) doc.ClientCode.clear();
    }
    doc.UNP = data::CutStr(data::TrimStr(CellOf(t, record, sales::kUnp)), data::kDocText80);
    const bool storno = doc.StornoDocNumber != 0;
    doc.DocDate = data::CutStr(data::TrimStr(CellOf(t, record, storno ? sales::kCloseDate : sales::kOpenDate)), data::kDocText30);
    doc.DocTime = data::CutStr(data::TrimStr(CellOf(t, record, storno ? sales::kCloseTime : sales::kOpenTime)), data::kDocText30);
    doc.InvoiceNumberText.clear();
    doc.OrigInvoiceText.clear();
    const std::string c12 = CellOf(t, record, sales::kInvoiceNumber);
    // A number the program gave ("Ф." or "Р." and digits) has its point second.
    if (c12.size() >= 2 && c12[1] == '.')
      doc.InvoiceNumberText = data::CutStr(data::TrimStr(c12), data::kDocText30);
    else
      doc.OrigInvoiceText = data::CutStr(data::TrimStr(c12), data::kDocText255);
    doc.InvoiceDateText = data::CutStr(data::TrimStr(CellOf(t, record, sales::kInvoiceDate)), data::kDocText30);
    if (storno) StornoSourceKey = data::TrimStr(c12);
    doc.InvoiceExtraText = data::CutStr(CellOf(t, record, sales::kNet), data::kDocText30);
    if (!data::TrimStr(c12).empty()) doc.ServiceKind = 2;
    int32_t number = 0;
    int bad = 0;
    data::StrToIntTrim(CellOf(t, record, sales::kSaleNumber), number, bad);
    if (bad == 0) doc.DocNumber = number;
  });
  if (!read) return;
  if (!key.empty()) {
    FindKeptClient(doc.ClientRef, doc.ClientCode);
    CurrentClient.ClientRef = doc.ClientRef;
    doc.ClientCode = data::CutStr(CurrentClient.Code, data::kDocText30);
  }
  RefreshLabels();
}

void RebuildPayments() {
  const bool read = ForEachRow(kPaymentsKind, [](const data::VTableObj& t, const std::string& record, int32_t row) {
    mainwindow::PaymentRowToDocument(t, record, row);
  });
  if (read) RefreshLabels();
}

// ---- The device ----

// The device's last document number and its clock as the close date and time
// of the document.
void ReadCloseNumbers() {
  data::DocumentRec& doc = CurrentDocument;
  doc.DocNumber = device::getlastdocno();
  std::string reply, date, time;
  device::getdate(reply);
  data::DeviceDateText(reply, date, time, 3);
  doc.CloseDate = data::CutStr(date, data::kDocText30);
  doc.CloseTime = data::CutStr(time, data::kDocText30);
}

int32_t DeviceOpenDocumentKind() { return device::FPGetOpenDocumentKind(); }

int64_t SequenceValue(const std::string& text) {
  const std::string t = data::TrimStr(text);
  if (t.empty() || t.size() > 9) return -1;
  for (char c : t)
    if (c < '0' || c > '9') return -1;
  return std::stoll(t);
}

std::string SequenceOf(const std::string& unp) {
  const std::string t = data::TrimStr(unp);
  return t.size() >= kSequenceDigits ? t.substr(t.size() - kSequenceDigits) : t;
}

// The in-memory УНП sequence never goes back behind one the device printed.
void RaiseUnpSequence(const std::string& sequence) {
  if (SequenceValue(sequence) > SequenceValue(device::UNPNumberText)) device::UNPNumberText = sequence;
}

// The УНП a closed receipt carries: the one it was opened with, unless the
// device reports a later sequence (then the device's, with the difference in
// the event log).
std::string PrintedUnp(const std::string& expected) {
  std::string reported;
  device::getlastshortunp(reported);
  reported = data::TrimStr(reported);
  const std::string wanted = SequenceOf(expected);
  if (SequenceValue(reported) > SequenceValue(wanted)) {
    const std::string printed = BuildUNP(data::IntToStrZeroPad(SequenceValue(reported), kSequenceDigits), "-");
    LogUNPMismatch(expected, printed);
    return printed;
  }
  return data::TrimStr(expected);
}

// ---- Committing a document the device settled ----

// What the commit of a settled document needs of it, rebuilt from its
// operator's working tables on a grid of its own (the basket is left alone):
// the client, the payment, the numbers; Total and DiscountTotal from the
// sales header (or the service sum).
void RebuildForCommit() {
  TSGrid scratch;
  RebuildOpenSale(scratch);
  data::DocumentRec& doc = CurrentDocument;
  const std::string gross = FirstRowCell(kSalesKind, sales::kDue);
  if (!data::TrimStr(gross).empty()) {
    doc.Total = data::NumberOrZero(gross);
    doc.DiscountTotal = data::NumberOrZero(FirstRowCell(kSalesKind, sales::kDiscount));
  } else if (WorkTableInStore(kServiceSumsKind)) {
    doc.Total = data::NumberOrZero(FirstRowCell(kServiceSumsKind, service::kAmount));
  }
}

// A service cash movement: a service sum and no sold items.
bool CashMovement() { return WorkTableInStore(kServiceSumsKind) && !WorkTableInStore(kItemsKind); }

// A sale receipt, a storno when its sold items are keyed as one, or a cash
// movement.
void TakeReceiptType() {
  data::DocumentRec& doc = CurrentDocument;
  doc.DocType = CashMovement() ? "4" : "1";
  const std::string key = data::TrimStr(FirstRowCell(kItemsKind, items::kPartNumber));
  if (!key.empty() && key.back() == '*') {
    doc.DocType = "6";
    doc.StornoDocNumber = data::StrToIntOrZero(data::TrimStr(FirstRowCell(kItemsKind, items::kSaleNumber)));
  }
}

// Whether the state names the logged-in operator (or nobody).
bool OwnState(const DocumentState& state) {
  return state.OperatorCode <= 0 || state.OperatorCode == logged_operator;
}

// Runs settle with the state's operator in CurrentDocument, so that the
// working tables of that operator are the ones read and committed; after
// another operator's document the logged-in operator's document and client
// are put back as they were.
int32_t AsStateOperator(const DocumentState& state, const std::function<int32_t()>& settle) {
  if (OwnState(state)) return settle();
  const data::DocumentRec saved_document = CurrentDocument;
  const data::ClientRec saved_client = CurrentClient;
  data::LoadOperator(CurrentDocument, state.OperatorCode);
  const int32_t r = settle();
  CurrentDocument = saved_document;
  CurrentClient = saved_client;
  return r;
}

// Commits the state's document from its operator's working tables (the
// operator in CurrentDocument), then its working tables, the document and the
// state go and the store is saved.
int32_t CommitState(const DocumentState& state) {
  RebuildForCommit();
  if (state.Stage == DocumentStage::kClosed) TakeReceiptType();
  // The counters follow the device, also for a commit that was cut before it
  // saved them: the next receipt never takes this one's УНП.
  if (state.DeviceDocNumber > 0) device::DocNumber = state.DeviceDocNumber;
  RaiseUnpSequence(SequenceOf(state.DeviceUNP));
  if (CommitFromState(state) != CommitResult::kCommitted) return kRecoveryUnsettled;
  const bool annulled = state.Stage == DocumentStage::kCancelled ||
                        (state.Stage == DocumentStage::kCommitting && state.Commit.Mode == 5);
  // An order waits for the result of the document it made.
  if (!annulled) {
    TakeDocumentResult();
    RecordOrderResult();
  }
  if (annulled) DiscardWorkRegister5();
  ClearAllWorkRegisters();
  if (CurrentDocument.OperatorCode == logged_operator) mainwindow::ResetDocument();
  RemoveDocumentState();
  data::SaveVDiskOnExit();
  return kRecoverySettled;
}

// The state of a document the device settled, with the device's numbers
// (CurrentDocument's DocNumber, CloseDate and CloseTime) and the УНП it
// carries; the document's own date and time from the earlier state, or from
// its sales header. Written before the commit, so that a crash in between
// repeats only the commit.
DocumentState SettledState(DocumentStage stage, const DocumentState& earlier, const std::string& unp) {
  data::DocumentRec& doc = CurrentDocument;
  const std::string header_date = data::TrimStr(FirstRowCell(kSalesKind, sales::kOpenDate));
  if (stage == DocumentStage::kClosed && !header_date.empty()) {
    doc.DocDate = data::CutStr(header_date, data::kDocText30);
    doc.DocTime = data::CutStr(data::TrimStr(FirstRowCell(kSalesKind, sales::kOpenTime)), data::kDocText30);
  } else if (!earlier.DocDate.empty()) {
    doc.DocDate = earlier.DocDate;
    doc.DocTime = earlier.DocTime;
  }
  DocumentState s = DocumentStateOfCurrent(stage);
  if (earlier.DocNumber > 0) s.DocNumber = earlier.DocNumber;
  if (!earlier.UNP.empty()) s.UNP = earlier.UNP;
  s.DeviceDocNumber = doc.DocNumber;
  s.DeviceUNP = unp;
  WriteDocumentState(s);
  return s;
}

// ---- The open fiscal receipt ----

// The annulled lines of the receipt the device cancelled, committed under the
// device's numbers.
int32_t CommitCancelled(const DocumentState& earlier) {
  ReadCloseNumbers();
  std::string unp = data::TrimStr(FirstRowCell(kAnnulledKind, annulled::kUnp));
  if (unp.empty()) unp = earlier.UNP;
  RaiseUnpSequence(SequenceOf(unp));
  return CommitState(SettledState(DocumentStage::kCancelled, earlier, unp));
}

// The receipt the device closed, committed as a fiscal receipt under the
// numbers the device gives.
int32_t CommitClosed(const DocumentState& earlier) {
  ReadCloseNumbers();
  const std::string unp = PrintedUnp(earlier.UNP);
  return CommitState(SettledState(DocumentStage::kClosed, earlier, unp));
}

int32_t CancelOpenReceipt(const DocumentState& earlier) {
  std::string reply;
  device::cancelfiscalcheck(reply);
  if (DeviceOpenDocumentKind() != 0) return kRecoveryUnsettled;
  return CommitCancelled(earlier);
}

// Finishes the logged-in operator's receipt on the device.
int32_t FinishOpenReceipt(const DocumentState& earlier) {
  // A receipt being finished no longer has annulled lines.
  if (WorkTableInStore(kAnnulledKind)) DiscardWorkRegister5();
  const int32_t next = device::getlastdocno() + 1;
  device::printfiscaktext("прекъснат "_cp + data::IntToStrZeroPad(earlier.DocNumber, 7));
  device::printfiscaktext(earlier.DocDate + " " + earlier.DocTime);
  device::printfiscaktext("продължен "_cp + data::IntToStrZeroPad(next, 7));
  device::printfiscaktext("-----");
  device::closefiscalcheck(device::ReceiptCounter, device::StornoReceiptCounter);
  device::getstatus(1, device::DeviceStatusBytes);
  device::reconfpstate();
  // Only a receipt the device reports closed, without an error, is committed
  // here; anything else waits for the next log-in to ask the device again.
  if (device::generalerror() || DeviceOpenDocumentKind() != 0) return kRecoveryUnsettled;
  const int32_t r = CommitClosed(earlier);
  if (r == kRecoverySettled) mainwindow::LogOperatorAction(CurrentDocument.OperatorCode, data::kEventContinuedReceipt);
  return r;
}

// A receipt that no state names: what is left to pay is paid in cash and it
// is closed, so that the device can work again.
int32_t CloseUnknownReceipt() {
  std::string reply;
  device::getfiscaltransaction(reply);
  int32_t rest = 0;
  double amount = 0;
  CloseOpenReceiptOnDevice(reply, true, rest, amount);
  if (rest < 0) return kRecoveryUnsettled;
  if (device::CurrentFamily().close_pays_rest) {
    // The close itself pays what is still due, in cash.
    device::closefiscalcheck(device::ReceiptCounter, device::StornoReceiptCounter);
  } else if (rest == 0) {
    device::FPSetInvoiceClient(kPlaceholderClient, kPlaceholderClient, kPlaceholderClient, kPlaceholderClient,
                               kPlaceholderClient, kPlaceholderClient);
    device::closefiscalcheck(device::ReceiptCounter, device::StornoReceiptCounter);
  }
  return DeviceOpenDocumentKind() != 0 ? kRecoveryUnsettled : kRecoveryNothingOpen;
}

// Another operator's register-5 table taken over under the logged-in
// operator's name; that operator's working tables go.
bool TakeOverAnnulled(int32_t other) {
  const std::string name = data::OperatorWorkFile(kAnnulledKind, data::WorkFilePrefix('U', other), "", "");
  if (name.empty() || !data::VDiskContains(name)) return false;
  if (!data::VDiskCopyTable(name, WorkTable(kAnnulledKind))) return false;
  data::LoadOperator(CurrentDocument, other);
  DiscardWorkRegister5();
  DeleteWorkRegisters();
  data::LoadOperator(CurrentDocument, logged_operator);
  return true;
}

int32_t SettleOpenReceipt(const DocumentState& state, bool hasState) {
  const bool paid = hasState && state.Stage == DocumentStage::kPaid;
  const int32_t op = hasState ? state.OperatorCode : 0;
  int32_t r = kRecoveryNothingOpen;
  if (!paid && WorkTableInStore(kAnnulledKind)) {
    r = CancelOpenReceipt(state);
  } else if (!paid && op > 0 && op != logged_operator && TakeOverAnnulled(op)) {
    r = CancelOpenReceipt(state);
  } else if (op <= 0) {
    r = CloseUnknownReceipt();
  } else if (op != logged_operator) {
    r = kRecoveryOtherOperator;
  } else {
    r = FinishOpenReceipt(state);
  }
  // A receipt that was not settled keeps the working tables it may still be
  // committed from.
  if (r == kRecoveryNothingOpen || r == kRecoverySettled) {
    mainwindow::ResetDocument();
    data::SaveVDiskOnExit();
    RefreshLabels();
    if (mainwindow::Form1) {
      mainwindow::TForm1& form = *mainwindow::Form1;
      form.CodeEdit->ReadOnly = false;
      form.SetEntryColor(*form.CodeEdit);
      form.GridBox->Invalidate();
      form.CodeEdit->Invalidate();
    }
    mainwindow::BusyFlag = 0;
  }
  return r;
}

// ---- A pending document with no receipt open ----

// The receipt was never made: the register-5 table of the state's operator
// (in CurrentDocument) and the state go, and the sale stays open.
int32_t DropUnmade() {
  if (WorkTableInStore(kAnnulledKind)) DiscardWorkRegister5();
  RemoveDocumentState();
  data::SaveVDiskOnExit();
  return kRecoveryNothingOpen;
}

// The device's last document number tells whether the receipt of a state
// "01" or "02" was made: a paid one the device made was closed, an unpaid one
// was cancelled.
int32_t SettleWithoutReceipt(const DocumentState& state) {
  return AsStateOperator(state, [&] {
    // The emulator printed nothing that outlived the run.
    if (data::EmulatorMode != 0) return DropUnmade();
    const int32_t last = device::getlastdocno();
    if (device::generalerror()) return kRecoveryUnsettled;
    // A cash movement has no payment stage: made is done.
    const bool done = state.Stage == DocumentStage::kPaid || CashMovement();
    if (last < state.DocNumber) return state.Stage == DocumentStage::kPaid ? kRecoveryUnsettled : DropUnmade();
    if (done) return CommitClosed(state);
    return WorkTableInStore(kAnnulledKind) ? CommitCancelled(state) : DropUnmade();
  });
}

}  // namespace

void RebuildOpenSale(TSGrid& grid) {
  RebuildServiceSums(grid);
  RebuildItems(grid);
  RebuildHeader();
  RebuildPayments();
}

// The event row has room for one УНП: the expected one, as the printed one is
// the document's own in the registers.
void LogUNPMismatch(const std::string& expected, [[maybe_unused]] const std::string& printed) {
  mainwindow::EnsureActionLogTable();
  data::WriteEventLog(CurrentDocument.OperatorCode, CurrentDocument.OperatorName, data::kEventContinuedReceipt,
                      expected);
}

void ReadPrinterState(int32_t& operatorCode, int32_t& whose, int32_t& docNumber, std::string& dateTime,
                      std::string& unp) {
  operatorCode = 0;
  whose = 0;
  docNumber = 0;
  dateTime.clear();
  unp.clear();
  DocumentState state;
  std::string problem;
  if (ReadDocumentState(state, problem) != StateRead::kRead) return;
  operatorCode = state.OperatorCode;
  whose = operatorCode == CurrentDocument.OperatorCode ? 1 : 2;
  docNumber = state.DocNumber;
  dateTime = state.DocDate + " " + state.DocTime;
  unp = state.UNP;
}

void CloseOpenReceiptOnDevice(const std::string& reply, bool pay, int32_t& rest, double& amount) {
  rest = 0;
  amount = 0;
  const device::Family& family = device::CurrentFamily();
  if (data::TrimStr(reply).empty() || !family.transaction_reply_has_sums) return;
  amount = data::NumberOrZero(device::reply_field(reply, 3, ','));
  const double paid = data::NumberOrZero(device::reply_field(reply, 4, ','));
  if (family.transaction_amount_in_leva) {
    rest = static_cast<int32_t>(std::lround(amount * 100 - paid));
    const int32_t given = data::StrToIntOrZero(data::TrimStr(device::reply_field(reply, 5, ',')));
    if (given != 0) rest = given;
  } else {
    rest = static_cast<int32_t>(std::lround(amount - paid));
  }
  if (pay && rest > 0) {
    char status = device::DatecsFlags[device::kDatecsFiscalModeOpen] ? '\x01' : '\0';
    double remaining = 0;
    device::maketotal("", "", "P", rest * 0.01, status, remaining);
    device::closefiscalcheck(device::ReceiptCounter, device::FiscalReceiptCounter);
  }
}

int32_t FinishUnfinishedReceipt(int32_t& operatorCode) {
  operatorCode = 0;
  logged_operator = CurrentDocument.OperatorCode;
  DocumentState state;
  std::string problem;
  const StateRead read = ReadDocumentState(state, problem);
  // A state that cannot be read is never taken for none.
  if (read == StateRead::kDamaged) return kRecoveryUnsettled;
  bool has_state = read == StateRead::kRead;
  if (has_state) operatorCode = state.OperatorCode;

  int32_t r = kRecoveryNothingOpen;
  // A document the device already closed or cancelled is committed first.
  if (has_state && state.Stage >= DocumentStage::kClosed) {
    r = AsStateOperator(state, [&] { return CommitState(state); });
    if (r != kRecoverySettled) return r;
    has_state = false;
  }

  switch (DeviceOpenDocumentKind()) {
    case 0:
      if (has_state) r = SettleWithoutReceipt(state);
      break;
    case 1:
    case 2:
      r = SettleOpenReceipt(state, has_state);
      break;
    case 3:
      device::closenonfiscalcheck(device::ReceiptCounter);
      device::DocNumber = device::getlastdocno();
      CurrentDocument.DocNumber = device::DocNumber;
      r = DeviceOpenDocumentKind() != 0 ? kRecoveryUnsettled : kRecoverySettled;
      break;
    default:
      break;
  }
  return r;
}

void RecoverOpenSale(TSGrid& grid) {
  int32_t op = 0;
  int32_t r = kRecoveryNothingOpen;
  if (!device::generalerror()) {
    device::initfp();
    device::getstatus(1, device::DeviceStatusBytes);
    device::reconfpstate();
    r = FinishUnfinishedReceipt(op);
    device::donefp();
  } else {
    // The device cannot be asked: a document still pending stays so, and
    // nothing may be sold meanwhile.
    DocumentState state;
    std::string problem;
    if (ReadDocumentState(state, problem) != StateRead::kNone) r = kRecoveryUnsettled;
  }
  if (r == kRecoveryOtherOperator || r == kRecoveryUnsettled) {
    data::TerminateFlag = true;
    const std::string text = r == kRecoveryUnsettled ? kUnsettledText : kOtherOperatorText + OperatorNameOf(op);
    if (!mainwindow::TempMessageVisible()) mainwindow::ShowTempMessage(kEndingHead, text, false, 6);
    data::DeleteOwnProcessIdFile();
    return;
  }
  if (data::TerminateFlag) return;
  // No document is left under way: an order's mark left now names nothing
  // that was printed.
  SettleOrderMarks(mainwindow::InteractiveMode != 0 || OrderOperatorKey.empty());
  // An invoice over earlier receipts left by a run that ended without its
  // shut-down is dropped, as the shut-down drops it: rebuilt, its lines would
  // be a sale.
  if (WorkTablesHoldInvoiceOverReceipts()) {
    mainwindow::ResetDocument();
    return;
  }
  // The open sale is rebuilt in every run: one without interaction (an order)
  // must see the cashier's sale in order to leave it alone.
  RebuildOpenSale(grid);
}

}  // namespace orvel::documents
