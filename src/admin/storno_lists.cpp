#include "admin/storno_lists.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "admin/register_extract.h"
#include "admin/report_schema.h"
#include "admin/report_tables.h"
#include "data/browser_state.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "platform/text.h"

namespace orvel::admin {

namespace {

// The storno register's extract while the receipt list is marked.
const std::string kStornoTempTable = "STORNO_TEMP.TLK";

std::string ReceiptWorkTable() { return data::ReportsDirName + "\\ALLBONES.TLK"; }
std::string AllInvoicesTable() { return data::ReportsDirName + "\\ALLINVOICES.TLK"; }

// How far a run of one document's invoice rows is followed.
constexpr int32_t kDocumentRunRange = 200;

bool ReadsAsInteger(const std::string& text) {
  int64_t n = 0;
  return data::ReadWholeNumber(text, n);
}

// A row of a list that names a document: not a blank row and not a rule of
// "=" (the rule under the headings and above the total would otherwise meet
// the registers' own "=" rows, whose cells have the same widths).
bool NamesDocument(const std::string& key) {
  const std::string trimmed = data::TrimStr(key);
  return !trimmed.empty() && trimmed.find_first_not_of('=') != std::string::npos;
}

// The same day n months before a dd.mm.yyyy date; a day the earlier month
// does not have becomes its last day (31.03.2024 less one month: 29.02.2024).
std::string SameDayMonthsEarlier(const std::string& date, int32_t months) {
  int32_t day = 0, month = 0, year = 0;
  data::ParseDateDMY(date, day, month, year);
  if (month < 1 || month > 12) return date;
  int32_t first = 0;
  data::ParseDateDMY(data::DateMinusMonths(date, months), first, month, year);
  day = std::min(day, static_cast<int32_t>(data::MonthLength(year, month)));
  return data::IntToStrZeroPad(day, 2) + "." + data::IntToStrZeroPad(month, 2) + "." + data::IntToStrZeroPad(year, 4);
}

// Empties the report filters that a report made before (the browser's device
// and payment kind) may have left, for as long as a list is built: the lists
// hold every document of the period, whatever was shown before.
class AllDocumentsFilters {
 public:
  AllDocumentsFilters() : serial_(ReportSerialFilter), payment_(ReportPaymentFilter) {
    ReportSerialFilter.clear();
    ReportPaymentFilter.clear();
  }
  ~AllDocumentsFilters() {
    ReportSerialFilter = serial_;
    ReportPaymentFilter = payment_;
  }
  AllDocumentsFilters(const AllDocumentsFilters&) = delete;
  AllDocumentsFilters& operator=(const AllDocumentsFilters&) = delete;

 private:
  std::string serial_;
  std::string payment_;
};

// The first steps of both lists: the period and the operator filter saved,
// the operator filter emptied, the period set to today.
void SaveAndStartPeriod(ReportPeriodRec& savedPeriod, std::string& savedOperatorFilter) {
  savedPeriod = ReportPeriod;
  savedOperatorFilter = data::ReportOperatorFilter;
  data::ReportOperatorFilter.clear();
  SetPeriodToday(1);
}

// One column of a table's records 0 .. last as read (without trailing blanks),
// with the rows of each value trimmed and upper-cased in order, so that a
// search from a row on finds what BaseFObj::FindNext finds.
class ColumnRows {
 public:
  explicit ColumnRows(int32_t column) : column_(column) {}
  void Add(const data::BaseFObj& table, const std::string& record) {
    std::string cell;
    table.ExtractCell(record, column_, cell);
    rows_[data::UpperCaseStr(data::TrimStr(cell))].push_back(static_cast<int32_t>(cells_.size()));
    cells_.push_back(std::move(cell));
  }
  // The first row from `from` on (inclusive) whose cell equals value; -1 when none.
  int32_t FindFrom(const std::string& value, int32_t from) const {
    const auto it = rows_.find(data::UpperCaseStr(data::TrimStr(value)));
    if (it == rows_.end()) return -1;
    const auto at = std::lower_bound(it->second.begin(), it->second.end(), from);
    return at == it->second.end() ? -1 : *at;
  }
  const std::string& Cell(int32_t row) const { return cells_[static_cast<std::size_t>(row)]; }

 private:
  int32_t column_;
  std::vector<std::string> cells_;
  std::unordered_map<std::string, std::vector<int32_t>> rows_;
};

// Every record of the table (when it is there) into the columns.
void LoadColumns(const std::string& name, std::initializer_list<ColumnRows*> columns) {
  data::BaseFObj table;
  if (!data::TableExists(name) || !table.Open(name)) return;
  std::string record;
  for (int32_t r = 0; r <= table.LastRecord && !data::ErrorPending(); ++r) {
    if (!table.ReadRecordTo(r, record)) break;
    for (ColumnRows* column : columns) column->Add(table, record);
  }
}

// The kept sales copy, by sale number: what tells apart the receipts of one
// sale number made on different devices.
class SalesCopyIndex {
 public:
  SalesCopyIndex() = default;
  explicit SalesCopyIndex(const std::string& name) {
    namespace sales = data::sales_register;
    data::BaseFObj table;
    if (!data::TableExists(name) || !table.Open(name)) return;
    std::string record, cell;
    for (int32_t r = 3; r <= table.LastRecord && !data::ErrorPending(); ++r) {
      if (!table.ReadRecordTo(r, record)) break;
      Sale sale;
      auto take = [&](int32_t col) {
        table.ExtractCell(record, col, cell);
        return data::TrimStr(cell);
      };
      sale.unp = take(sales::kUnp);
      if (sale.unp.empty()) continue;
      sale.date = take(sales::kOpenDate);
      sale.time = take(sales::kOpenTime);
      // The receipts list's column 5 ends with the operator (inside the УНП)
      // and the workplace.
      sale.operator_workplace = data::TrimRightStr(data::CopyStr(sale.unp, 10, 4) + " " + take(sales::kWorkplace));
      sales_[data::UpperCaseStr(take(sales::kSaleNumber))].push_back(std::move(sale));
    }
  }

  // The УНП of the receipt-list record; empty when none or several match.
  std::string UnpOf(const data::BaseFObj& list, const std::string& record) const {
    std::string cell;
    auto take = [&](int32_t col) {
      list.ExtractCell(record, col, cell);
      return data::TrimStr(cell);
    };
    const auto it = sales_.find(data::UpperCaseStr(take(receipts_report::kSaleNumber)));
    if (it == sales_.end()) return {};
    const std::string date = take(receipts_report::kDate);
    const std::string time = take(receipts_report::kTime);
    const std::string payment = take(receipts_report::kPayment);
    const bool has_time = time.find(':') != std::string::npos;
    std::string unp;
    for (const Sale& sale : it->second) {
      if (sale.date != date || (has_time && sale.time != time)) continue;
      if (payment.size() < sale.operator_workplace.size() ||
          payment.compare(payment.size() - sale.operator_workplace.size(), std::string::npos,
                          sale.operator_workplace) != 0)
        continue;
      if (!unp.empty() && unp != sale.unp) return {};
      unp = sale.unp;
    }
    return unp;
  }

 private:
  struct Sale {
    std::string unp, date, time, operator_workplace;
  };
  std::unordered_map<std::string, std::vector<Sale>> sales_;
};

std::string SalesCopyTable() { return data::ReportCopyName(data::sales_register::kKind); }

// The invoices copy (F) and the storno items (S) as the marking searches
// them. A receipt is looked up by its УНП (sale numbers repeat across
// devices); by its sale number only when its УНП is not known.
struct MarkingSources {
  ColumnRows numbers{data::invoice_register::kInvoiceNumber}, sales{data::invoice_register::kSaleNumber},
      unps{data::invoice_register::kUnp}, credited{data::invoice_register::kSourceKey};
  ColumnRows storno_sales{data::storno_register::kSaleNumber}, storno_unps{data::storno_register::kUnp};

  MarkingSources(const std::string& invoices, const std::string& storno) {
    LoadColumns(invoices, {&numbers, &sales, &unps, &credited});
    LoadColumns(storno, {&storno_sales, &storno_unps});
  }

  // The storno row that reverses the receipt, -1 for none: a storno's items
  // carry its own number (the device's number of the storno receipt) and the
  // УНП of the receipt it reverses.
  int32_t StornoRowOf(const std::string& key, const std::string& unp) const {
    return unp.empty() ? storno_sales.FindFrom(key, 0) : storno_unps.FindFrom(unp, 3);
  }

  // The status mark of the receipt of this sale number and УНП; empty for none.
  std::string MarkOf(const std::string& key, const std::string& unp) const {
    const ColumnRows& on_sale = unp.empty() ? sales : unps;
    const std::string& sale = unp.empty() ? key : unp;
    std::string mark;
    // A device invoice on the sale that credits another.
    if (ReadsAsInteger(key)) {
      const int32_t row = on_sale.FindFrom(sale, 0);
      if (row >= 0 && ReadsAsInteger(credited.Cell(row))) mark = credited.Cell(row);
    }
    // Else the invoice made on the sale that no row from it on names as the
    // invoice it credits; the search for another goes on after the row that
    // credited it.
    if (mark.empty()) {
      for (int32_t p = 0;;) {
        const int32_t row = on_sale.FindFrom(sale, p);
        if (row < 0) break;
        mark = sales.Cell(row);
        const int32_t credit = credited.FindFrom(numbers.Cell(row), row);
        if (credit < 0) break;
        mark.clear();
        p = credit + 1;
      }
    }
    // A reversed receipt, over either.
    const int32_t storno = StornoRowOf(key, unp);
    if (storno >= 0) mark = "-" + data::TrimStr(storno_sales.Cell(storno));
    return mark;
  }
};

// The sales copy the receipt list was last marked with: the list's rows are
// told apart by it as long as the list is shown.
SalesCopyIndex& ListedSales() {
  static SalesCopyIndex index;
  return index;
}

// The answer of GetDocumentStatus for the key against the invoices table f,
// which is the current table.
// In mode 1 the receipt is looked up by its УНП when it is known.
int32_t DocumentStatus(int32_t mode, data::BaseFObj& f, const std::string& key, const std::string& unp,
                       std::string& mark) {
  namespace invoices = data::invoice_register;
  const int32_t sale_column = mode == 1 && !unp.empty() ? invoices::kUnp : invoices::kSaleNumber;
  const std::string& sale = mode == 1 && !unp.empty() ? unp : key;
  int32_t status = 2;
  int32_t row = -1;
  if (mode == 1) {
    row = 0;
    data::LookupCell(sale, sale_column, invoices::kInvoiceNumber, row, mark);
    if (row > 0 && ReadsAsInteger(mark)) {
      std::string credits;
      f.ExtractCell(f.Buffer, invoices::kSourceKey, credits);
      // A receipt-invoice made on the sale does not count.
      if (data::TrimStr(credits).empty()) {
        mark.clear();
        return 0;
      }
    }
  } else {
    if (ReadsAsInteger(key)) return 2;
    int32_t found = 0;
    data::LookupCell(key, invoices::kSourceKey, invoices::kInvoiceNumber, found, mark);
    if (found > 0) {
      const double sum = f.GetFloatCell(invoices::kAmount);
      if (sum < 0) return 2;
      if (sum > 0) row = 0;
    } else {
      mark.clear();
    }
  }
  if (row >= 0 && f.LastRecord >= 3) {
    // Past the run of rows of the document found, another document on the
    // sale takes the cover away.
    const int32_t start = std::clamp(row, 3, f.LastRecord);
    std::string cell;
    const int32_t last = KeyRunEdge(f.LastRecord, start, kDocumentRunRange, +1, [&](int32_t r) {
      f.GetCell(r, invoices::kInvoiceNumber, cell);
      return std::string_view(cell);
    });
    if (last > start) row = last;
    std::string number;
    data::LookupCell(sale, sale_column, invoices::kInvoiceNumber, row, number);
    if (row > 0 && !data::TrimStr(number).empty()) {
      status = 0;
      mark.clear();
    }
  }
  if (!mark.empty()) status = 1;
  return status == 1 ? 2 : 0;
}

}  // namespace

std::string InvoiceListTable() { return data::ReportCopyName(data::invoice_register::kKind); }

void PrepareStornoSource(ReportPeriodRec& savedPeriod, std::string& savedOperatorFilter, std::string& tableName) {
  SaveAndStartPeriod(savedPeriod, savedOperatorFilter);
  const AllDocumentsFilters allDocuments;
  const std::string today = ReportPeriod.ToDate;
  SetReportPeriod(data::ReceiptDaysBack >= 1 ? data::DateMinusDays(today) : SameDayMonthsEarlier(today, 1), today);

  BuildRegisterExtract(data::storno_register::kKind, 1);
  const std::string stornoCopy = data::ReportCopyName(data::storno_register::kKind);
  if (data::TableExists(stornoCopy)) data::CopyTableFiles(stornoCopy, kStornoTempTable);

  ReportPeriod.PaymentFilter = "ВСИЧКИ"_cp;
  KeepReceiptInvoiceNumbers = 1;
  BuildCrossRegisterReport(1, 1);
  KeepReceiptInvoiceNumbers = 0;

  tableName = kReceiptListTable;
  MarkReceiptStatus(tableName);
  data::DeleteTableFiles(kStornoTempTable);
}

void PrepareCreditNoteSource(ReportPeriodRec& savedPeriod, std::string& savedOperatorFilter, std::string& tableName,
                             const std::string& date) {
  SaveAndStartPeriod(savedPeriod, savedOperatorFilter);
  const AllDocumentsFilters allDocuments;
  if (date.empty())
    SetReportPeriod(SameDayMonthsEarlier(ReportPeriod.ToDate, 12), ReportPeriod.ToDate);
  else
    SetReportPeriod(date, date);
  BuildRegisterExtract(data::invoice_register::kKind, 1);
  tableName = InvoiceListTable();
}

void MarkReceiptStatus(const std::string& tableName) {
  const std::string invoices = InvoiceListTable();  // makes REPORTS when missing
  const std::string work = ReceiptWorkTable();
  ListedSales() = SalesCopyIndex(SalesCopyTable());
  if (!data::TableExists(tableName) || !data::CopyTableFiles(tableName, work)) return;
  {
    const AllDocumentsFilters allDocuments;
    BuildRegisterExtract(data::invoice_register::kKind, 1);
  }
  if (data::TableExists(invoices)) data::CopyTableFiles(invoices, AllInvoicesTable());

  const MarkingSources sources(AllInvoicesTable(), kStornoTempTable);
  // The status the list's rows show is taken here too, before the list is
  // shown: a receipt covered by a document carries that document's number,
  // which the choice refuses.
  const bool statuses = data::TableExists(AllInvoicesTable()) && data::PushTable(AllInvoicesTable());
  {
    data::BaseFObj receipts;
    std::string key;
    const int32_t last = receipts.Open(work) ? receipts.LastRecord : 0;
    for (int32_t r = 3; r <= last && !data::ErrorPending(); ++r) {
      if (!receipts.ReadRecord(r)) break;
      receipts.ExtractCell(receipts.Buffer, receipts_report::kSaleNumber, key);
      if (!NamesDocument(key)) continue;
      const std::string unp = ListedSales().UnpOf(receipts, receipts.Buffer);
      std::string mark = sources.MarkOf(key, unp);
      int64_t reversed = 0;
      if (statuses && !(data::ReadWholeNumber(mark, reversed) && reversed < 0)) {
        std::string covering;
        if (DocumentStatus(1, *data::CurrentTable(), data::TrimStr(key), unp, covering) == 2) mark = covering;
      }
      if (mark.empty()) continue;
      receipts.PutCell(receipts_report::kStatusMark, mark);
      if (!receipts.WriteRecord(r)) break;
    }
  }
  if (statuses) data::PopTable();
  if (!data::ErrorPending()) data::CopyTableFiles(work, tableName);
  data::DeleteTableFiles(work);
}

std::string ReceiptListUnp(data::BaseFObj& list, int32_t row) {
  std::string record;
  if (row < 3 || !list.ReadRecordTo(row, record)) return {};
  return SalesCopyIndex(SalesCopyTable()).UnpOf(list, record);
}

int32_t GetDocumentStatus(int32_t mode, std::string& mark) {
  mark.clear();
  data::BaseFObj* list = data::CurrentTable();
  if (list == nullptr || (mode != 1 && mode != 2)) return 0;
  // The document's number leads both lists: the receipts' and the invoices'.
  static_assert(receipts_report::kSaleNumber == data::invoice_register::kInvoiceNumber);
  std::string key;
  list->ExtractCell(list->Buffer, receipts_report::kSaleNumber, key);
  if (!NamesDocument(key)) return 0;
  if (mode == 2) {
    // The list is searched itself: its row is given back in its buffer.
    const std::string row = list->Buffer;
    const int32_t answer = DocumentStatus(mode, *list, key, "", mark);
    list->Buffer = row;
    return answer;
  }
  const std::string unp = ListedSales().UnpOf(*list, list->Buffer);
  const std::string invoices = AllInvoicesTable();
  if (!data::TableExists(invoices) || !data::PushTable(invoices)) return 0;
  const int32_t answer = DocumentStatus(mode, *data::CurrentTable(), key, unp, mark);
  data::PopTable();
  return answer;
}

}  // namespace orvel::admin
