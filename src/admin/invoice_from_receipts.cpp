/*
 * Turns receipts already sold into one invoice. The command shows the receipt list, reads the
 * chosen receipts line by line from a result file and hands each to LoadEarlierReceipt, which adds
 * its lines to the buffer, its payments to ReceiptPaymentList and its rows to the in-memory
 * invoice sample. The calls build on each other through OrderHeader.LineCount, CurrentDocument,
 * CurrentClient and LoadedClient, so the command clears the counts and lists first and the order
 * of the receipts matters. Once all are loaded, the buffered lines go into the basket and the
 * document is recalculated.
 */
#include "admin/invoice_from_receipts.h"

#include <cmath>

#include "admin/receipt_select_dialog.h"
#include "admin/report_state.h"
#include "admin/sale_rows.h"
#include "admin/storno_lists.h"
#include "data/browser_state.h"
#include "data/client_record.h"
#include "data/data_dirs.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "documents/work_registers.h"
#include "mainwindow/basket.h"
#include "mainwindow/grid.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::admin {

// LoadEarlierReceipt only appends here; the command clears the list before the first receipt, so
// its size counts the payments of the whole invoice.
std::vector<ReceiptPaymentRec> ReceiptPaymentList;

namespace {

using data::CurrentClient;
using data::CurrentDocument;
using documents::ImportLineBuffer;
using documents::ImportLineRec;
using documents::OrderHeader;
namespace lines_reg = data::items_register;
namespace payments_reg = data::payments_register;
namespace sales_reg = data::sales_register;
namespace invoices = data::invoice_register;

// The line buffer's records.
constexpr int32_t kLineBufferRecords = 200;
// How far a run of one receipt's rows is followed in a register.
constexpr int32_t kReceiptRunRange = 180;

// The client of the receipts being loaded: the last one found for this
// document.
data::ClientRec LoadedClient;

const std::string& InvoiceSample() {
  static const std::string name = data::RegisterSampleFile(invoices::kKind);
  return name;
}

// The trimming takes off the blanks that pad a cell to its column's width, so an empty column
// comes back as an empty string.
std::string Cell(const data::BaseFObj& table, const std::string& record, int32_t col) {
  std::string text;
  table.ExtractCell(record, col, text);
  return data::TrimStr(text);
}

// The records of the run of a receipt's rows in a register file of its month
// (column 1, the УНП, is unp), at most kReceiptRunRange of them; the file is
// left open in table.
std::vector<std::string> ReceiptRun(const std::string& file, const std::string& unp, ReceiptRowSearch search,
                                    data::BaseFObj& table) {
  // No УНП, no file for the month, a pending error or a failed opening all give an empty run,
  // which the caller treats as a receipt without rows.
  if (unp.empty() || !data::TableExists(file) || data::ErrorPending()) return {};
  if (!table.Open(file)) return {};
  return search == ReceiptRowSearch::kScan ? ScannedSaleRun(table, unp, kReceiptRunRange)
                                           : IndexedSaleRun(table, unp, kReceiptRunRange);
}

// The discount amount of a register line of value: "p" a percent of the
// gross, "a" an amount; ok false for a percent of 100 or more, whose gross
// the value cannot give.
double DiscountAmount(const std::string& rule, double value, bool& ok) {
  // The register keeps the value after the discount, so a percent is worked back from it: value =
  // gross * (1 - r), hence discount = value * r / (1 - r). With "p10" and 90.00 that is 90 * 0.1 /
  // 0.9 = 10, a gross of 100. An empty rule or another letter counts as no discount.
  ok = true;
  if (rule.empty()) return 0;
  const char kind = rule[0];
  const double n = data::NumberOrZero(rule.substr(1));
  if (kind == 'p' || kind == 'P') {
    const double r = n / 100;
    // At r = 1 the division below would be by zero, so the caller is told to take the price from
    // elsewhere.
    if (r >= 1) {
      ok = false;
      return 0;
    }
    return value * r / (1 - r);
  }
  if (kind == 'a' || kind == 'A') return n;
  return 0;
}

// The sample's row of record row (1 on) from the buffer of the in-memory
// table in hand.
void WriteSampleRow(data::VTableObj& sample, int32_t row) { sample.WriteRecord(row); }

// Where the next receipt's row goes: the blank record 1 of a new sample, else
// after its last row.
int32_t NextSampleRow(data::VTableObj& sample) {
  // A sample of one record is either new or holds one receipt row; the sale number cell tells
  // which, as it is filled for each receipt written.
  if (sample.LastRecord <= 1) {
    std::string sale;
    sample.GetCell(1, invoices::kSaleNumber, sale);
    if (data::TrimStr(sale).empty()) return 1;
  }
  return sample.LastRecord + 1;
}

std::string PaymentName(char code) {
  std::string name;
  data::PaymentKindName(code, name);
  return name;
}

}  // namespace

void BuildCombinedPaymentText(std::string& text) {
  text.clear();
  // Two cash payments of 1.20 and 3.60 give "БРОЙ:1.20 БРОЙ:3.60".
  for (const ReceiptPaymentRec& p : ReceiptPaymentList) {
    if (!text.empty()) text += ' ';
    text += PaymentName(p.Code) + ":" + data::FloatToDecimalsStr(p.Amount, 2);
  }
}

void LoadEarlierReceipt(const std::string& period, const std::string& sale, const std::string& unp,
                        ImportLineBuffer& buffer, int32_t& paymentRows, ReceiptRowSearch search) {
  // Without a month or a УНП nothing can be looked up, and the document is left as it was.
  if (period.empty() || unp.empty()) return;
  data::DocumentRec& doc = CurrentDocument;

  // The lines.
  data::BaseFObj layout;
  const std::vector<std::string> lines =
      ReceiptRun(data::RegisterFileName(period, lines_reg::kKind), unp, search, layout);
  bool sample_row = false;
  if (!lines.empty()) {
    // Checked before the first line is stored, so a refused receipt leaves lines, sample, payments
    // and client untouched and a shorter one can still follow. After 100 lines another 100 are
    // refused (200 > 180), while 80 then just fit.
    if (OrderHeader.LineCount + static_cast<int32_t>(lines.size()) > kMaxReceiptInvoiceLines ||
        OrderHeader.LineCount + static_cast<int32_t>(lines.size()) > static_cast<int32_t>(buffer.size())) {
      platform::ui::ShowMessage("Твърде много редове за една фактура - бон "_cp + sale + " не е зареден"_cp);
      return;
    }
    double total = 0;
    for (const std::string& record : lines) {
      // LineCount before the increment is the zero-based slot, so line n of the document lies in
      // buffer[n - 1].
      ImportLineRec& line = buffer[static_cast<std::size_t>(OrderHeader.LineCount++)];
      line = ImportLineRec{};
      line.Code = Cell(layout, record, lines_reg::kCode);
      line.Name = Cell(layout, record, lines_reg::kName);
      line.Discount = Cell(layout, record, lines_reg::kDiscount);
      line.Value = data::NumberOrZero(Cell(layout, record, lines_reg::kValue));
      line.Quantity = data::NumberOrZero(Cell(layout, record, lines_reg::kQuantity));
      // Keeps the division for the price below from dividing by zero: a quantity of 0 with value
      // 5.00 gives a price of 5.
      if (line.Quantity == 0) line.Quantity = 1;
      bool ok = true;
      const double discount = DiscountAmount(line.Discount, line.Value, ok);
      // A line given away whole keeps the unit price it was sold at.
      line.Price = ok ? (line.Value + discount) / line.Quantity
                      : data::NumberOrZero(Cell(layout, record, lines_reg::kUnitPrice));
      line.Flags = documents::kImportStoreBarcode | documents::kImportStorePrice;
      total += line.Value;
    }
    if (!data::VDiskContains(InvoiceSample()))
      data::VDiskCreateTableFromWidthStr(InvoiceSample(), data::RegisterWidths(invoices::kKind));
    // The row goes in with the sum of the line values as its amount. Payment rows overwrite that
    // amount further down; a receipt without payments keeps it.
    if (data::VDiskOpenTable(InvoiceSample())) {
      data::VTableObj& sample = *data::CurrentVTable;
      const int32_t row = NextSampleRow(sample);
      // The cells are put into the record buffer, which is blanked first so that nothing of an
      // earlier row stays in the columns not set here.
      sample.FillBuffer(' ');
      sample.PutCell(invoices::kInvoiceNumber, doc.InvoiceNumberText);
      sample.PutCell(invoices::kInvoiceDate, doc.InvoiceDateText);
      sample.PutCell(invoices::kSaleNumber, sale);
      sample.PutCell(invoices::kUnp, unp);
      sample.PutCell(invoices::kAmount, data::FloatToDecimalsStr(total, 2));
      WriteSampleRow(sample, row);
      data::VDiskPopCurrent();
      sample_row = true;
    }
  }
  layout.Close();

  // The client, from the first receipt.
  const std::string sales_file = data::RegisterFileName(period, sales_reg::kKind);
  // The count grows only with payment rows, so if the first receipt has none, the next one still
  // sets the client.
  if (paymentRows == 0 && data::TableExists(sales_file)) {
    LoadedClient = data::ClientRec{};
    int32_t row = 0;
    std::string code;
    data::LookupCellDisk(unp, sales_file, sales_reg::kUnp, sales_reg::kClientCode, row, code);
    code = data::TrimStr(code);
    if (!code.empty() && data::TableExists(data::clients::kFile)) data::FindClient("1" + code, LoadedClient);
    data::PresetClient(LoadedClient);
    // The limit is one longer to make room for the "N" before the name.
    doc.ClientRef = data::CutStr("N" + LoadedClient.Name, data::kDocText255 + 1);
    // Replaces the whole client record, payment code included; the code is set again from the
    // payment rows below, so this has to come first.
    CurrentClient = LoadedClient;
    doc.ClientCode = data::CutStr(LoadedClient.Code, data::kDocText30);
  }

  // The payments.
  if (sample_row) {
    const std::string file = data::RegisterFileName(period, payments_reg::kKind);
    data::BaseFObj layout;
    const std::vector<std::string> payments = ReceiptRun(file, unp, search, layout);
    int32_t n = 0;
    if (!payments.empty() && data::VDiskOpenTable(InvoiceSample())) {
      data::VTableObj& sample = *data::CurrentVTable;
      // The row just written for this receipt is the last one. Reading it back fills the buffer
      // with the invoice number, date, sale number and УНП, which each payment row then carries
      // along.
      const int32_t receipt_row = sample.LastRecord;
      sample.ReadRecord(receipt_row);
      for (const std::string& record : payments) {
        // The first payment row with a date gives the document its date; later receipts do not
        // change it.
        if (doc.DocDate.empty()) doc.DocDate = data::CutStr(Cell(layout, record, payments_reg::kPaidDate), data::kDocText30);
        const std::string letter = Cell(layout, record, payments_reg::kPaymentKind);
        // The register holds the payment split into net and VAT: 94.43 + 18.57 gives 113.00.
        const double amount = data::NumberOrZero(Cell(layout, record, payments_reg::kPaidNet)) +
                              data::NumberOrZero(Cell(layout, record, payments_reg::kVat));
        const std::string amount_text = data::FloatToDecimalsStr(amount, 2);
        const char code = letter.empty() ? 0 : letter[0];
        // True only for the very first payment of the invoice, since paymentRows is raised after
        // the loop.
        if (paymentRows == 0 && n == 0) CurrentClient.PaymentCode = code;
        sample.PutCell(invoices::kAmount, amount_text);
        sample.PutCell(invoices::kPaymentKind, letter);
        sample.PutCell(invoices::kClientCode, LoadedClient.Code);
        sample.PutCell(invoices::kClientName, LoadedClient.Name);
        // The first payment takes over the receipt's own row and the others are appended, so a
        // receipt paid 3.00 in cash and 2.00 by card ends as two rows.
        if (n == 0) {
          WriteSampleRow(sample, receipt_row);
        } else {
          // Compares with the previous payment of the same receipt, so it must run before the push
          // below. Payments of different receipts are not compared here; the command handles them
          // through the list's size.
          if (!ReceiptPaymentList.empty() && ReceiptPaymentList.back().Code != code) CurrentClient.PaymentCode = 'X';
          WriteSampleRow(sample, sample.LastRecord + 1);
        }
        ReceiptPaymentList.push_back({code, amount, amount_text});
        ++n;
      }
      data::VDiskPopCurrent();
    }
    paymentRows += n;
  }

  doc.DocType = "7";
  CurrentClient.PaymentKindName = PaymentName(CurrentClient.PaymentCode);
  doc.PaymentKindName = CurrentClient.PaymentKindName;
  // Without a sale screen the loading still works and only the labels are skipped.
  if (mainwindow::Form1) {
    mainwindow::Form1->UpdateDocumentLabels();
    mainwindow::Form1->ShowStateHelp();
  }
}

void OpenInvoiceFromReceipt() {
  mainwindow::TForm1* form = mainwindow::Form1;
  if (!form || form->DBox->Visible || form->StockBox->Visible) return;
  CreateSelectSellDlg();

  ReportPeriodRec period;
  std::string filter, table;
  PrepareStornoSource(period, filter, table);
  bool pushed = false;
  if (data::TableExists(table) && !data::ErrorPending()) {
    ReportTableName = table;
    pushed = data::PushTable(table);
    if (pushed) {
      SelectSellDlg->FillReceiptList();
      mainwindow::InputState = 6;
    }
  }
  data::ReportOperatorFilter = filter;
  ReportPeriod = period;
  form->UpdateSaleButtons();
  if (pushed) ShowSelectSellDlg();
  // The table is popped before its files are deleted below.
  if (pushed) data::PopTable();
  FreeSelectSellDlg();
  // The list carries the marks of the chosen receipts: the next list is built
  // anew.
  data::DeleteTableFiles(table);
  data::DeleteTableFiles(data::ReportsDirName + "\\ALLINVOICES.TLK");

  data::DocumentRec& doc = CurrentDocument;
  OrderHeader = documents::OrderHeaderRec{};
  ImportLineBuffer buffer(kLineBufferRecords);
  std::string saved_parts;
  // Emptied so that the loader can take the date from the payments.
  doc.DocDate.clear();
  doc.CloseDate = data::CutStr(data::NthWord(data::TodayStr(), 1), data::kDocText30);

  // Sample tables left from before are closed first, or the new rows would be added to those of
  // another invoice.
  if (SelectResultFlag == 1 && platform::file_exists(kSelectResultFile)) {
    while (data::VDiskContains(InvoiceSample())) data::VDiskCloseTable(InvoiceSample());
    std::string text;
    platform::read_whole_file(kSelectResultFile, text);
    int32_t payment_rows = 0;
    doc.PaymentParts.clear();
    ReceiptPaymentList.clear();
    std::size_t at = 0;
    while (at < text.size() && !data::ErrorPending()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string sale, rest;
      data::SplitAtSpace(data::TrimStr(line), sale, rest);
      sale = data::TrimStr(sale);
      rest = data::TrimStr(rest);
      // What follows the sale number begins with the date as dd.mm.yyyy: for "19.03.2024"
      // characters 4-5 give "03" and 9-10 give "24", so the period is "2403".
      const std::string mm = data::TrimStr(data::CopyStr(rest, 4, 2));
      const std::string yy = data::TrimStr(data::CopyStr(rest, 9, 2));
      // The receipt's УНП ends the line.
      const std::size_t blank = rest.find_last_of(' ');
      // With no blank in the rest there is no УНП, and the loader returns at once.
      const std::string unp = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
      if (!mm.empty() || !yy.empty()) LoadEarlierReceipt(yy + mm, sale, unp, buffer, payment_rows);
    }
    CurrentClient.PaymentKindName = PaymentName(CurrentClient.PaymentCode);
    doc.PaymentKindName = CurrentClient.PaymentKindName;
    saved_parts = doc.PaymentParts;
    // Two payments are enough for the combined code 'X', even when both are of the same kind.
    if (ReceiptPaymentList.size() > 1) {
      BuildCombinedPaymentText(doc.PaymentParts);
      doc.PaymentParts = data::CutStr(doc.PaymentParts, data::kDocText255);
      saved_parts = doc.PaymentParts;
      if (!doc.PaymentParts.empty()) {
        CurrentClient.PaymentCode = 'X';
        CurrentClient.PaymentKindName = PaymentName('X');
        doc.PaymentKindName = CurrentClient.PaymentKindName;
      }
    }
    // None of the payments gave a date, so today's stands in.
    if (doc.DocDate.empty()) doc.DocDate = data::CutStr(data::NthWord(data::TodayStr(), 1), data::kDocText30);
  }

  // The payment code and parts are kept aside during the two document calls below and put back
  // afterwards, so what the receipts gave is what stands at the end. With no receipts chosen
  // saved_parts is empty.
  const char saved_code = CurrentClient.PaymentCode;
  documents::AddImportedLines(buffer, false);
  // The client pays what the lines come to: the recalculation keeps the
  // client and its payment.
  if (mainwindow::TSGrid* grid = mainwindow::BasketGrid()) {
    double due = 0;
    for (int32_t r = 1; r <= doc.LineCount; ++r) due += documents::ComputeLineAmounts(*grid, r).Gross;
    CurrentClient.PaidAmount = due;
  }
  documents::FinishLoadedDocument(false);
  doc.PaymentParts = saved_parts;
  CurrentClient.PaymentCode = saved_code;
  form->CodeEdit->SetFocus();
  // The sale screen's input state again (the list's state ends with the dialog).
  form->CodeEditEnter();
  form->FormResize();
}

}  // namespace orvel::admin
