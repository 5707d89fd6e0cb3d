#include "admin/recreate_invoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <set>
#include <vector>

#include "admin/operator_reports.h"
#include "admin/report_schema.h"
#include "admin/report_state.h"
#include "admin/storno_lists.h"
#include "data/browser_state.h"
#include "data/client_record.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/line_amounts.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "documents/document_state.h"
#include "documents/save_dialog.h"
#include "mainwindow/basket.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::admin {

std::function<std::string(const documents::A4Input& input)> ProduceRecreatedDocument = documents::ProduceA4Document;

const std::string kDeviceInvoiceRefusal =
    "Това изглежда е фактура от касовото устройство. Не подлежи на пресъздаване"_cp;
const std::string kRecreationRefusal = "Документът не може да бъде пресъздаден - "_cp;

namespace {

namespace invoices = data::invoice_register;
namespace items = data::items_register;
namespace payments = data::payments_register;

// How far the rows of one document or one sale are followed from the first.
constexpr std::size_t kRunRange = 100;

// A table's records 1 .. last in memory, each its cells trimmed; none when the
// table is missing.
class TableRows {
 public:
  explicit TableRows(const std::string& name) {
    data::BaseFObj t;
    if (!data::TableExists(name) || !t.Open(name)) return;
    std::string record, cell;
    for (int32_t r = 1; r <= t.LastRecord && !data::ErrorPending(); ++r) {
      if (!t.ReadRecordTo(r, record)) break;
      std::vector<std::string> cells;
      for (int32_t c = 1; c <= t.column_count(); ++c) {
        t.ExtractCell(record, c, cell);
        cells.push_back(data::TrimStr(cell));
      }
      rows_.push_back(std::move(cells));
    }
  }

  const std::string& Cell(std::size_t row, int32_t col) const {
    static const std::string none;
    const std::vector<std::string>& cells = rows_[row];
    return col >= 1 && static_cast<std::size_t>(col) <= cells.size() ? cells[static_cast<std::size_t>(col - 1)]
                                                                      : none;
  }

  // The first row whose column equals key (both upper-cased), and the rows
  // after it with the same cell, at most kRunRange rows on; none for an empty
  // key.
  std::vector<std::size_t> Run(int32_t col, const std::string& key) const {
    std::vector<std::size_t> run;
    const std::string wanted = data::UpperCaseStr(data::TrimStr(key));
    if (wanted.empty()) return run;
    std::size_t r = 0;
    while (r < rows_.size() && data::UpperCaseStr(Cell(r, col)) != wanted) ++r;
    for (; r < rows_.size() && run.size() <= kRunRange && data::UpperCaseStr(Cell(r, col)) == wanted; ++r)
      run.push_back(r);
    return run;
  }

 private:
  std::vector<std::vector<std::string>> rows_;
};

bool ReadsAsNumber(const std::string& text, double& x) {
  int code = 0;
  if (data::TrimStr(text).empty()) return false;
  data::StrToFloatTrim(text, x, code);
  return code == 0 && std::isfinite(x);
}

// A discount cell the basket computes: empty, or "p" (percent) or "a"
// (amount) and a number.
bool DiscountReads(const std::string& cell) {
  double x = 0;
  return cell.empty() || ((cell[0] == 'p' || cell[0] == 'a') && ReadsAsNumber(cell.substr(1), x));
}

// The document number's kind letter (its first character, upper-cased) is one
// of the letters.
bool KindIs(const std::string& number, const std::string& letters) {
  const std::string first = data::UpperCaseStr(number.substr(0, 1));
  return !first.empty() && letters.find(first) != std::string::npos;
}

// The A4 values the page reads besides its input (and the storno source and
// the receipt flag of the save dialog, which the input carries), kept while a
// rebuilt document's page is made and put back afterwards, so that an open
// sale's save dialog finds them as they were.
class A4ValuesKept {
 public:
  A4ValuesKept()
      : invoice_(documents::InvoiceDocNumber),
        receipt_(documents::DocReceiptNumber),
        sale_(documents::DocSaleNumberText),
        recreated_(documents::RecreatedDocumentFlag),
        ref_(documents::InvoiceRefText),
        stamp_(documents::StampFlag),
        parameters_(documents::A4Parameters),
        receipt_flag_(documents::ReceiptDocumentFlag),
        key_(documents::StornoSourceKey),
        date_(documents::StornoSourceDate),
        number_(documents::StornoSourceNumber),
        unp_(documents::StornoSourceUNP),
        client_row_(data::FoundClientRow) {}
  ~A4ValuesKept() {
    documents::InvoiceDocNumber = invoice_;
    documents::DocReceiptNumber = receipt_;
    documents::DocSaleNumberText = sale_;
    documents::RecreatedDocumentFlag = recreated_;
    documents::InvoiceRefText = ref_;
    documents::StampFlag = stamp_;
    documents::A4Parameters = parameters_;
    documents::ReceiptDocumentFlag = receipt_flag_;
    documents::StornoSourceKey = key_;
    documents::StornoSourceDate = date_;
    documents::StornoSourceNumber = number_;
    documents::StornoSourceUNP = unp_;
    data::FoundClientRow = client_row_;
  }
  A4ValuesKept(const A4ValuesKept&) = delete;
  A4ValuesKept& operator=(const A4ValuesKept&) = delete;

 private:
  int64_t invoice_;
  int32_t receipt_;
  std::string sale_;
  uint8_t recreated_;
  std::string ref_;
  uint8_t stamp_;
  std::array<std::string, 5> parameters_;
  uint8_t receipt_flag_;
  std::string key_, date_, number_, unp_;
  int32_t client_row_;
};

// The rebuilt document and the A4 values of its page.
struct Rebuilt {
  documents::A4Input input;
  int64_t invoice_number = 0;
  int32_t receipt_number = 0;
  std::string sale_text;  // the sale number printed on the page
  std::string date;       // the document's date
  std::string refusal;    // why it cannot be rebuilt; empty when it can
};

// The lines of the sale of this УНП from the sold items' copy, appended to the
// document; false (with the refusal) when it has none or one does not read.
bool AddSaleLines(const TableRows& lines, const std::string& unp, const std::string& sale, bool storno,
                  Rebuilt& out) {
  const std::vector<std::size_t> run = lines.Run(items::kUnp, unp);
  if (run.empty()) {
    out.refusal = kRecreationRefusal + "няма редове на продажба "_cp + sale;
    return false;
  }
  data::DocumentRec& doc = out.input.Document;
  for (const std::size_t r : run) {
    const std::string& code = lines.Cell(r, items::kCode);
    const std::string& discount = lines.Cell(r, items::kDiscount);
    double quantity = 0, unit_price = 0, rate = 0;
    if (code.empty() || !ReadsAsNumber(lines.Cell(r, items::kQuantity), quantity) ||
        !ReadsAsNumber(lines.Cell(r, items::kUnitPrice), unit_price) ||
        !ReadsAsNumber(lines.Cell(r, items::kVatRate), rate) || !DiscountReads(discount)) {
      out.refusal = kRecreationRefusal + "редът на продажба "_cp + sale + " с код "_cp + code + " не се чете"_cp;
      return false;
    }
    // The line as the basket would hold it again: the price as sold (with
    // VAT when prices include it) and the value computed at the row's rate.
    const std::string quantity_text = data::FloatToStrTrimmed(data::RoundFloat(3, quantity));
    const std::string price_text = mainwindow::PriceText(data::SoldPriceOfUnitPrice(unit_price, rate));
    const data::LineAmounts a = data::ComputeLineAmountsAtRate(quantity_text, price_text, discount, rate);
    if (out.input.Goods.empty()) out.input.VatRate = rate;
    const mainwindow::InvoiceGoodsRow row = mainwindow::MakeInvoiceGoodsRow(
        static_cast<int32_t>(out.input.Goods.size()) + 1, code, lines.Cell(r, items::kName), quantity_text,
        price_text, data::FloatToDecimalsStr(a.Gross, 2), discount, storno);
    out.input.Goods.push_back({row.Number, row.Code, row.Name, row.Department, row.Unit, row.Quantity,
                               row.UnitPrice, row.Value, row.Discount});
    doc.Total += a.Gross;
    doc.DiscountTotal += a.Discount;
  }
  return true;
}

// The payments of the sale of this УНП: one receipt of the invoice for each,
// their parts after those of the sales before.
void AddSalePayments(const TableRows& paid, const std::string& unp, Rebuilt& out, int32_t& paymentRows) {
  data::DocumentRec& doc = out.input.Document;
  data::ClientRec& client = out.input.Client;
  for (const std::size_t r : paid.Run(payments::kUnp, unp)) {
    const std::string& letter = paid.Cell(r, payments::kPaymentKind);
    std::string name;
    data::PaymentKindName(letter.empty() ? '\0' : letter[0], name);
    const std::string part = name + ":" + paid.Cell(r, payments::kDue);
    doc.PaymentParts = data::CutStr(doc.PaymentParts.empty() ? part : doc.PaymentParts + " " + part,
                                    data::kDocText255);
    doc.DocDate = data::CutStr(paid.Cell(r, payments::kOpenDate), data::kDocText30);
    client.PaymentCode = ++paymentRows > 1 ? 'X' : (letter.empty() ? '\0' : letter[0]);
    out.input.ReceiptSales.push_back(paid.Cell(r, payments::kSaleNumber));
  }
}

// The client of the document by its name, as the invoice's row names it; a
// name no longer among the clients keeps the row's name and code.
void TakeClient(const std::string& name, const std::string& code, Rebuilt& out) {
  data::ClientRec& client = out.input.Client;
  const char payment = client.PaymentCode;
  const std::string ref = data::CutStr("N" + name, data::kDocText255 + 1);
  if (!data::FindClient(ref, client)) {
    client.Name = name;
    client.Code = code;
  }
  client.PaymentCode = payment;
  client.ClientRef = ref;
  out.input.Document.ClientCode = data::CutStr(client.Code, data::kDocText30);
  out.input.Document.ClientRef = ref;
}

// The document of the number from the invoices report and the register
// copies; false when the report does not hold the number (nothing to make).
bool RebuildDocument(const std::string& number, Rebuilt& out) {
  const TableRows report(ReportTableFile(invoices::kKind));
  const std::vector<std::size_t> run = report.Run(invoices::kInvoiceNumber, number);
  if (run.empty()) return false;
  const TableRows lines(data::ReportCopyName(items::kKind));
  const TableRows paid(data::ReportCopyName(payments::kKind));

  const bool credit = KindIs(number, "КС"_cp);
  out.input.Receipt = KindIs(number, "РС"_cp);
  int64_t n = 0;
  if (number.size() > 2 && data::ReadWholeNumber(number.substr(2), n)) {
    if (out.input.Receipt)
      out.receipt_number = static_cast<int32_t>(n);
    else
      out.invoice_number = n;
  }
  const std::size_t head = run.front();
  out.date = report.Cell(head, invoices::kInvoiceDate);
  data::DocumentRec& doc = out.input.Document;
  doc.OperatorCode = data::CurrentDocument.OperatorCode;
  doc.OperatorName = data::CurrentDocument.OperatorName;
  doc.InvoiceNumberText = data::CutStr(number, data::kDocText30);
  doc.CloseDate = data::CutStr(out.date, data::kDocText30);
  doc.InvoiceDateText = doc.CloseDate;
  doc.DocDate = doc.CloseDate;

  // The sales of the document; a credit note has those of the document it
  // names, which is its storno source.
  std::vector<std::size_t> sales = run;
  const std::string& source_key = report.Cell(head, invoices::kSourceKey);
  if (credit && !source_key.empty()) {
    const std::vector<std::size_t> source = report.Run(invoices::kInvoiceNumber, source_key);
    if (!source.empty()) {
      sales = source;
      out.input.StornoSourceKey = source_key;
      out.input.StornoSourceDate = report.Cell(source.front(), invoices::kInvoiceDate);
      out.input.StornoSourceNumber = report.Cell(source.front(), invoices::kSaleNumber);
    }
  }

  std::set<std::string> taken;
  int32_t payment_rows = 0;
  for (const std::size_t r : sales) {
    const std::string& sale = report.Cell(r, invoices::kSaleNumber);
    const std::string& unp = report.Cell(r, invoices::kUnp);
    // Each sale once: the rows of a sale paid in parts repeat it.
    if (!taken.insert(unp.empty() ? sale : unp).second) continue;
    out.sale_text = data::CutStr(sale, data::kDocText30);
    int32_t sale_number = 0;
    int bad = 0;
    data::StrToIntTrim(sale, sale_number, bad);
    if (bad != 0) data::StrToIntTrim(sale.substr(std::min<std::size_t>(1, sale.size())), sale_number, bad);
    doc.DocNumber = bad == 0 ? sale_number : 0;
    doc.UNP = data::CutStr(unp, data::kDocText80);
    if (!AddSaleLines(lines, unp, sale, credit, out)) return true;
    AddSalePayments(paid, unp, out, payment_rows);
  }
  TakeClient(report.Cell(head, invoices::kClientName), report.Cell(head, invoices::kClientCode), out);
  doc.LineCount = static_cast<int32_t>(out.input.Goods.size());
  doc.Total = data::RoundFloat(2, doc.Total);
  doc.DiscountTotal = data::RoundFloat(4, doc.DiscountTotal);
  doc.DocType = credit ? "6" : taken.size() > 1 ? "7" : "0";
  out.input.StornoSourceUNP = doc.UNP;
  std::string kind;
  data::PaymentKindName(out.input.Client.PaymentCode, kind);
  doc.PaymentKindName = data::CutStr(kind, data::kDocText255);
  out.input.Client.PaymentKindName = doc.PaymentKindName;
  out.input.Client.PaidAmount = doc.Total;
  out.input.VatIncluded = data::VatIncluded;
  return true;
}

// The page of the rebuilt document, with the A4 values it reads set for it.
void MakePage(const Rebuilt& rebuilt) {
  const A4ValuesKept kept;
  documents::InvoiceDocNumber = rebuilt.invoice_number;
  documents::DocReceiptNumber = rebuilt.receipt_number;
  documents::DocSaleNumberText = rebuilt.sale_text;
  documents::InvoiceRefText = data::CutStr(rebuilt.date, data::kDocText255);
  documents::RecreatedDocumentFlag = 1;
  // A copy made again is not the original, and carries no order's parameters.
  documents::StampFlag = 0;
  for (std::string& p : documents::A4Parameters) p.clear();
  const documents::A4Input& input = rebuilt.input;
  documents::ReceiptDocumentFlag = input.Receipt ? 1 : 0;
  documents::StornoSourceKey = input.StornoSourceKey;
  documents::StornoSourceDate = input.StornoSourceDate;
  documents::StornoSourceNumber = input.StornoSourceNumber;
  documents::StornoSourceUNP = input.StornoSourceUNP;
  const std::string refusal = ProduceRecreatedDocument ? ProduceRecreatedDocument(input) : std::string();
  if (!refusal.empty()) platform::ui::ShowMessage(refusal);
}

}  // namespace

void RecreateInvoiceFromRegister(const std::string& word) {
  const std::string number = data::TrimStr(word);
  int64_t device_number = 0;
  if (data::ReadWholeNumber(number, device_number) && device_number > 0) {
    platform::ui::ShowMessage(kDeviceInvoiceRefusal);
    return;
  }
  if (number.empty()) return;

  Rebuilt rebuilt;
  bool found = false;
  {
    // The receipt list's registers, built as the storno builds them; the
    // report state is put back afterwards, and the list, never shown, goes.
    const ViewerBuild viewer;
    const std::string report_table = ReportTableName, last_table = LastReportTableName;
    ReportPeriodRec period;
    std::string filter, list;
    PrepareStornoSource(period, filter, list);
    if (!data::ErrorPending()) found = RebuildDocument(number, rebuilt);
    data::DeleteTableFiles(list);
    ReportPeriod = period;
    data::ReportOperatorFilter = filter;
    ReportTableName = report_table;
    LastReportTableName = last_table;
  }
  if (!found) return;
  if (!rebuilt.refusal.empty()) {
    platform::ui::ShowMessage(rebuilt.refusal);
    return;
  }
  MakePage(rebuilt);
}

}  // namespace orvel::admin
