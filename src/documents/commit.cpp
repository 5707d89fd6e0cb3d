#include "documents/commit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "data/client_record.h"
#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/line_amounts.h"
#include "data/lookups.h"
#include "data/register_files.h"
#include "data/registers.h"
#include "data/registers_lock.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_ops.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/register_kinds.h"
#include "documents/text_fields.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::documents {

int32_t AccountingExportFlag = 0;
int32_t LastCommittedDocNumber = 0;

namespace {

using data::CurrentClient;
using data::CurrentDocument;
using data::RegisterKind;

using namespace register_kinds;

constexpr RegisterKind kEventLog = event_log::kKind;
const std::string kInvoiceSampleTable = data::RegisterSampleFile(invoices::kKind);
// A register row's first cell stays blank until the row is written.
constexpr int32_t kFirstCell = 1;
// Amounts closer than this are equal (the save dialog's tolerance).
constexpr double kAmountTolerance = 0.001;

bool DocTypeIs(char type) { return !CurrentDocument.DocType.empty() && CurrentDocument.DocType[0] == type; }

std::string ThisPeriod() {
  std::string period, unused;
  data::GetDateTimeStrs(1, period, unused);
  return period;
}

// Closes every copy of the table in the store.
void CloseAllCopies(const std::string& name) {
  while (!name.empty() && data::VDiskContains(name)) data::VDiskCloseTable(name);
}

// ---- The accounting export ----

char ExportSeparator() {
  if (data::CsvSeparator == ";") return ';';
  if (data::CsvSeparator == ",") return ',';
  return '\t';
}

// The export's file of a table: its name with ".CSV" for ".TLK".
std::string ExportFileName(const std::string& table) { return data::StripFileExtStr(table) + ".CSV"; }

std::string ExportName(const std::string& table) {
  return data::AccountExportDirName + "\\" + ExportFileName(table);
}

// The file names the commit's export writes: a working table's copy
// (U007_18_3.CSV, N007_101.CSV, F007_601.CSV, UD_18_X_SAMPLE.CSV) or the
// clients' (KLIENTI.CSV).
bool IsExportName(const std::string& name) {
  auto digits3 = [&](std::size_t at) {
    for (std::size_t i = at; i < at + 3; ++i)
      if (i >= name.size() || name[i] < '0' || name[i] > '9') return false;
    return true;
  };
  if (name == ExportFileName(data::RegisterSampleFile(orders::kKind)) || name == ExportFileName(data::clients::kFile))
    return true;
  if (name.size() == 13 && name[0] == 'U' && digits3(1) && name.compare(4, 4, "_18_") == 0 && name[8] >= '1' &&
      name[8] <= '5' && name.compare(9, 4, ".CSV") == 0)
    return true;
  return name.size() == 12 && digits3(1) &&
         ((name[0] == 'N' && name.compare(4, 8, "_101.CSV") == 0) ||
          (name[0] == 'F' && name.compare(4, 8, "_601.CSV") == 0));
}

void ExportWorkTable(const data::VTableObj& table) {
  if (AccountingExportFlag <= 0 || data::ErrorPending()) return;
  platform::make_dir(data::AccountExportDirName);
  data::VDiskExportText(table, ExportName(table.Name), ExportSeparator());
}

void ExportClients() {
  if (AccountingExportFlag <= 0 || CurrentDocument.ClientCode.empty() || data::ErrorPending()) return;
  platform::make_dir(data::AccountExportDirName);
  data::VTableObj* in_store = nullptr;
  int32_t index = -1;
  data::VDiskFind(data::clients::kFile, in_store, index);
  if (in_store) {
    data::VDiskExportText(*in_store, ExportName(data::clients::kFile), ExportSeparator());
  } else if (data::DataFilePresent(data::clients::kFile)) {
    data::BaseFObj clients;
    if (clients.Open(data::clients::kFile)) data::ExportTableText(clients, ExportName(data::clients::kFile), ExportSeparator());
  }
}

// ---- Stamping ----

bool KnownPaymentLetter(const std::string& letter) {
  if (letter.size() != 1) return false;
  std::string name;
  data::PaymentKindName(letter[0], name);
  return !name.empty();
}

// An empty or unknown payment kind is cash.
void CashWhenNoPaymentKind() {
  if (CurrentClient.PaymentCode == 'X') return;
  const std::string& name = CurrentDocument.PaymentKindName;
  if (!data::TrimStr(name).empty() && data::PaymentKindCode(name) != '\0') return;
  std::string cash;
  data::PaymentKindName(data::kCashPaymentCode, cash);
  CurrentDocument.PaymentKindName = cash.empty() ? "БРОЙ"_cp : cash;
}

// Puts a cell into a record of the table held apart from its buffer.
void PutRecordCell(data::VTableObj& t, std::string& record, int32_t col, const std::string& text) {
  std::swap(t.Buffer, record);
  t.PutCell(col, text);
  std::swap(t.Buffer, record);
}

double CellAmount(data::VTableObj& t, const std::string& record, int32_t col) {
  std::string cell;
  t.ExtractCell(record, col, cell);
  double x = 0;
  int code = 0;
  data::StrToFloatTrim(cell, x, code);
  return code == 0 ? x : 0.0;
}

// The payment rows (register 2) or invoice rows (601): unknown letters become
// cash, and when the amounts add up to more than the total (cash given beyond
// it, the change paid out by the device) the first cash row is lowered by the
// change. letterCol and amountCol are the columns of the kind; vatCols the
// net and VAT columns to split again (register 2 only).
void SettlePaymentRows(data::VTableObj& t, std::vector<std::string>& records, int32_t letterCol,
                         int32_t amountCol, bool split) {
  double sum = 0;
  int32_t cash_row = -1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string first, letter;
    t.ExtractCell(records[i], kFirstCell, first);
    if (data::TrimStr(first).empty()) continue;  // never appended
    t.ExtractCell(records[i], letterCol, letter);
    if (!KnownPaymentLetter(data::TrimStr(letter))) {
      letter = std::string(1, data::kCashPaymentCode);
      PutRecordCell(t, records[i], letterCol, letter);
    }
    if (cash_row < 0 && data::TrimStr(letter) == std::string(1, data::kCashPaymentCode))
      cash_row = static_cast<int32_t>(i);
    sum += CellAmount(t, records[i], amountCol);
  }
  const double change = data::RoundFloat(2, sum - CurrentDocument.Total);
  if (change <= kAmountTolerance || cash_row < 0) return;
  std::string& record = records[static_cast<std::size_t>(cash_row)];
  const double paid = std::max(0.0, CellAmount(t, record, amountCol) - change);
  if (split) {
    std::string rateText;
    data::DocumentVatRate(rateText);
    double net = 0, vat = 0;
    data::SplitVat(net, vat, rateText, paid);
    PutRecordCell(t, record, amountCol, data::FloatToStrTrimmed(net + vat));
    PutRecordCell(t, record, payments::kPaidNet, data::FloatToStrTrimmed(net));
    PutRecordCell(t, record, payments::kVat, data::FloatToStrTrimmed(vat));
  } else {
    PutRecordCell(t, record, amountCol, data::FloatToDecimalsStr(paid, 2));
  }
}

// ---- Appending ----

// The columns that tell a document's row in a register from another's: a
// repeated commit takes a row there with these cells equal for its own.
std::vector<int32_t> KeyColumns(RegisterKind kind) {
  switch (kind) {
    case orders::kKind: return {orders::kUnp, orders::kDate, orders::kTime};
    case invoices::kKind:
      return {invoices::kInvoiceNumber, invoices::kInvoiceDate, invoices::kSaleNumber, invoices::kUnp};
    case kEventLog: return {event_log::kEvent, event_log::kDescription};
    case service::kKind: return {service::kDeviceSerial, service::kDocumentNumber};
    default: return {sales::kUnp, sales::kSaleNumber};
  }
}

// How many of records are in the register right after record `after`, in
// order (compared by the kind's key columns).
int32_t RecordsAlreadyThere(data::BaseFObj& target, int32_t after, const std::vector<std::string>& records,
                              RegisterKind kind) {
  const std::vector<int32_t> keys = KeyColumns(kind);
  int32_t found = 0;
  for (std::size_t j = 0; j < records.size(); ++j) {
    const int32_t row = after + 1 + static_cast<int32_t>(j);
    if (row < 1 || row > target.LastRecord) break;
    std::string there;
    if (!target.ReadRecordTo(row, there)) break;
    bool same = true;
    for (int32_t col : keys) {
      std::string a, b;
      target.ExtractCell(there, col, a);
      target.ExtractCell(records[j], col, b);
      same = same && a == b;
    }
    if (!same) break;
    ++found;
  }
  return found;
}

// A commit under way: its state, written before each kind's rows.
class Commit {
 public:
  explicit Commit(DocumentState& state) : state_(state) {}

  bool save() {
    if (WriteDocumentState(state_)) return true;
    data::ShowShortMessage("грешка при запис във файл "_cp + kPrinterStateFile);
    return false;
  }

  // Before the rows of kind go after record `last` of its register: the kind
  // under way is recorded. A kind already under way (a repeated commit) keeps
  // its record; how many of its rows are there already is returned.
  bool begin(RegisterKind kind, data::BaseFObj& target, const std::vector<std::string>& records,
             int32_t& skip) {
    CommitProgress& c = state_.Commit;
    if (c.InProgress == kind) {
      skip = RecordsAlreadyThere(target, c.InProgressAfter, records, kind);
      return true;
    }
    skip = 0;
    c.InProgress = kind;
    c.InProgressAfter = target.LastRecord;
    return save();
  }
  void done(RegisterKind kind) {
    CommitProgress& c = state_.Commit;
    if (!c.done(kind)) c.Done.push_back(kind);
    c.InProgress = 0;
    c.InProgressAfter = -1;
  }
  const CommitProgress& progress() const { return state_.Commit; }

 private:
  DocumentState& state_;
};

// The stamped rows of the operator's working table of kind whose first cell
// is not blank; false when the store does not hold the table.
bool StampedRows(RegisterKind kind, int32_t flag, std::vector<std::string>& records, int32_t& length) {
  records.clear();
  const std::string work = data::OperatorWorkFile(kind, CurrentDocument);
  if (work.empty() || !data::VDiskContains(work) || !data::VDiskOpenTable(work)) return false;
  data::VTableObj& source = *data::CurrentVTable;
  StampWorkRecords(source, kind, flag);
  length = source.record_length();
  for (int32_t row = 1; row <= source.LastRecord && !data::ErrorPending(); ++row) {
    std::string record, first;
    source.GetRowText(row, record);
    source.ExtractCell(record, kFirstCell, first);
    if (!data::TrimStr(first).empty()) records.push_back(record);
  }
  ExportWorkTable(source);
  data::VDiskPopCurrent();
  return !data::ErrorPending();
}

enum class Appended { kDone, kNoTable, kFailed };

// Appends the working table of kind to the register named target_name (made
// when missing), under the lock the caller holds, and flushes it; with a
// commit, its progress is recorded first and a kind under way is resumed.
Appended AppendWorkTable(RegisterKind kind, int32_t flag, const std::string& target_name, Commit* commit) {
  std::vector<std::string> records;
  int32_t length = 0;
  if (!StampedRows(kind, flag, records, length))
    return data::ErrorPending() ? Appended::kFailed : Appended::kNoTable;
  if (!data::EnsureRegisterFile(kind, target_name)) return Appended::kFailed;
  data::BaseFObj target;
  if (!target.Open(target_name) || !target.RequireHeader()) return Appended::kFailed;
  if (length != target.record_length()) {
    target.Close();
    data::FatalError(data::kErrBadFormat, target_name);
    return Appended::kFailed;
  }
  int32_t skip = 0;
  if (commit && !commit->begin(kind, target, records, skip)) return Appended::kFailed;
  for (std::size_t j = static_cast<std::size_t>(skip); j < records.size() && !data::ErrorPending(); ++j)
    target.WriteRecordFrom(target.LastRecord + 1, records[j]);
  target.Flush();
  target.Close();
  return data::ErrorPending() ? Appended::kFailed : Appended::kDone;
}

// The storno and annulment events of the document, into the period's event
// log; with the progress as for a register.
bool WriteEvents(int32_t mode, const std::string& period, Commit& commit) {
  std::vector<std::string> codes;
  if ((mode == 0 || mode == 5) && DocTypeIs('6')) codes.push_back(data::kEventStornoReceipt);
  if (mode == 5) codes.push_back(data::kEventAnnulledReceipt);
  if (codes.empty() || commit.progress().done(kEventLog)) return true;
  const std::string log = data::RegisterFileName(period, kEventLog);
  if (!data::EnsureRegisterFile(kEventLog, log)) return false;

  int32_t skip = 0;
  {
    data::BaseFObj target;
    if (!target.Open(log) || !target.RequireHeader()) return false;
    std::vector<std::string> expected;
    for (const std::string& code : codes) {
      std::string record(static_cast<std::size_t>(target.record_length()), ' ');
      target.PutCellTo(record, event_log::kEvent, code);
      target.PutCellTo(record, event_log::kDescription, CurrentDocument.UNP);
      expected.push_back(record);
    }
    if (!commit.begin(kEventLog, target, expected, skip)) return false;
  }
  data::ActionLogTableName = log;
  for (std::size_t j = static_cast<std::size_t>(skip); j < codes.size() && !data::ErrorPending(); ++j)
    data::WriteEventLog(CurrentDocument.OperatorCode, CurrentDocument.OperatorName, codes[j], CurrentDocument.UNP);
  return !data::ErrorPending();
}

// What a kind needs once its rows are in: the working tables of 301 and 601
// leave the store (601 with the invoice sample), and the store is saved.
void AfterKind(RegisterKind kind) {
  if (kind != orders::kKind && kind != invoices::kKind) return;
  CloseAllCopies(data::OperatorWorkFile(kind, CurrentDocument));
  data::SaveVDiskOnExit();
  if (kind == invoices::kKind) {
    CloseAllCopies(kInvoiceSampleTable);
    data::DeleteTableFiles(data::WorkDirName + "\\" + kInvoiceSampleTable);
  }
}

// The kinds a commit appends, in order.
std::vector<RegisterKind> KindsToAppend(int32_t mode, int32_t commitClass) {
  std::vector<RegisterKind> kinds;
  if (mode == 5) return {annulled::kKind};
  if (mode != 0) return kinds;
  if (commitClass == kCommitClassSale || commitClass == kCommitClassInvoice) kinds = {sales::kKind, payments::kKind, items::kKind};
  if (commitClass == kCommitClassStorno) kinds = {storno::kKind};
  if (DocTypeIs('4')) kinds.push_back(service::kKind);
  for (RegisterKind kind : {orders::kKind, invoices::kKind})
    if (data::VDiskContains(data::OperatorWorkFile(kind, CurrentDocument))) kinds.push_back(kind);
  return kinds;
}

bool NamesThisDocument(const DocumentState& state) {
  return state.OperatorCode == CurrentDocument.OperatorCode && state.DeviceUNP == CurrentDocument.UNP &&
         state.DeviceDocNumber == CurrentDocument.DocNumber;
}

// The document of a state by what it was given at its start or by what the
// device printed: its operator, УНП and number.
bool NamesThisDocumentLoosely(const DocumentState& state) {
  const data::DocumentRec& d = CurrentDocument;
  return state.OperatorCode == d.OperatorCode && (d.UNP == state.UNP || d.UNP == state.DeviceUNP) &&
         (d.DocNumber == state.DocNumber || d.DocNumber == state.DeviceDocNumber);
}

enum class Found { kNothing, kResumable, kOtherPending };

// What the state file holds for the commit: the state "05" of a commit of this
// document in this mode, to be resumed; or the state of another document
// whose receipt ended on the device or whose commit is under way, which is
// still to be committed and must never be overwritten.
Found PendingState(int32_t mode, DocumentState& state) {
  std::string problem;
  if (ReadDocumentState(state, problem) != StateRead::kRead) return Found::kNothing;
  if (state.Stage >= DocumentStage::kClosed && !NamesThisDocumentLoosely(state)) return Found::kOtherPending;
  return state.Stage == DocumentStage::kCommitting && state.Commit.Mode == mode && NamesThisDocument(state)
             ? Found::kResumable
             : Found::kNothing;
}

// The numbers of a state into the document.
void TakeStateNumbers(const DocumentState& state) {
  CurrentDocument.DocNumber = state.DeviceDocNumber;
  CurrentDocument.UNP = state.DeviceUNP;
  CurrentDocument.DocDate = state.DocDate;
  CurrentDocument.DocTime = state.DocTime;
  CurrentDocument.CloseDate = state.CloseDate;
  CurrentDocument.CloseTime = state.CloseTime;
}

void TakeStateCommit(const CommitProgress& c) {
  CurrentDocument.DocType = c.DocType;
  CurrentDocument.UseDeviceUNP = c.SavedOnly ? 1 : 0;
  if (c.SavedOnly && CurrentDocument.UNP.size() >= 7)
    NewUNPSequence = CurrentDocument.UNP.substr(CurrentDocument.UNP.size() - 7);
  CurrentClient.PaymentCode = c.PaymentCode;
  DocumentNumberText = c.NumberText;
  // A credit document registered as "S" + its number: the program's counter
  // has at least that number, even when the counters were loaded again from
  // a save before the document (so the next one never repeats it).
  if (c.NumberText.size() > 1 && c.NumberText[0] == 'S') {
    const int64_t n = LeadingNumber(c.NumberText.substr(1));
    if (n > SuptoNumber && n <= INT32_MAX) SuptoNumber = static_cast<int32_t>(n);
  }
}

}  // namespace

int32_t CommitClass() {
  int32_t result = kCommitClassNone;
  if (CurrentDocument.UseDeviceUNP) result = kCommitClassSale;
  if (DocTypeIs('1')) result = kCommitClassSale;
  if (DocTypeIs('2')) result = kCommitClassInvoice;
  if (DocTypeIs('6')) result = kCommitClassStorno;
  if (DocTypeIs('7') && CurrentDocumentKind == "04 фактура стар бон"_cp) result = kCommitClassLater;
  if (DocTypeIs('6') && CurrentDocumentKind == "14 кр.изв стар бон"_cp) result = kCommitClassLater;
  if ((DocTypeIs('7') || DocTypeIs('6')) && CurrentDocumentKind == "10 разписка стари"_cp)
    result = kCommitClassLater;
  return result;
}

CommitResult CommitDocumentToRegisters(int32_t mode, int32_t flag) {
  if (data::ErrorPending()) return CommitResult::kFailed;
  ClearAccountExportDir();
  AccountingExportFlag = 1;
  platform::make_dir(data::RegsDirName);
  CashWhenNoPaymentKind();

  data::RegistersLock lock;
  switch (lock.Acquire(true)) {
    case data::RegistersLock::Result::kTaken: break;
    case data::RegistersLock::Result::kCancelled: return CommitResult::kCancelled;
    case data::RegistersLock::Result::kFailed: return CommitResult::kFailed;
  }

  DocumentState state;
  const Found found = PendingState(mode, state);
  if (found == Found::kOtherPending) {
    data::ShowShortMessage("Документ "_cp + state.DeviceUNP + " още не е записан в регистрите"_cp);
    return CommitResult::kFailed;
  }
  if (found == Found::kResumable) {
    TakeStateCommit(state.Commit);
  } else {
    state = DocumentStateOfCurrent(DocumentStage::kCommitting);
    CommitProgress& c = state.Commit;
    c.Mode = mode;
    c.Flag = flag;
    c.Class = mode == 0 ? CommitClass() : kCommitClassNone;
    c.DocType = CurrentDocument.DocType;
    c.PaymentCode = CurrentClient.PaymentCode;
    c.Period = ThisPeriod();
    c.NumberText = UpdateDocumentNumberText();
    c.SavedOnly = CurrentDocument.UseDeviceUNP != 0;
  }
  Commit commit(state);
  if (!commit.save()) return CommitResult::kFailed;

  const std::string period = state.Commit.Period;
  for (RegisterKind kind : KindsToAppend(mode, state.Commit.Class)) {
    if (!state.Commit.done(kind)) {
      if (AppendWorkTable(kind, flag, data::RegisterFileName(period, kind), &commit) == Appended::kFailed)
        return CommitResult::kFailed;
      commit.done(kind);
    }
    AfterKind(kind);
  }
  if (mode == 0 && CurrentDocument.ServiceKind == 2) data::DeleteTableFiles(data::payment_list::kFile);
  if (!WriteEvents(mode, period, commit)) return CommitResult::kFailed;
  commit.done(kEventLog);
  const bool recorded = commit.save();

  SaveDocumentCounters();
  data::SaveVDiskOnExit();
  LastCommittedDocNumber = CurrentDocument.DocNumber;
  lock.Release();
  if (data::ErrorPending()) return CommitResult::kFailed;

  ExportClients();
  CommittedSuptoNumber = SuptoNumber;
  CommittedReceiptNumber = ReceiptNumber;
  if (CurrentDocument.UseDeviceUNP && LeadingNumber(NewUNPSequence) > LeadingNumber(device::UNPNumberText))
    device::UNPNumberText = NewUNPSequence;
  return recorded && !data::ErrorPending() ? CommitResult::kCommitted : CommitResult::kFailed;
}

CommitResult CommitFromState(const DocumentState& state) {
  switch (state.Stage) {
    case DocumentStage::kClosed:
      TakeStateNumbers(state);
      return CommitDocumentToRegisters(0, 1);
    case DocumentStage::kCancelled:
      TakeStateNumbers(state);
      return CommitDocumentToRegisters(5, 2);
    case DocumentStage::kCommitting:
      TakeStateNumbers(state);
      TakeStateCommit(state.Commit);
      return CommitDocumentToRegisters(state.Commit.Mode, state.Commit.Flag);
    default:
      return CommitResult::kFailed;
  }
}

bool FlushWorkRegister(RegisterKind kind, int32_t flag) {
  if (data::ErrorPending()) return false;
  const std::string work = data::OperatorWorkFile(kind, CurrentDocument);
  const std::string target = data::CurrentRegisterFileName(kind);
  if (work.empty() || target.empty() || !data::VDiskContains(work)) return false;
  data::RegistersLock lock;
  if (lock.Acquire(false) != data::RegistersLock::Result::kTaken) return false;
  UpdateDocumentNumberText();
  return AppendWorkTable(kind, flag, target, nullptr) == Appended::kDone;
}

void StampWorkRecords(data::VTableObj& table, RegisterKind kind, int32_t flag) {
  const data::DocumentRec& doc = CurrentDocument;
  const bool credit = CurrentClient.PaymentCode == data::kCreditPaymentCode;
  const std::string closeDate = credit && (kind == sales::kKind || kind == payments::kKind) ? std::string() : doc.CloseDate;
  const std::string closeTime = credit && (kind == sales::kKind || kind == payments::kKind) ? std::string() : doc.CloseTime;
  const std::string& number = DocumentNumberText;
  const bool invoice = !doc.OrigInvoiceText.empty();

  std::vector<std::string> records;
  for (int32_t row = 1; row <= table.LastRecord && !data::ErrorPending(); ++row) {
    std::string r;
    table.GetRowText(row, r);
    auto put = [&](int32_t col, const std::string& text) { PutRecordCell(table, r, col, text); };
    switch (kind) {
      case sales::kKind:
        put(sales::kUnp, doc.UNP), put(sales::kSaleNumber, number);
        put(sales::kOpenDate, doc.DocDate), put(sales::kOpenTime, doc.DocTime);
        put(sales::kCloseDate, closeDate), put(sales::kCloseTime, closeTime);
        if (invoice) put(sales::kInvoiceNumber, doc.OrigInvoiceText), put(sales::kInvoiceDate, doc.InvoiceDateText);
        break;
      case payments::kKind:
        put(payments::kUnp, doc.UNP), put(payments::kSaleNumber, number), put(payments::kOpenDate, doc.DocDate);
        put(payments::kCloseDate, closeDate), put(payments::kPaidDate, closeDate);
        break;
      case items::kKind:
        put(items::kUnp, doc.UNP), put(items::kSaleNumber, number);
        break;
      case storno::kKind:
        put(storno::kUnp, doc.UNP), put(storno::kSaleNumber, number);
        put(storno::kSaleDate, doc.DocDate), put(storno::kSaleTime, doc.DocTime);
        put(storno::kStornoDate, doc.CloseDate), put(storno::kStornoTime, doc.CloseTime);
        break;
      case annulled::kKind:
        if (flag == 1) put(annulled::kUnp, doc.UNP);
        put(annulled::kSaleNumber, number);
        put(annulled::kAnnulDate, doc.CloseDate), put(annulled::kAnnulTime, doc.CloseTime);
        put(annulled::kOperator, data::IntToStrZeroPad(doc.OperatorCode, 4));
        break;
      case service::kKind:
        put(service::kDocumentNumber, number), put(service::kDate, doc.DocDate), put(service::kTime, doc.DocTime);
        break;
      case orders::kKind:
        put(orders::kUnp, doc.UNP);
        break;
      case invoices::kKind:
        if (invoice) put(invoices::kInvoiceNumber, doc.OrigInvoiceText), put(invoices::kInvoiceDate, doc.InvoiceDateText);
        if (!DocTypeIs('7')) put(invoices::kSaleNumber, number), put(invoices::kUnp, doc.UNP);
        break;
      default:
        break;
    }
    records.push_back(r);
  }
  if (kind == payments::kKind) SettlePaymentRows(table, records, payments::kPaymentKind, payments::kDue, true);
  if (kind == invoices::kKind && !DocTypeIs('7'))
    SettlePaymentRows(table, records, invoices::kPaymentKind, invoices::kAmount, false);
  for (std::size_t i = 0; i < records.size() && !data::ErrorPending(); ++i) {
    table.Buffer = records[i];
    table.WriteRecord(static_cast<int32_t>(i) + 1);
  }
}

void ClearAccountExportDir() {
  const std::string& folder = data::AccountExportDirName;
  for (const platform::DirEntry& e : platform::list_directory(folder))
    if (!e.is_dir && IsExportName(e.name)) platform::delete_file(folder + "\\" + e.name);
}

void DiscardWorkRegister5() {
  const std::string name = data::OperatorWorkFile(annulled::kKind, CurrentDocument);
  if (name.empty()) return;
  CloseAllCopies(name);
  data::SaveVDiskOnExit();
  data::DeleteTableFiles(data::WorkDirName + "\\" + name);
}

}  // namespace orvel::documents
