#include "documents/work_registers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "data/client_record.h"
#include "data/column_index.h"
#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "documents/commit.h"
#include "documents/document_state.h"
#include "documents/register_kinds.h"
#include "documents/text_fields.h"
#include "mainwindow/basket.h"
#include "mainwindow/payment_parts.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::documents {

namespace {

using data::CurrentClient;
using data::CurrentDocument;
using data::FloatToFixedStr;
using data::FloatToStrTrimmed;
using data::IntToStrZeroPad;
using data::RoundFloat;
using data::VTableObj;

using namespace register_kinds;

const std::string kInvoiceSampleTable = data::RegisterSampleFile(invoices::kKind);
// The largest difference between the rows' sums and the document's, with room
// for the binary error of the decimal amounts (10.003 - 10.00 is a little more
// than 0.003 in doubles).
constexpr double kSumTolerance = 0.003 + 1e-9;

std::string LetterText(char letter) { return letter ? std::string(1, letter) : std::string(); }

bool PaidOnCredit() { return CurrentClient.PaymentCode == data::kCreditPaymentCode; }

// Today and now in the program's form.
struct Now {
  std::string date, time;
  Now() { data::GetDateTimeStrs(0, date, time); }
};

// The sums of the item rows written.
struct RowSums {
  double net = 0, discount = 0, vat = 0, gross = 0;
  void add(const LineAmounts& a) {
    net += a.Net;
    discount += a.Discount;
    vat += a.Vat;
    gross += a.Gross;
  }
};

// Ends the program when the rows do not add up to the document.
void CheckSums(const RowSums& sums) {
  if (data::ErrorPending()) return;
  if (CurrentDocument.Total < 0) CurrentDocument.Total = sums.gross;
  if (std::fabs(sums.gross - CurrentDocument.Total) > kSumTolerance ||
      std::fabs(sums.discount - CurrentDocument.DiscountTotal) > kSumTolerance)
    data::FatalError(data::kErrBadCheckSum1, "");
}

// The name of the operator's working table of kind, the table created in the
// store from the register's widths when the store does not hold it; empty
// while an error is pending or when the operator has no such table.
std::string EnsureWorkRegister(data::RegisterKind kind) {
  if (data::ErrorPending()) return std::string();
  const std::string name = data::OperatorWorkFile(kind, CurrentDocument);
  if (!name.empty() && !data::VDiskContains(name)) data::VDiskCreateTableFromWidthStr(name, data::RegisterWidths(kind));
  return name;
}

// The table of kind emptied back to its spare record 0 and held as the current
// in-memory table while it lives; the destructor pops it.
class WorkTable {
 public:
  explicit WorkTable(data::RegisterKind kind) : open_(OpenWorkRegister(kind)) {
    if (open_) data::CurrentVTable->TruncateAt(1);
  }
  ~WorkTable() {
    if (open_) data::VDiskPopCurrent();
  }
  WorkTable(const WorkTable&) = delete;
  WorkTable& operator=(const WorkTable&) = delete;

  bool IsOpen() const { return open_; }
  VTableObj& Table() const { return *data::CurrentVTable; }
  // A new row: the buffer blanked for the cells of the next record.
  void BeginRow() const { Table().FillBuffer(' '); }
  void Put(int32_t col, const std::string& text) const { Table().PutCell(col, text); }
  void EndRow() const { Table().WriteRecord(Table().LastRecord + 1); }

 private:
  bool open_;
};

// The store's own entry of the operator's working table of kind, created from
// the register's widths when the store does not hold it; nullptr while an
// error is pending or when the operator has no such table. Written in place,
// it ends as a working copy changed the same way and popped would leave it,
// without copying the whole table there and back for a change of one row.
VTableObj* WorkRegisterEntry(data::RegisterKind kind) {
  const std::string name = EnsureWorkRegister(kind);
  if (name.empty()) return nullptr;
  VTableObj* entry = nullptr;
  int32_t index = -1;
  if (!data::ErrorPending()) data::VDiskFind(name, entry, index);
  return entry;
}

// A cell and its text.
struct Cell {
  int32_t col;
  std::string text;
  bool operator==(const Cell&) const = default;
};

// The cells every item row of the kind (3, 4 or 5) takes from the document
// rather than from its line: the same in all rows of one write.
std::vector<Cell> DocumentItemCells(data::RegisterKind kind) {
  std::vector<Cell> cells = {{line::kUnp, CurrentDocument.UNP}, {line::kSaleNumber, DocumentNumberText}};
  if (kind == items::kKind) {
    cells.push_back({items::kPartNumber, data::DocNumberTextOf(CurrentDocument.PartNumber, CurrentDocument.GroupCode)});
    return cells;
  }
  // The reversed and the annulled lines keep their dates in the same columns.
  static_assert(storno::kSaleDate == annulled::kSaleDate && storno::kSaleTime == annulled::kSaleTime &&
                storno::kStornoDate == annulled::kAnnulDate && storno::kStornoTime == annulled::kAnnulTime);
  cells.push_back({storno::kSaleDate, CurrentDocument.DocDate});
  cells.push_back({storno::kSaleTime, CurrentDocument.DocTime});
  cells.push_back({storno::kStornoDate, CurrentDocument.CloseDate});
  cells.push_back({storno::kStornoTime, CurrentDocument.CloseTime});
  if (kind == storno::kKind) {
    cells.push_back({storno::kDeviceSerial, PaidOnCredit() ? std::string() : data::FDSerial});
    cells.push_back({storno::kOperator, IntToStrZeroPad(CurrentDocument.OperatorCode, 4)});
  } else {
    cells.push_back({annulled::kOperator, IntToStrZeroPad(CurrentDocument.OperatorCode, 4)});
  }
  return cells;
}

bool SameLayout(const data::BaseFMTKit& a, const data::BaseFMTKit& b) {
  return a.RecordLength == b.RecordLength && a.ColumnCount == b.ColumnCount &&
         (a.Flags & data::kFlagScrambled) == (b.Flags & data::kFlagScrambled) &&
         std::equal(a.Columns.begin(), a.Columns.end(), b.Columns.begin(),
                    [](const data::ColumnRec& x, const data::ColumnRec& y) {
                      return x.Width == y.Width && x.Offset == y.Offset;
                    });
}

// The item rows last written into a working table, with everything each was
// made from: the table, its layout, the document's cells, the VAT rate and
// the VatIncluded setting, and the stamp of the basket row it was made from.
// A row whose inputs are the same again (the basket row not written since:
// the same stamp) and whose record in the table still holds the bytes
// written then would be written again byte for byte: it is left as it
// stands, and only the rows that changed are formed and written. Adding a
// line to a long basket then writes one row instead of all of them.
struct WrittenRow {
  bool made = false;
  uint64_t basket_stamp = 0;
  LineAmounts amounts;
  std::string plain;   // the record as formed
  std::string stored;  // the record as the table holds it (scrambled when the table is)
};
struct WrittenRows {
  std::string table;
  data::BaseFMTKit layout;
  std::vector<Cell> document;
  uint64_t rate_bits = 0;
  int32_t vat_included = 0;
  std::array<WrittenRow, data::kMaxDocumentLines + 1> rows;

  // Forgets every row unless the inputs they share are these.
  void Keep(const VTableObj& t, std::vector<Cell> cells, double rate) {
    const uint64_t bits = std::bit_cast<uint64_t>(rate);
    if (table == t.Name && SameLayout(layout, t.Format) && document == cells && rate_bits == bits &&
        vat_included == data::VatIncluded)
      return;
    table = t.Name;
    layout.AssignLayout(t.Format);
    layout.Flags = t.Format.Flags;
    document = std::move(cells);
    rate_bits = bits;
    vat_included = data::VatIncluded;
    for (WrittenRow& r : rows) r.made = false;
  }
};
// One record of rows for each item register kind.
WrittenRows written_items, written_storno, written_annulled;

WrittenRows& WrittenRowsOf(data::RegisterKind kind) {
  return kind == items::kKind ? written_items : kind == storno::kKind ? written_storno : written_annulled;
}

// Whether record rec of t holds exactly the bytes of w.
bool Holds(const VTableObj& t, int32_t rec, const WrittenRow& w) {
  const std::size_t size = static_cast<std::size_t>(t.File.RecordSize);
  const std::size_t at = static_cast<std::size_t>(rec) * size;
  return rec <= t.LastRecord && w.stored.size() == size && at + size <= t.File.Data.size() &&
         std::memcmp(t.File.Data.data() + at, w.stored.data(), size) == 0;
}

// One row per basket line from .. to in the item register kind (3, 4 or 5),
// at records 1 on, the table keeping no other rows; the sums of the rows.
// The table ends as a rewrite of every row would leave it: the same records,
// positioned after the last, its buffer holding the last row.
RowSums WriteItemRows(data::RegisterKind kind, const mainwindow::TSGrid& basket, int32_t from, int32_t to) {
  RowSums sums;
  UpdateDocumentNumberText();
  std::string rate_text;
  const double rate = DocumentVatRate(rate_text);
  std::vector<Cell> document = DocumentItemCells(kind);
  VTableObj* entry = WorkRegisterEntry(kind);
  if (!entry) return sums;
  VTableObj& table = *entry;
  // As a working copy is: open, with a blank buffer.
  table.Open = 1;
  table.FillBuffer(' ');
  WrittenRows& written = WrittenRowsOf(kind);
  written.Keep(table, std::move(document), rate);
  int32_t rec = 0;
  for (int32_t row = from; row <= to && !data::ErrorPending() && rec < data::kMaxDocumentLines; ++row) {
    ++rec;
    WrittenRow& w = written.rows[static_cast<std::size_t>(rec)];
    if (w.made && w.basket_stamp == basket.RowStamp(row) && Holds(table, rec, w)) {
      sums.add(w.amounts);
      continue;
    }
    w.made = false;
    const LineAmounts a = ComputeLineAmounts(basket, row);
    sums.add(a);
    table.FillBuffer(' ');
    for (const Cell& c : written.document) table.PutCell(c.col, c.text);
    table.PutCell(line::kCode, data::TrimStr(basket.Cell(mainwindow::kBasketCode, row)));
    table.PutCell(line::kName, data::TrimStr(basket.Cell(mainwindow::kBasketName, row)));
    table.PutCell(line::kQuantity, FloatToStrTrimmed(a.Quantity));
    table.PutCell(line::kUnitPrice, FloatToStrTrimmed(a.UnitPrice));
    table.PutCell(line::kDiscount, a.DiscountSpec);
    table.PutCell(line::kVatRate, a.VatRateText);
    table.PutCell(line::kVat, FloatToFixedStr(a.Vat));
    table.PutCell(line::kValue, FloatToFixedStr(a.Gross));
    // Over the row the table holds there, or after its last one.
    if (!table.WriteRecord(rec)) break;
    const std::size_t size = static_cast<std::size_t>(table.File.RecordSize);
    w.made = true;
    w.basket_stamp = basket.RowStamp(row);
    w.amounts = a;
    w.plain = table.Buffer;
    w.stored = table.File.Data.substr(static_cast<std::size_t>(rec) * size, size);
  }
  if (data::ErrorPending()) return sums;
  if (rec == 0) {
    table.TruncateAt(1);
    table.FillBuffer(' ');
    return sums;
  }
  // Rows beyond the last line go; the table stands after its last record with
  // the last row in its buffer, as after writing all rows one after another.
  if (table.LastRecord > rec) table.TruncateAt(rec + 1);
  table.File.SeekRecord(rec + 1);
  table.Buffer = written.rows[static_cast<std::size_t>(rec)].plain;
  return sums;
}

void WriteSalesHeader(const RowSums& sums) {
  UpdateDocumentNumberText();
  WorkTable t(sales::kKind);
  if (!t.IsOpen()) return;
  const Now now;
  const bool credit = PaidOnCredit();
  // A receipt ("Р.") is no invoice: its number stays out of the sales register.
  const std::string prefix = data::UpperCaseStr(CurrentDocument.InvoiceNumberText.substr(0, 2));
  const bool receipt = prefix == "Р."_cp;
  t.BeginRow();
  t.Put(sales::kUnp, CurrentDocument.UNP);
  t.Put(sales::kSaleNumber, DocumentNumberText);
  t.Put(sales::kSite, data::CutStr(data::SiteCode + " " + data::SiteName, 80));
  t.Put(sales::kOpenDate, now.date);
  t.Put(sales::kOpenTime, now.time);
  t.Put(sales::kWorkplace, data::WorkplaceCode);
  t.Put(sales::kOperator, IntToStrZeroPad(CurrentDocument.DeviceOperatorCode, 4));
  t.Put(sales::kNet, FloatToStrTrimmed(sums.net));
  t.Put(sales::kDiscount, FloatToStrTrimmed(sums.discount));
  t.Put(sales::kVat, FloatToStrTrimmed(sums.vat));
  t.Put(sales::kDue, FloatToStrTrimmed(sums.gross));
  t.Put(sales::kInvoiceNumber, receipt ? std::string() : CurrentDocument.InvoiceNumberText);
  t.Put(sales::kInvoiceDate, receipt ? std::string() : CurrentDocument.InvoiceDateText);
  t.Put(sales::kCloseDate, credit ? std::string() : now.date);
  t.Put(sales::kCloseTime, credit ? std::string() : now.time);
  t.Put(sales::kClientCode, CurrentDocument.ClientCode);
  t.Put(sales::kClientRef, data::ClientRefKey(CurrentDocument.ClientRef));
  t.Put(sales::kPartNumber, data::DocNumberTextOf(CurrentDocument.PartNumber, CurrentDocument.GroupCode));
  t.EndRow();
}

void WritePayments(double grossSum, const std::string& rateText) {
  UpdateDocumentNumberText();
  struct Payment {
    char letter;
    double amount;
  };
  std::vector<Payment> paid;
  if (CurrentClient.PaymentCode == 'X') {
    for (const std::string& part : SplitWords(CurrentDocument.PaymentParts)) {
      Payment p{};
      { std::string name; mainwindow::ParsePaymentPart(part, p.letter, p.amount, name); }
      paid.push_back(p);
    }
  } else {
    const std::string& name = CurrentDocument.PaymentKindName;
    paid.push_back({name.empty() ? '\0' : data::PaymentKindCode(name), grossSum});
  }
  WorkTable t(payments::kKind);
  if (!t.IsOpen()) return;
  const Now now;
  for (const Payment& p : paid) {
    double net = 0, vat = 0;
    data::SplitVat(net, vat, rateText, p.amount);
    const bool credit = p.letter == data::kCreditPaymentCode;
    t.BeginRow();
    t.Put(payments::kUnp, CurrentDocument.UNP);
    t.Put(payments::kSaleNumber, DocumentNumberText);
    t.Put(payments::kOpenDate, now.date);
    t.Put(payments::kCloseDate, credit ? std::string() : now.date);
    t.Put(payments::kDue, FloatToStrTrimmed(net + vat));
    t.Put(payments::kPaidDate, credit ? std::string() : now.date);
    t.Put(payments::kOperator, IntToStrZeroPad(CurrentDocument.DeviceOperatorCode, 4));
    t.Put(payments::kPaidNet, FloatToStrTrimmed(net));
    t.Put(payments::kVat, FloatToStrTrimmed(vat));
    t.Put(payments::kPaymentKind, LetterText(p.letter));
    t.Put(payments::kDeviceSerial, credit ? std::string() : data::FDSerial);
    t.EndRow();
  }
}

void WriteServiceSum(const mainwindow::TSGrid& basket) {
  WorkTable t(service::kKind);
  if (!t.IsOpen()) return;
  const Now now;
  t.BeginRow();
  t.Put(service::kDeviceSerial, data::FDSerial);
  t.Put(service::kDocumentNumber, IntToStrZeroPad(CurrentDocument.DocNumber, 7));
  t.Put(service::kOperator, IntToStrZeroPad(CurrentDocument.OperatorCode, 4));
  t.Put(service::kAmount, data::TrimStr(basket.Cell(mainwindow::kBasketValue, 1)));
  t.Put(service::kClientCode, CurrentDocument.ClientCode);
  t.Put(service::kClientRef, data::ClientRefKey(CurrentDocument.ClientRef));
  t.Put(service::kDate, now.date);
  t.Put(service::kTime, now.time);
  t.Put(service::kPartNumber, data::DocNumberTextOf(CurrentDocument.PartNumber, CurrentDocument.GroupCode));
  t.EndRow();
}

// The columns from the sale number to the payment kind of the rows of the
// invoice sample table (records 1 on), when the store holds it.
std::vector<std::array<std::string, 4>> InvoiceSampleRows() {
  std::vector<std::array<std::string, 4>> rows;
  if (!data::VDiskContains(kInvoiceSampleTable) || !data::VDiskOpenTable(kInvoiceSampleTable)) return rows;
  VTableObj& t = *data::CurrentVTable;
  for (int32_t row = 1; row <= t.LastRecord && !data::ErrorPending(); ++row) {
    std::array<std::string, 4> cells;
    for (int32_t c = 0; c < 4; ++c) t.GetCell(row, invoices::kSaleNumber + c, cells[static_cast<std::size_t>(c)]);
    rows.push_back(cells);
  }
  data::VDiskPopCurrent();
  return rows;
}

void WriteInvoices() {
  UpdateDocumentNumberText();
  const bool sample = data::VDiskContains(kInvoiceSampleTable);
  const std::vector<std::array<std::string, 4>> sample_rows = InvoiceSampleRows();
  const std::vector<std::string> parts = SplitWords(CurrentDocument.PaymentParts);
  std::size_t n = sample ? sample_rows.size() : parts.size();
  if (n == 0) n = 1;
  const bool over_receipts = !CurrentDocument.DocType.empty() && CurrentDocument.DocType[0] == '7';
  const bool reversal = !CurrentDocument.DocType.empty() && CurrentDocument.DocType[0] == '6';

  WorkTable t(invoices::kKind);
  if (!t.IsOpen()) return;
  for (std::size_t i = 0; i < n && !data::ErrorPending(); ++i) {
    t.BeginRow();
    t.Put(invoices::kInvoiceNumber, CurrentDocument.OrigInvoiceText.empty() ? CurrentDocument.InvoiceNumberText
                                                     : CurrentDocument.OrigInvoiceText);
    t.Put(invoices::kInvoiceDate, CurrentDocument.InvoiceDateText);
    if (over_receipts) {
      for (int32_t c = 0; c < 4; ++c)
        t.Put(invoices::kSaleNumber + c, i < sample_rows.size() ? sample_rows[i][static_cast<std::size_t>(c)] : std::string("*"));
    } else {
      t.Put(invoices::kSaleNumber, DocumentNumberText);
      t.Put(invoices::kUnp, CurrentDocument.UNP);
      if (!parts.empty()) {
        char letter = 0;
        double amount = 0;
        { std::string name; mainwindow::ParsePaymentPart(i < parts.size() ? parts[i] : std::string(), letter, amount, name); }
        t.Put(invoices::kAmount, data::FloatToDecimalsStr(amount, 2));
        t.Put(invoices::kPaymentKind, LetterText(letter));
      } else {
        t.Put(invoices::kAmount, data::FloatToDecimalsStr(reversal ? -CurrentDocument.Total : CurrentDocument.Total, 2));
        t.Put(invoices::kPaymentKind, LetterText(CurrentClient.PaymentCode));
      }
    }
    t.Put(invoices::kClientCode, CurrentDocument.ClientCode);
    t.Put(invoices::kClientName, CurrentClient.Name);
    t.Put(invoices::kSourceKey, StornoSourceKey);
    t.Put(invoices::kDocumentKind, DocumentKindShortName());
    t.EndRow();
  }
}

bool HasInvoiceNumber() {
  return !data::TrimStr(CurrentDocument.InvoiceNumberText + CurrentDocument.OrigInvoiceText).empty();
}

// Closes every copy of the table in the store.
void CloseAllCopies(const std::string& name) {
  while (!name.empty() && data::VDiskContains(name)) data::VDiskCloseTable(name);
}

// False when a file was there and could not be deleted.
bool DeleteWorkFiles(const std::string& name) {
  return name.empty() || data::DeleteTableFiles(data::WorkDirName + "\\" + name);
}

// The tables whose files were last found gone from the work folder, with the
// folder as it stood then: its identity and the time of its last change of
// names. Nothing can put a file there without changing that time, so while it
// is the same (and had settled when seen, its last change long enough ago to
// show any later one) the files are still gone and need no deleting again:
// each save of a sale otherwise looks for the two extra tables' four files.
struct GoneWorkFiles {
  data::FileStamp folder;
  std::vector<std::string> names;
};
GoneWorkFiles gone_work_files;

// The table's files deleted from the work folder unless they are known gone;
// folder is the work folder's stamp taken before (stamped: whether it has
// one). A stamp taken earlier than the look can only be older than the folder
// the look saw: a file made since shows in a later stamp.
void DeleteWorkFilesUnlessGone(const std::string& name, bool stamped, const data::FileStamp& folder) {
  if (name.empty()) return;
  GoneWorkFiles& gone = gone_work_files;
  if (stamped && folder == gone.folder &&
      std::find(gone.names.begin(), gone.names.end(), name) != gone.names.end())
    return;
  if (!DeleteWorkFiles(name) || data::ErrorPending()) return;
  if (!stamped || !data::FileStampSettled(folder)) return;
  if (!(folder == gone.folder)) {
    gone.folder = folder;
    gone.names.clear();
  }
  gone.names.push_back(name);
}

}  // namespace




LineAmounts ComputeLineAmounts(const mainwindow::TSGrid& basket, int32_t row) {
  return data::ComputeLineAmounts(basket.Cell(mainwindow::kBasketQuantity, row), basket.Cell(mainwindow::kBasketPrice, row), basket.Cell(mainwindow::kBasketDiscount, row));
}

bool OpenWorkRegister(data::RegisterKind kind) {
  const std::string name = EnsureWorkRegister(kind);
  return !name.empty() && data::VDiskOpenTable(name);
}

namespace {

// The spare record of a working table and, in it, the cell that keeps the
// document type of an invoice over earlier receipts.
constexpr int32_t kSpareRecord = 0;
constexpr int32_t kKeptTypeColumn = items::kUnp;
const std::string kInvoiceOverReceiptsType = "7";

// The sold items' spare record: the document type of an invoice over earlier
// receipts, blank for any other document.
void KeepDocumentType() {
  VTableObj* entry = WorkRegisterEntry(items::kKind);
  if (!entry) return;
  entry->Open = 1;
  entry->FillBuffer(' ');
  if (CurrentDocument.DocType == kInvoiceOverReceiptsType) entry->PutCell(kKeptTypeColumn, kInvoiceOverReceiptsType);
  entry->WriteRecord(kSpareRecord);
}

}  // namespace

bool WorkTablesHoldInvoiceOverReceipts() {
  const std::string name = data::OperatorWorkFile(items::kKind, CurrentDocument);
  if (name.empty() || data::ErrorPending() || !data::VDiskContains(name)) return false;
  std::string type;
  data::VDiskGetCell(name, kSpareRecord, kKeptTypeColumn, type);
  return data::TrimStr(type) == kInvoiceOverReceiptsType;
}

void SaveDocumentToRegisters(const mainwindow::TSGrid& basket) {
  const data::DocumentRec& doc = CurrentDocument;
  const int32_t lines = std::min(doc.LineCount, data::kMaxDocumentLines);
  if (lines <= 0) {
    ClearAllWorkRegisters();
  } else if (doc.ServiceKind == 3) {
    DeleteWorkRegisters();
    WriteServiceSum(basket);
  } else {
    DeleteWorkRegistersExtra();
    const bool reversal = !doc.DocType.empty() && doc.DocType[0] == '6';
    if (reversal) {
      CheckSums(WriteItemRows(storno::kKind, basket, 1, lines));
      if (HasInvoiceNumber()) WriteInvoices();
    } else {
      KeepDocumentType();
      const RowSums sums = WriteItemRows(items::kKind, basket, 1, lines);
      CheckSums(sums);
      if (!data::ErrorPending()) {
        std::string rateText;
        DocumentVatRate(rateText);
        WriteSalesHeader(sums);
        WritePayments(sums.gross, rateText);
        if (HasInvoiceNumber() || (!doc.DocType.empty() && doc.DocType[0] == '2')) WriteInvoices();
      }
    }
  }
  if (!data::ErrorPending()) data::SaveVDiskOnExit();
}

void WriteAnnulledToRegisters(const mainwindow::TSGrid& basket, int32_t line) {
  const int32_t lines = std::min(CurrentDocument.LineCount, data::kMaxDocumentLines);
  if (line > 0) {
    const std::string name = data::OperatorWorkFile(annulled::kKind, CurrentDocument);
    if (!OrderOperatorKey.empty() || line > lines || name.empty() || data::ErrorPending()) return;
    const Now now;
    CurrentDocument.CloseDate = data::CutStr(now.date, data::kDocText30);
    CurrentDocument.CloseTime = data::CutStr(now.time, data::kDocText30);
    WriteItemRows(annulled::kKind, basket, line, line);
    if (data::ErrorPending() || !data::VDiskContains(name)) return;
    FlushWorkRegister(annulled::kKind, 0);
    CloseAllCopies(name);
  } else {
    CheckSums(WriteItemRows(annulled::kKind, basket, 1, lines));
  }
  if (!data::ErrorPending()) data::SaveVDiskOnExit();
}

bool MarkReceiptStarted(const mainwindow::TSGrid& basket) {
  WriteAnnulledToRegisters(basket, 0);
  return !data::ErrorPending() && WritePrinterState(1);
}

bool WritePrinterState(int32_t mode) {
  const bool ok = mode == 1   ? WriteReceiptStarted()
                  : mode == 2 ? WriteReceiptPaid()
                  : mode == 3 ? WriteReceiptClosed(CurrentDocument.DocNumber, CurrentDocument.UNP,
                                                   CurrentDocument.CloseDate, CurrentDocument.CloseTime)
                              : RemoveDocumentState();
  if (!ok) data::ShowShortMessage("грешка при запис във файл "_cp + kPrinterStateFile);
  return ok;
}

void DeleteWorkRegisters() {
  static constexpr data::RegisterKind kKinds[] = {1, 2, 3, 4, 5, 301, 601};
  std::vector<std::string> names;
  for (data::RegisterKind kind : kKinds) names.push_back(data::OperatorWorkFile(kind, CurrentDocument));
  for (const std::string& name : names) CloseAllCopies(name);
  for (const std::string& name : names) DeleteWorkFiles(name);
}

void DeleteWorkRegistersExtra() {
  data::FileStamp folder;
  const bool stamped = data::FolderStampOf(data::WorkDirName, folder);
  for (data::RegisterKind kind : {101, 601}) {
    const std::string name = data::OperatorWorkFile(kind, CurrentDocument);
    CloseAllCopies(name);
    DeleteWorkFilesUnlessGone(name, stamped, folder);
  }
}

void ClearAllWorkRegisters() {
  DeleteWorkRegisters();
  DeleteWorkRegistersExtra();
  CloseAllCopies(kInvoiceSampleTable);
}

}  // namespace orvel::documents
