#include "documents/work_registers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "data/client_record.h"
#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "documents/commit.h"
#include "documents/document_state.h"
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

const std::string kInvoiceSampleTable = "UF_SAMPLE.TLK";
// The largest difference between the rows' sums and the document's, with room
// for the binary error of the decimal amounts (10.003 - 10.00 is a little more
// than 0.003 in doubles).
constexpr double kSumTolerance = 0.003 + 1e-9;

std::string letter_text(char letter) { return letter ? std::string(1, letter) : std::string(); }

bool paid_on_credit() { return CurrentClient.PaymentCode == data::kCreditPaymentCode; }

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
void check_sums(const RowSums& sums) {
  if (data::ErrorPending()) return;
  if (CurrentDocument.Total < 0) CurrentDocument.Total = sums.gross;
  if (std::fabs(sums.gross - CurrentDocument.Total) > kSumTolerance ||
      std::fabs(sums.discount - CurrentDocument.DiscountTotal) > kSumTolerance)
    data::FatalError(data::kErrBadCheckSum1, "");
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

  bool open() const { return open_; }
  VTableObj& table() const { return *data::CurrentVTable; }
  // A new row: the buffer blanked for the cells of the next record.
  void begin_row() const { table().FillBuffer(' '); }
  void put(int32_t col, const std::string& text) const { table().PutCell(col, text); }
  void end_row() const { table().WriteRecord(table().LastRecord + 1); }

 private:
  bool open_;
};

// Columns 1 .. 10 of the item registers 3, 4 and 5 for basket row.
void put_item_columns(const WorkTable& t, const mainwindow::TSGrid& basket, int32_t row, const LineAmounts& a) {
  t.put(1, CurrentDocument.UNP);
  t.put(2, DocumentNumberText);
  t.put(3, data::TrimStr(basket.Cell(mainwindow::kBasketCode, row)));
  t.put(4, data::TrimStr(basket.Cell(mainwindow::kBasketName, row)));
  t.put(5, FloatToStrTrimmed(a.Quantity));
  t.put(6, FloatToStrTrimmed(a.UnitPrice));
  t.put(7, a.DiscountSpec);
  t.put(8, a.VatRateText);
  t.put(9, FloatToFixedStr(a.Vat));
  t.put(10, FloatToFixedStr(a.Gross));
}

// One row per basket line in the item register kind (3, 4 or 5), with the
// columns after the tenth as the kind has them; the sums of the rows.
RowSums write_item_rows(data::RegisterKind kind, const mainwindow::TSGrid& basket, int32_t from, int32_t to) {
  RowSums sums;
  UpdateDocumentNumberText();
  const std::string docNumberText = data::DocNumberTextOf(CurrentDocument.PartNumber, CurrentDocument.GroupCode);
  WorkTable t(kind);
  if (!t.open()) return sums;
  for (int32_t row = from; row <= to && !data::ErrorPending(); ++row) {
    const LineAmounts a = ComputeLineAmounts(basket, row);
    sums.add(a);
    t.begin_row();
    put_item_columns(t, basket, row, a);
    if (kind == 3) {
      t.put(11, docNumberText);
    } else {
      t.put(11, CurrentDocument.DocDate);
      t.put(12, CurrentDocument.DocTime);
      t.put(13, CurrentDocument.CloseDate);
      t.put(14, CurrentDocument.CloseTime);
      if (kind == 4) {
        t.put(15, paid_on_credit() ? std::string() : data::FDSerial);
        t.put(16, IntToStrZeroPad(CurrentDocument.OperatorCode, 4));
      } else {
        t.put(15, IntToStrZeroPad(CurrentDocument.OperatorCode, 4));
      }
    }
    t.end_row();
  }
  return sums;
}

void write_sales_header(const RowSums& sums) {
  UpdateDocumentNumberText();
  WorkTable t(1);
  if (!t.open()) return;
  const Now now;
  const bool credit = paid_on_credit();
  // A receipt ("Р.") is no invoice: its number stays out of the sales register.
  const std::string prefix = data::UpperCaseStr(CurrentDocument.InvoiceNumberText.substr(0, 2));
  const bool receipt = prefix == "Р."_cp;
  t.begin_row();
  t.put(1, CurrentDocument.UNP);
  t.put(2, DocumentNumberText);
  t.put(3, data::CutStr(data::SiteCode + " " + data::SiteName, 80));
  t.put(4, now.date);
  t.put(5, now.time);
  t.put(6, data::WorkplaceCode);
  t.put(7, IntToStrZeroPad(CurrentDocument.DeviceOperatorCode, 4));
  t.put(8, FloatToStrTrimmed(sums.net));
  t.put(9, FloatToStrTrimmed(sums.discount));
  t.put(10, FloatToStrTrimmed(sums.vat));
  t.put(11, FloatToStrTrimmed(sums.gross));
  t.put(12, receipt ? std::string() : CurrentDocument.InvoiceNumberText);
  t.put(13, receipt ? std::string() : CurrentDocument.InvoiceDateText);
  t.put(14, credit ? std::string() : now.date);
  t.put(15, credit ? std::string() : now.time);
  t.put(16, CurrentDocument.ClientCode);
  t.put(17, data::ClientRefKey(CurrentDocument.ClientRef));
  t.put(18, data::DocNumberTextOf(CurrentDocument.PartNumber, CurrentDocument.GroupCode));
  t.end_row();
}

void write_payments(double grossSum, const std::string& rateText) {
  UpdateDocumentNumberText();
  struct Payment {
    char letter;
    double amount;
  };
  std::vector<Payment> payments;
  if (CurrentClient.PaymentCode == 'X') {
    for (const std::string& part : SplitWords(CurrentDocument.PaymentParts)) {
      Payment p{};
      { std::string name; mainwindow::ParsePaymentPart(part, p.letter, p.amount, name); }
      payments.push_back(p);
    }
  } else {
    const std::string& name = CurrentDocument.PaymentKindName;
    payments.push_back({name.empty() ? '\0' : data::PaymentKindCode(name), grossSum});
  }
  WorkTable t(2);
  if (!t.open()) return;
  const Now now;
  for (const Payment& p : payments) {
    double net = 0, vat = 0;
    data::SplitVat(net, vat, rateText, p.amount);
    const bool credit = p.letter == data::kCreditPaymentCode;
    t.begin_row();
    t.put(1, CurrentDocument.UNP);
    t.put(2, DocumentNumberText);
    t.put(3, now.date);
    t.put(4, credit ? std::string() : now.date);
    t.put(5, FloatToStrTrimmed(net + vat));
    t.put(6, credit ? std::string() : now.date);
    t.put(7, IntToStrZeroPad(CurrentDocument.DeviceOperatorCode, 4));
    t.put(8, FloatToStrTrimmed(net));
    t.put(9, FloatToStrTrimmed(vat));
    t.put(10, letter_text(p.letter));
    t.put(11, credit ? std::string() : data::FDSerial);
    t.end_row();
  }
}

void write_service_sum(const mainwindow::TSGrid& basket) {
  WorkTable t(101);
  if (!t.open()) return;
  const Now now;
  t.begin_row();
  t.put(1, data::FDSerial);
  t.put(2, IntToStrZeroPad(CurrentDocument.DocNumber, 7));
  t.put(3, IntToStrZeroPad(CurrentDocument.OperatorCode, 4));
  t.put(4, data::TrimStr(basket.Cell(mainwindow::kBasketValue, 1)));
  t.put(5, CurrentDocument.ClientCode);
  t.put(6, data::ClientRefKey(CurrentDocument.ClientRef));
  t.put(7, now.date);
  t.put(8, now.time);
  t.put(9, data::DocNumberTextOf(CurrentDocument.PartNumber, CurrentDocument.GroupCode));
  t.end_row();
}

// Columns 3 .. 6 of the rows of UF_SAMPLE.TLK (records 1 on), when the store
// holds it.
std::vector<std::array<std::string, 4>> invoice_sample_rows() {
  std::vector<std::array<std::string, 4>> rows;
  if (!data::VDiskContains(kInvoiceSampleTable) || !data::VDiskOpenTable(kInvoiceSampleTable)) return rows;
  VTableObj& t = *data::CurrentVTable;
  for (int32_t row = 1; row <= t.LastRecord && !data::ErrorPending(); ++row) {
    std::array<std::string, 4> cells;
    for (int32_t c = 0; c < 4; ++c) t.GetCell(row, 3 + c, cells[static_cast<std::size_t>(c)]);
    rows.push_back(cells);
  }
  data::VDiskPopCurrent();
  return rows;
}

void write_invoices() {
  UpdateDocumentNumberText();
  const bool sample = data::VDiskContains(kInvoiceSampleTable);
  const std::vector<std::array<std::string, 4>> sample_rows = invoice_sample_rows();
  const std::vector<std::string> parts = SplitWords(CurrentDocument.PaymentParts);
  std::size_t n = sample ? sample_rows.size() : parts.size();
  if (n == 0) n = 1;
  const bool over_receipts = !CurrentDocument.DocType.empty() && CurrentDocument.DocType[0] == '7';
  const bool storno = !CurrentDocument.DocType.empty() && CurrentDocument.DocType[0] == '6';

  WorkTable t(601);
  if (!t.open()) return;
  for (std::size_t i = 0; i < n && !data::ErrorPending(); ++i) {
    t.begin_row();
    t.put(1, CurrentDocument.OrigInvoiceText.empty() ? CurrentDocument.InvoiceNumberText
                                                     : CurrentDocument.OrigInvoiceText);
    t.put(2, CurrentDocument.InvoiceDateText);
    if (over_receipts) {
      for (int32_t c = 0; c < 4; ++c)
        t.put(3 + c, i < sample_rows.size() ? sample_rows[i][static_cast<std::size_t>(c)] : std::string("*"));
    } else {
      t.put(3, DocumentNumberText);
      t.put(4, CurrentDocument.UNP);
      if (!parts.empty()) {
        char letter = 0;
        double amount = 0;
        { std::string name; mainwindow::ParsePaymentPart(i < parts.size() ? parts[i] : std::string(), letter, amount, name); }
        t.put(5, data::FloatToDecimalsStr(amount, 2));
        t.put(6, letter_text(letter));
      } else {
        t.put(5, data::FloatToDecimalsStr(storno ? -CurrentDocument.Total : CurrentDocument.Total, 2));
        t.put(6, letter_text(CurrentClient.PaymentCode));
      }
    }
    t.put(7, CurrentDocument.ClientCode);
    t.put(8, CurrentClient.Name);
    t.put(9, StornoSourceKey);
    t.put(10, DocumentKindShortName());
    t.end_row();
  }
}

bool has_invoice_number() {
  return !data::TrimStr(CurrentDocument.InvoiceNumberText + CurrentDocument.OrigInvoiceText).empty();
}

// Closes every copy of the table in the store.
void close_all_copies(const std::string& name) {
  while (!name.empty() && data::VDiskContains(name)) data::VDiskCloseTable(name);
}

void delete_work_files(const std::string& name) {
  if (!name.empty()) data::DeleteTableFiles(data::WorkDirName + "\\" + name);
}

}  // namespace




LineAmounts ComputeLineAmounts(const mainwindow::TSGrid& basket, int32_t row) {
  return data::ComputeLineAmounts(basket.Cell(mainwindow::kBasketQuantity, row), basket.Cell(mainwindow::kBasketPrice, row), basket.Cell(mainwindow::kBasketDiscount, row));
}

bool OpenWorkRegister(data::RegisterKind kind) {
  if (data::ErrorPending()) return false;
  const std::string name = data::OperatorWorkFile(kind, CurrentDocument);
  if (name.empty()) return false;
  if (!data::VDiskContains(name)) data::VDiskCreateTableFromWidthStr(name, data::RegisterWidths(kind));
  return data::VDiskOpenTable(name);
}

void SaveDocumentToRegisters(const mainwindow::TSGrid& basket) {
  const data::DocumentRec& doc = CurrentDocument;
  const int32_t lines = std::min(doc.LineCount, data::kMaxDocumentLines);
  if (lines <= 0) {
    ClearAllWorkRegisters();
  } else if (doc.ServiceKind == 3) {
    DeleteWorkRegisters();
    write_service_sum(basket);
  } else {
    DeleteWorkRegistersExtra();
    const bool storno = !doc.DocType.empty() && doc.DocType[0] == '6';
    if (storno) {
      check_sums(write_item_rows(4, basket, 1, lines));
      if (has_invoice_number()) write_invoices();
    } else {
      const RowSums sums = write_item_rows(3, basket, 1, lines);
      check_sums(sums);
      if (!data::ErrorPending()) {
        std::string rateText;
        DocumentVatRate(rateText);
        write_sales_header(sums);
        write_payments(sums.gross, rateText);
        if (has_invoice_number() || (!doc.DocType.empty() && doc.DocType[0] == '2')) write_invoices();
      }
    }
  }
  if (!data::ErrorPending()) data::SaveVDiskOnExit();
}

void WriteAnnulledToRegisters(const mainwindow::TSGrid& basket, int32_t line) {
  const int32_t lines = std::min(CurrentDocument.LineCount, data::kMaxDocumentLines);
  if (line > 0) {
    const std::string name = data::OperatorWorkFile(5, CurrentDocument);
    if (!OrderOperatorKey.empty() || line > lines || name.empty() || data::ErrorPending()) return;
    const Now now;
    CurrentDocument.CloseDate = data::CutStr(now.date, data::kDocText30);
    CurrentDocument.CloseTime = data::CutStr(now.time, data::kDocText30);
    write_item_rows(5, basket, line, line);
    if (data::ErrorPending() || !data::VDiskContains(name)) return;
    FlushWorkRegister(5, 0);
    close_all_copies(name);
  } else {
    check_sums(write_item_rows(5, basket, 1, lines));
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
  for (const std::string& name : names) close_all_copies(name);
  for (const std::string& name : names) delete_work_files(name);
}

void DeleteWorkRegistersExtra() {
  for (data::RegisterKind kind : {101, 601}) {
    const std::string name = data::OperatorWorkFile(kind, CurrentDocument);
    close_all_copies(name);
    delete_work_files(name);
  }
}

void ClearAllWorkRegisters() {
  DeleteWorkRegisters();
  DeleteWorkRegistersExtra();
  close_all_copies(kInvoiceSampleTable);
}

}  // namespace orvel::documents
