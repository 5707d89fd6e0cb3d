#include "admin/register_extract.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "admin/report_schema.h"
#include "admin/report_state.h"
#include "data/browser_state.h"
#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/progress.h"
#include "data/register_layouts.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "platform/text.h"

namespace orvel::admin {

using data::RegisterKind;

// ---- Columns ----

int32_t RegisterKeyColumn(RegisterKind kind) {
  switch (kind) {
    case data::sales_register::kKind: return data::sales_register::kSaleNumber;
    case data::payments_register::kKind: return data::payments_register::kSaleNumber;
    case data::items_register::kKind:
    case data::storno_register::kKind:
    case data::annulled_register::kKind: return data::line_register::kSaleNumber;
    case data::service_register::kKind: return data::service_register::kDocumentNumber;
    case data::event_register::kKind: return data::event_register::kDate;
    case data::invoice_register::kKind: return data::invoice_register::kInvoiceNumber;
    default: return 0;
  }
}

int32_t RegisterDateColumn(RegisterKind kind) {
  switch (kind) {
    case data::sales_register::kKind: return data::sales_register::kOpenDate;
    case data::payments_register::kKind: return data::payments_register::kOpenDate;
    case data::storno_register::kKind: return data::storno_register::kStornoDate;
    case data::annulled_register::kKind: return data::annulled_register::kAnnulDate;
    case data::service_register::kKind: return data::service_register::kDate;
    case data::event_register::kKind: return data::event_register::kDate;
    case data::invoice_register::kKind: return data::invoice_register::kInvoiceDate;
    default: return 0;
  }
}

int32_t RegisterSumColumn(RegisterKind kind) {
  switch (kind) {
    case data::sales_register::kKind: return data::sales_register::kDue;
    case data::payments_register::kKind: return data::payments_register::kDue;
    case data::invoice_register::kKind: return data::invoice_register::kAmount;
    case data::items_register::kKind:
    case data::storno_register::kKind:
    case data::annulled_register::kKind: return data::line_register::kValue;
    case data::service_register::kKind: return data::service_register::kAmount;
    default: return 0;
  }
}

// ---- Criteria ----

void InitRegisterFilter(RegisterFilter& filter) { filter = RegisterFilter{}; }

void SetFilterCriterion(RegisterFilter& filter, int32_t column, int32_t mode, const std::string& text1,
                        const std::string& text2) {
  const RegisterKind kind = filter.Kind;
  InitRegisterFilter(filter);
  filter.Kind = kind;
  if (column < 1 || column > data::kMaxColumns) return;
  FilterCriterion& c = filter.Criteria[static_cast<std::size_t>(column)];
  c.Mode = mode;
  if (mode == 3)
    c.Text = ReportDateKey(ReportDate1) + " " + ReportDateKey(ReportDate2);
  else
    c.Text = data::CutStr(text2.empty() ? text1 : text1 + " " + text2);
}

void AddFilterCriterion(RegisterFilter& filter, int32_t what, const std::string& text) {
  if (text.empty()) return;
  const RegisterKind kind = filter.Kind;
  int32_t column = 0, mode = 0;
  // The registers of kinds 1 .. 5 begin with the УНП, which holds the device
  // and the operator.
  static_assert(data::sales_register::kUnp == data::payments_register::kUnp &&
                data::sales_register::kUnp == data::line_register::kUnp);
  if (what == 4) {
    if (kind >= data::sales_register::kKind && kind <= data::annulled_register::kKind)
      column = data::sales_register::kUnp, mode = 6;
    else if (kind == data::invoice_register::kKind) column = data::invoice_register::kUnp, mode = 6;
    else if (kind == data::service_register::kKind) column = data::service_register::kOperator, mode = 1;
    else if (kind == data::event_register::kKind) column = data::event_register::kOperator, mode = 1;
  } else if (what == 5) {
    if (kind == data::payments_register::kKind) column = data::payments_register::kPaymentKind, mode = 1;
    else if (kind == data::invoice_register::kKind) column = data::invoice_register::kPaymentKind, mode = 1;
  } else if (what == 7) {
    if (kind == data::service_register::kKind) column = data::service_register::kDeviceSerial, mode = 7;
  }
  if (column == 0) return;
  // A mask of "@" only matches every cell: no criterion is kept, so the
  // rows need not be held against it.
  if ((mode == 6 || mode == 7) && text.find_first_not_of('@') == std::string::npos) {
    filter.Criteria[static_cast<std::size_t>(column)] = FilterCriterion{};
    return;
  }
  filter.Criteria[static_cast<std::size_t>(column)] = FilterCriterion{mode, data::CutStr(text)};
}

std::string UnpFilterMask() {
  const std::string serial = ReportSerialFilter.substr(0, 8);
  const std::string op = data::ReportOperatorFilter.substr(0, 4);
  return std::string(8 - serial.size(), '@') + serial + "-" + std::string(4 - op.size(), '@') + op + "-" +
         std::string(7, '@');
}

void BuildRegisterFilter(RegisterFilter& filter, RegisterKind kind, int32_t column, int32_t mode,
                         const std::string& text1, const std::string& text2) {
  SetFilterCriterion(filter, column, mode, text1, text2);
  filter.Kind = kind;
  const std::string mask = UnpFilterMask();
  if ((kind >= 1 && kind <= 5) || kind == 601)
    AddFilterCriterion(filter, 4, mask);
  else
    AddFilterCriterion(filter, 4, data::ReportOperatorFilter);
  AddFilterCriterion(filter, 5, ReportPaymentFilter == "." ? std::string() : ReportPaymentFilter);
  if (kind == 101) AddFilterCriterion(filter, 7, mask.substr(0, 8));
}

namespace {

bool MaskMatches(const std::string& mask, std::string_view cell) {
  if (mask.size() > cell.size()) return true;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i] != '@' && mask[i] != cell[i]) return false;
  return true;
}

bool Digits(std::string_view s) {
  for (char ch : s)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// The date key of a cell: dd.mm.yyyy directly (into buffer), any other text
// as ReportDateKey reads it (into other).
std::string_view CellDateKey(std::string_view cell, char (&buffer)[10], std::string& other) {
  if (cell.size() == 10 && cell[2] == '.' && cell[5] == '.' && Digits(cell.substr(0, 2)) &&
      Digits(cell.substr(3, 2)) && Digits(cell.substr(6, 4))) {
    std::copy_n(cell.data() + 6, 4, buffer);
    buffer[4] = '.';
    std::copy_n(cell.data() + 3, 2, buffer + 5);
    buffer[7] = '.';
    std::copy_n(cell.data(), 2, buffer + 8);
    return std::string_view(buffer, 10);
  }
  other = ReportDateKey(std::string(cell));
  return other;
}

bool CriterionMatches(const FilterCriterion& c, std::string_view cell) {
  switch (c.Mode) {
    case 1: {
      const std::string upper = data::UpperCaseStr(std::string(cell));
      if (!c.Text.empty() && c.Text[0] == '!')
        return upper.find(data::UpperCaseStr(c.Text.substr(1))) == std::string::npos;
      return upper == data::UpperCaseStr(c.Text);
    }
    case 3: {
      char buffer[10];
      std::string other;
      const std::string_view key = CellDateKey(cell, buffer, other);
      const std::size_t blank = c.Text.find(' ');
      const std::string_view text(c.Text);
      const std::string_view low = text.substr(0, blank), high = blank == std::string::npos ? std::string_view() : text.substr(blank + 1);
      return low <= key && key <= high;
    }
    case 6: return MaskMatches(c.Text, cell);
    case 7: return data::TrimStr(c.Text).empty() || MaskMatches(c.Text, cell);
    default: return true;
  }
}

}  // namespace

bool RecordMatchesFilter(const RegisterFilter& filter, const data::FMTObj& layout, std::string_view record) {
  for (int32_t col = 1; col <= layout.ColumnCount; ++col) {
    const FilterCriterion& c = filter.Criteria[static_cast<std::size_t>(col)];
    if (c.Mode == 0) continue;
    if (!CriterionMatches(c, RecordCellView(layout, record, col))) return false;
  }
  return true;
}

// ---- Period files ----

namespace {

std::string MonthPeriod(int32_t year, int32_t month) {
  return data::IntToStrZeroPad(year, 4).substr(2, 2) + data::IntToStrZeroPad(month, 2);
}

// The months of the report period's walk, at most 721: (year, month) pairs.
template <typename Fn>
void WalkPeriodMonths(Fn fn) {
  int32_t month = ReportPeriod.Month1, year = ReportPeriod.Year1;
  for (int32_t step = 1;; ++step) {
    fn(step, MonthPeriod(year, month));
    if (step >= 721 || (month == ReportPeriod.Month2 && year == ReportPeriod.Year2)) break;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
}

}  // namespace

std::vector<std::string> PeriodRegisterFiles(RegisterKind kind) {
  std::vector<std::string> files;
  WalkPeriodMonths([&](int32_t, const std::string& period) {
    const std::string name = data::RegisterFileName(period, kind);
    if (!name.empty() && data::FileExistsStr(name)) files.push_back(name);
  });
  return files;
}

void CreateRegisterFile(RegisterKind kind) {
  const std::string name = data::CurrentRegisterFileName(kind);
  if (name.empty()) return;
  data::CreateTableWithTitles(name, data::RegisterWidths(kind), data::RegisterTitles(kind));
}

void EnsureRegisterFile(RegisterKind kind, std::string& name) {
  name = data::CurrentRegisterFileName(kind);
  if (!name.empty() && !data::FileExistsStr(name)) CreateRegisterFile(kind);
}

// ---- The payment summary ----

void CreatePaymentReport() {
  PaymentReportName = data::ReportCopyName(102);
  data::CreateTableWithTitlesInPlace(PaymentReportName, "5,25,15,5,15,5",
                              platform::utf8_to_cp1251("код,вид плащане,сбор лв,брой,служебни лв,брой"));
}

namespace {

// A count cell as the table layer reads an integer (0 when it is none): up to
// nine digits directly, any other text by the full parse.
int32_t CellCount(const data::FMTObj& layout, std::string_view record, int32_t col) {
  const std::string_view cell = RecordCellView(layout, record, col);
  if (!cell.empty() && cell.size() <= 9 && Digits(cell)) {
    int32_t n = 0;
    for (const char c : cell) n = n * 10 + (c - '0');
    return n;
  }
  return data::StrToIntOrZero(std::string(cell));
}

}  // namespace

bool PaymentSummary::Open(const std::string& name) {
  open_ = false;
  rows_.clear();
  rows_by_letter_.Clear();
  tallies_.clear();
  last_row_ = 0;
  if (name.empty() || !data::TableExists(name)) return false;
  data::BaseFObj t;
  if (!t.Open(name)) return false;
  layout_ = data::FMTObj{};
  layout_.AssignLayout(*t.Format);
  counts_held_ = 1;
  for (int32_t w = 0; w < layout_.Columns[payment_summary::kCount].Width && counts_held_ <= INT32_MAX; ++w)
    counts_held_ *= 10;
  ForEachTableRow(t, 0, t.LastRecord, [&](int32_t r, std::string_view record) {
    rows_.emplace_back(record);
    std::string scratch;
    if (r >= 3)
      rows_by_letter_.Insert(UpperKey(RecordCellView(layout_, record, payment_summary::kCode), scratch), r);
    return true;
  });
  name_ = name;
  first_changed_ = static_cast<int32_t>(rows_.size());
  open_ = true;
  return true;
}

int32_t PaymentSummary::RowOf(const std::string& letter) {
  // The payments of a day mostly follow one another in one kind.
  if (last_row_ != 0 && letter == last_key_) return last_row_;
  std::string scratch;
  const int32_t r = rows_by_letter_.Find(UpperKey(letter, scratch));
  if (r != 0) {
    last_key_ = letter;
    last_row_ = r;
  }
  return r;
}

void PaymentSummary::PutTally(std::size_t r) {
  Tally& t = tallies_[r];
  PutRecordCell(layout_, rows_[r], payment_summary::kTotal, AmountText(t.sum));
  PutRecordCell(layout_, rows_[r], payment_summary::kCount, data::IntToShortStr(t.count));
  t.unwritten = false;
}

void PaymentSummary::Add(RegisterKind kind, const std::string& letter, double amount) {
  if (!open_ || (kind != data::payments_register::kKind && kind != data::service_register::kKind)) return;
  const std::string key = kind == data::payments_register::kKind ? letter : std::string(1, data::kCashPaymentCode);
  int32_t r = RowOf(key);
  const bool found = r != 0;
  if (!found) {
    r = static_cast<int32_t>(rows_.size());
    rows_.emplace_back(static_cast<std::size_t>(layout_.RecordLength), ' ');
    std::string scratch;
    rows_by_letter_.Insert(UpperKey(key, scratch), r);
  }
  std::string& record = rows_[static_cast<std::size_t>(r)];
  first_changed_ = std::min(first_changed_, r);
  if (kind == data::payments_register::kKind) {
    if (tallies_.size() <= static_cast<std::size_t>(r)) tallies_.resize(static_cast<std::size_t>(r) + 1);
    Tally& t = tallies_[static_cast<std::size_t>(r)];
    if (!t.held) {
      t = Tally{true, false, 0.0, 0};
      if (found) {
        // The name stays as the row holds it.
        t.sum = CellNumber(layout_, record, payment_summary::kTotal);
        t.count = CellCount(layout_, record, payment_summary::kCount);
      } else {
        std::string name;
        int32_t row = 0;
        data::LookupCellAny(letter, data::payment_kinds::kFile, data::payment_kinds::kCode,
                            data::payment_kinds::kName, row, name);
        PutRecordCell(layout_, record, payment_summary::kName, name);
      }
    }
    PutRecordCell(layout_, record, payment_summary::kCode, letter);
    const double sum = t.sum + amount;
    // A count too long for its cell is cut to the cell's first digits.
    for (++t.count; t.count >= counts_held_;) t.count /= 10;
    // A sum whose cell cannot be shown to read as held is written and read
    // back at once.
    if (!AmountAsHeld(sum, layout_.Columns[payment_summary::kTotal].Width, t.sum)) {
      t.sum = sum;
      PutTally(static_cast<std::size_t>(r));
      t.sum = CellNumber(layout_, record, payment_summary::kTotal);
      t.count = CellCount(layout_, record, payment_summary::kCount);
    } else {
      t.unwritten = true;
    }
    PaymentTotal += amount;
    return;
  }
  if (!found) PutRecordCell(layout_, record, payment_summary::kCode, key);
  const double sum = CellNumber(layout_, record, payment_summary::kServiceTotal) + amount;
  PutRecordCell(layout_, record, payment_summary::kServiceTotal, AmountText(sum));
  PutRecordCell(layout_, record, payment_summary::kServiceCount,
                data::IntToShortStr(CellCount(layout_, record, payment_summary::kServiceCount) + 1));
  ServiceSumTotal = sum;
}

void PaymentSummary::Close() {
  if (!open_) return;
  open_ = false;
  for (std::size_t r = 0; r < tallies_.size(); ++r)
    if (tallies_[r].unwritten) PutTally(r);
  tallies_.clear();
  last_row_ = 0;
  data::BaseFObj t;
  if (!t.Open(name_)) return;
  for (std::size_t r = static_cast<std::size_t>(std::max(first_changed_, 3)); r < rows_.size() && !data::ErrorPending(); ++r)
    t.WriteRecordFrom(static_cast<int32_t>(r), rows_[r]);
  rows_.clear();
  rows_by_letter_.Clear();
}

// ---- Extract sets ----

PeriodRows* ExtractSet::Source(RegisterKind kind) {
  auto it = sources.find(kind);
  return it == sources.end() ? nullptr : it->second.get();
}

CopyTable* ExtractSet::Target(RegisterKind kind) {
  auto it = targets.find(kind);
  return it == targets.end() || !it->second->IsOpen() ? nullptr : it->second.get();
}

void CollectRegisterMonths(ExtractSet& set, RegisterKind kind) {
  auto rows = std::make_unique<PeriodRows>(kind);
  int32_t months = 0;
  data::PeriodIsWholeMonth(ReportPeriod, months);
  months = std::max(months, 1);
  WalkPeriodMonths([&](int32_t step, const std::string& period) {
    if (data::ErrorPending()) return;
    const std::string name = data::RegisterFileName(period, kind);
    if (name.empty() || !data::FileExistsStr(name)) return;
    const int32_t before = rows->Last();
    if (!rows->AddFile(name)) return;
    if (rows->Last() - before + 2 > 1000)
      data::ReportProgress("Събира регистрите"_cp, name, static_cast<double>(step) * 100 / months);
  });
  set.sources[kind] = std::move(rows);
}

namespace {

// A sale number as the invoices are joined by it: trimmed and upper-cased.
std::string_view SaleKey(std::string_view cell, std::string& scratch) {
  const std::size_t first = cell.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return UpperKey(cell.substr(first, data::kShortStringMax), scratch);
}

}  // namespace

void CopyRegisterHeader(ExtractSet& set, RegisterKind kind, bool written) {
  const std::string name = data::ReportCopyName(kind);
  data::FMTObj layout;
  RegisterLayout(kind, layout);
  layout.Flags = data::DefaultScrambled ? data::kFlagScrambled : 0;
  auto copy = std::make_unique<CopyTable>();
  std::string titles, rule;
  RegisterHeaderRecords(kind, titles, rule);
  if (written) {
    if (!copy->Remake(layout, name, titles, rule)) return;
  } else {
    copy->OpenUnwritten(layout);
  }
  if (kind == data::invoice_register::kKind) {
    set.invoice_rows = {std::string(static_cast<std::size_t>(layout.RecordLength), ' '), titles, rule};
    set.first_invoice_row.Clear();
    std::string scratch;
    for (int32_t r = 1; r <= 2; ++r) {
      const std::string_view sale =
          RecordCellView(copy->Layout(), set.invoice_rows[r], data::invoice_register::kSaleNumber);
      set.first_invoice_row.Insert(SaleKey(sale, scratch), r);
    }
  }
  set.targets[kind] = std::move(copy);
}

namespace {

// A receipts record with the invoice of its sale number joined in (the
// number, date, client code and client of the first invoices-copy row of that
// sale number); false when there is none.
bool JoinInvoice(ExtractSet& set, const data::FMTObj& layout, std::string& record) {
  namespace sales = data::sales_register;
  namespace invoices = data::invoice_register;
  std::string scratch;
  const int32_t hit =
      set.first_invoice_row.Find(SaleKey(RecordCellView(layout, record, sales::kSaleNumber), scratch));
  if (hit == 0) return false;
  const data::FMTObj& invoice_layout = set.Target(invoices::kKind)->Layout();
  const std::string& invoice = set.invoice_rows[static_cast<std::size_t>(hit)];
  std::string number = RecordCell(invoice_layout, invoice, invoices::kInvoiceNumber);
  std::string date = RecordCell(invoice_layout, invoice, invoices::kInvoiceDate);
  if (number.size() > 1 && data::UpperCaseStr(number.substr(0, 2)) == "Р."_cp && KeepReceiptInvoiceNumbers == 0) {
    number.clear();
    date.clear();
  }
  PutRecordCell(layout, record, sales::kInvoiceNumber, number);
  PutRecordCell(layout, record, sales::kInvoiceDate, date);
  PutRecordCell(layout, record, sales::kClientCode, RecordCell(invoice_layout, invoice, invoices::kClientCode));
  PutRecordCell(layout, record, sales::kClientRef, RecordCell(invoice_layout, invoice, invoices::kClientName));
  return true;
}

// A row copied into a target: its amount summed, the payment summary fed, and
// what the reports look up in the copy noted.
void AddTargetRow(ExtractSet& set, RegisterKind kind, CopyTable* target, std::string_view record) {
  if (!target) return;
  if (kind == data::sales_register::kKind && set.join_receipts && set.Target(data::invoice_register::kKind)) {
    std::string joined(record);
    JoinInvoice(set, target->Layout(), joined);
    target->Append(joined);
  } else {
    target->Append(record);
  }
  const data::FMTObj& layout = target->Layout();
  const int32_t row = target->Last();
  if (kind == data::invoice_register::kKind) {
    set.invoice_rows.emplace_back(record);
    set.invoice_rows.back().resize(static_cast<std::size_t>(layout.RecordLength), ' ');
    std::string scratch;
    const std::string_view sale = RecordCellView(layout, record, data::invoice_register::kSaleNumber);
    set.first_invoice_row.Insert(SaleKey(sale, scratch), row);
  }
  const int32_t sum = RegisterSumColumn(kind);
  if (sum == 0) return;
  const double amount = CellNumber(layout, record, sum);
  target->total += amount;
  if (kind == data::payments_register::kKind || kind == data::service_register::kKind)
    set.summary.Add(kind,
                    kind == data::payments_register::kKind
                        ? RecordCell(layout, record, data::payments_register::kPaymentKind)
                        : std::string(),
                    amount);
}

// The УНП, which leads the rows of the sales, the payments and the items
// registers and ties a document's rows in the three together.
static_assert(data::sales_register::kUnp == data::payments_register::kUnp &&
              data::sales_register::kUnp == data::items_register::kUnp);
constexpr int32_t kUnpColumn = data::sales_register::kUnp;

// A long extract ends early when an error is pending or the user stopped it
// in the progress window: what was copied stays, and the registers' checks,
// which would find the copies incomplete, are left out.
bool Stopped() { return data::ErrorPending() || data::CancelFlag != 0; }

// The day of a date cell as the run index of a dated register keys it: a
// cell dd.mm.yyyy (as the registers write it) as the number yyyymmdd, which
// orders as its date key does; any other cell is of unknown day, and its
// rows are read whatever the period.
uint64_t IndexDay(std::string_view cell) {
  if (cell.size() != 10 || cell[2] != '.' || cell[5] != '.' || !Digits(cell.substr(0, 2)) ||
      !Digits(cell.substr(3, 2)) || !Digits(cell.substr(6, 4)))
    return data::kUnknownRunKey;
  auto number = [&](std::size_t from, std::size_t n) {
    uint64_t x = 0;
    for (std::size_t i = from; i < from + n; ++i) x = x * 10 + static_cast<uint64_t>(cell[i] - '0');
    return x;
  };
  return number(6, 4) * 10000 + number(3, 2) * 100 + number(0, 2);
}

// A date key yyyy.mm.dd as IndexDay numbers its day; false for another text.
bool KeyDay(std::string_view key, uint64_t& day) {
  if (key.size() != 10 || key[4] != '.' || key[7] != '.') return false;
  const std::string cell = std::string(key.substr(8, 2)) + "." + std::string(key.substr(5, 2)) + "." +
                           std::string(key.substr(0, 4));
  day = IndexDay(cell);
  return day != data::kUnknownRunKey;
}

// The days from 1 March of year 0 to the day yyyymmdd (a count that grows by
// one a day); false for a month or day out of range.
bool DayNumber(uint64_t day, int64_t& n) {
  int64_t y = static_cast<int64_t>(day / 10000);
  const int64_t m = static_cast<int64_t>(day / 100 % 100), d = static_cast<int64_t>(day % 100);
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  if (m <= 2) --y;
  const int64_t era = y / 400, yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  n = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return true;
}

// The day indexes serve periods shorter than this many days; a longer one
// reads most rows of its files anyway, and reads them all without an index.
constexpr int64_t kIndexedDays = 28;

// The rows of a register the filter can match, in order: with a short period
// on the register's date column, the rows of the period's days by the day
// index of each file (every row still goes through the filter), else all.
class CandidateRows {
 public:
  CandidateRows(PeriodRows& source, const RegisterFilter& filter) {
    ranges_.assign(1, PeriodRows::Range{3, source.Last()});
    const int32_t column = RegisterDateColumn(filter.Kind);
    if (column <= 0 || filter.Kind != source.Kind()) return;
    const FilterCriterion& c = filter.Criteria[static_cast<std::size_t>(column)];
    const std::size_t blank = c.Text.find(' ');
    uint64_t lo = 0, hi = 0;
    if (c.Mode != 3 || blank == std::string::npos || !KeyDay(std::string_view(c.Text).substr(0, blank), lo) ||
        !KeyDay(std::string_view(c.Text).substr(blank + 1), hi))
      return;
    int64_t from = 0, to = 0;
    if (!DayNumber(lo, from) || !DayNumber(hi, to) || to - from + 1 >= kIndexedDays) return;
    const data::FMTObj layout = source.Layout();
    const data::RecordKeyFn key_of = [layout, column](std::string_view record) {
      return IndexDay(RecordCellView(layout, record, column));
    };
    const uint32_t tag = 0x01000000u | static_cast<uint32_t>(filter.Kind) << 8 | static_cast<uint32_t>(column);
    std::vector<PeriodRows::Range> ranges;
    if (source.KeyedRows(tag, key_of, lo, hi, ranges)) ranges_ = std::move(ranges);
  }
  // Whether the candidates are a small part of the rows (a few days of a
  // month or more): the linked rows are then best found through their index.
  bool Few(int32_t last) const { return Count() * 8 < last; }
  // The candidate rows.
  int64_t Count() const {
    int64_t n = 0;
    for (const PeriodRows::Range& r : ranges_) n += r.last - r.first + 1;
    return n;
  }
  // The first candidate row from row on; past the last row when none is left.
  int32_t Next(int32_t row) {
    while (at_ < ranges_.size() && ranges_[at_].last < row) ++at_;
    if (at_ == ranges_.size()) return std::numeric_limits<int32_t>::max();
    return std::max(row, ranges_[at_].first);
  }

 private:
  std::vector<PeriodRows::Range> ranges_;
  std::size_t at_ = 0;
};

void CopyMatchingRows(ExtractSet& set, RegisterKind kind, const RegisterFilter& filter) {
  PeriodRows* source = set.Source(kind);
  CopyTable* target = set.Target(kind);
  if (!source || !target) return;
  CandidateRows rows(*source, filter);
  for (int32_t r = rows.Next(3); r <= source->Last() && !Stopped(); r = rows.Next(r + 1)) {
    const std::string_view record = source->Row(r);
    if (RecordMatchesFilter(filter, source->Layout(), record)) AddTargetRow(set, kind, target, record);
  }
}

void SourceKeyRun(PeriodRows& source, int32_t hit, int32_t& first, int32_t& last) {
  first = hit;
  FindKeyRun(source.Last(), source.Last(), [&](int32_t r) { return source.CellView(r, kUnpColumn); }, last, first);
}

void CopyRows(ExtractSet& set, PeriodRows& source, RegisterKind kind, int32_t from, int32_t to) {
  CopyTable* target = set.Target(kind);
  for (int32_t r = from; r <= to && !data::ErrorPending(); ++r) AddTargetRow(set, kind, target, source.Row(r));
}

void CopyLinkedRun(ExtractSet& set, RegisterKind kind, const std::string& unp) {
  PeriodRows* source = set.Source(kind);
  if (!source || !set.Target(kind)) return;
  const int32_t hit = source->FirstKeyRow(unp);
  if (hit <= 0) return;
  int32_t first = hit, last = hit;
  if (hit >= 3 && hit <= source->Last())
    // The first row of the key from record 1 on: no row before it carries
    // the key, so the run starts there.
    last = KeyRunEdge(source->Last(), hit, source->Last(), +1,
                      [&](int32_t r) { return source->CellView(r, kUnpColumn); });
  else
    SourceKeyRun(*source, hit, first, last);
  CopyRows(set, *source, kind, first, last);
  source->PassedRun(first, last);
}

// The next document's index entries in the sales and the sold items are
// asked for while this one's rows are copied.
void PrefetchLinkedKeys(ExtractSet& set, std::string_view unp) {
  for (RegisterKind kind : {1, 3})
    if (PeriodRows* source = set.Source(kind)) source->PrefetchKey(unp);
}

double TargetTotal(ExtractSet& set, RegisterKind kind) {
  CopyTable* t = set.Target(kind);
  return t ? t->total : 0.0;
}

// The registers agree when their totals differ by at most 0.20, counted in
// cents: 100.20 against 100.00 agrees, though the difference of the two
// doubles lies a little above 0.2.
void CheckRegisters(double difference, const char* which) {
  if (data::RoundFloat(2, difference) > 0.2) data::FatalError(data::kErrBadRegisterCheck, data::RegsDirName + " - " + which);
}

// The УНП cells of a register's rows, kept in one text while the rows are
// read, so that later passes over the keys need not read the rows again.
class KeyCells {
 public:
  // Room for rows keys, read ones of at most width characters: a year's
  // payments keep some 300,000 keys, whose text would otherwise be copied at
  // each doubling.
  void Reserve(std::size_t rows, std::size_t read, std::size_t width) {
    text_.reserve(read * width);
    ends_.reserve(rows);
    read_.reserve(rows);
  }
  void Add(std::string_view key) {
    text_.append(key);
    ends_.push_back(static_cast<uint32_t>(text_.size()));
    read_.push_back(true);
  }
  // n rows that were not read: their keys are the source's.
  void AddUnread(std::size_t n) {
    ends_.insert(ends_.end(), n, static_cast<uint32_t>(text_.size()));
    read_.insert(read_.end(), n, false);
  }
  bool Read(int32_t r) const {
    return r >= 0 && static_cast<std::size_t>(r) < read_.size() && read_[static_cast<std::size_t>(r)];
  }
  // Row r's key, rows numbered from 0 as added.
  std::string_view operator()(int32_t r) const {
    if (r < 0 || static_cast<std::size_t>(r) >= ends_.size()) return {};
    const uint32_t from = r == 0 ? 0 : ends_[static_cast<std::size_t>(r) - 1];
    return std::string_view(text_).substr(from, ends_[static_cast<std::size_t>(r)] - from);
  }
  int32_t Last() const { return static_cast<int32_t>(ends_.size()) - 1; }

 private:
  std::string text_;
  std::vector<uint32_t> ends_;
  std::vector<bool> read_;
};

// The linked registers' rows are found by sale: for a short period through
// their run index by sale, so only the rows of its sales are read; for a long
// one by the scan, which reads most rows anyway.
void IndexLinkedRows(ExtractSet& set, const CandidateRows& payments, std::initializer_list<RegisterKind> kinds) {
  const PeriodRows* source = set.Source(2);
  if (!source || !payments.Few(source->Last())) return;
  for (RegisterKind kind : kinds)
    if (PeriodRows* rows = set.Source(kind)) rows->IndexKeys();
}

// The goods extract over the payments matched before: keys holds the УНП cell
// of every payments row read, matched whether the row matched the payments
// filter; the key of a row not read is the payments register's.
void GoodsExtract(ExtractSet& set, const KeyCells& keys, const std::vector<bool>& matched) {
  int32_t documents = 0;
  const int32_t size = keys.Last();
  PeriodRows* payments = set.Source(2);
  const auto key_at = [&](int32_t row) {
    return keys.Read(row) || !payments ? keys(row) : payments->CellView(row, kUnpColumn);
  };
  for (int32_t r = 3; r <= size && !Stopped(); ++r) {
    if (!matched[static_cast<std::size_t>(r)]) continue;
    const std::string unp(keys(r));
    int32_t first = r, last = r;
    FindKeyRun(size, size, key_at, last, first);
    r = last;
    if (PeriodRows* items = set.Source(3)) items->PrefetchKey(keys(last + 1));
    CopyLinkedRun(set, 3, unp);
    ++documents;
    if (documents % 10 == 0 && size >= 1)
      data::ReportProgress("Стоково извлечение"_cp, "за период"_cp, static_cast<double>(documents) * 100 / size);
  }
  data::ReportProgress("", "", 100);
  if (!Stopped()) CheckRegisters(std::fabs(TargetTotal(set, 3) - TargetTotal(set, 1)), "f");
}

}  // namespace

void ExtractAllRegisters(ExtractSet& set) {
  PaymentTotal = 0;
  ServiceSumTotal = 0;
  RegisterFilter filter;
  // The invoices take no part in the sums and checks; copied first, they are
  // joined into the receipts as the receipts are copied.
  BuildRegisterFilter(filter, data::invoice_register::kKind, data::invoice_register::kInvoiceDate, 3, "", "");
  CopyMatchingRows(set, 601, filter);
  BuildRegisterFilter(filter, data::sales_register::kKind, data::sales_register::kOpenDate, 3, "", "");
  CopyMatchingRows(set, 1, filter);
  // The payments: copied, and their УНП and matches kept for the goods
  // extract, whose payments filter is the same.
  BuildRegisterFilter(filter, data::payments_register::kKind, data::payments_register::kOpenDate, 3, "", "");
  KeyCells keys;
  std::vector<bool> matched;
  if (PeriodRows* payments = set.Source(2); payments && set.Target(2)) {
    CopyTable* target = set.Target(2);
    matched.assign(static_cast<std::size_t>(payments->Last()) + 1, false);
    CandidateRows rows(*payments, filter);
    keys.Reserve(matched.size(), static_cast<std::size_t>(rows.Count()) + 3,
                 payments->Layout().Columns[kUnpColumn].Width);
    IndexLinkedRows(set, rows, {3});
    for (int32_t r = 0; r <= payments->Last() && !Stopped(); ++r) {
      if (r >= 3 && rows.Next(r) != r) {
        // The rows up to the next candidate are not read.
        const int32_t next = std::min(rows.Next(r), payments->Last() + 1);
        keys.AddUnread(static_cast<std::size_t>(next - r));
        r = next - 1;
        continue;
      }
      const std::string_view record = payments->Row(r);
      keys.Add(RecordCellView(payments->Layout(), record, kUnpColumn));
      if (r < 3 || !RecordMatchesFilter(filter, payments->Layout(), record)) continue;
      matched[static_cast<std::size_t>(r)] = true;
      AddTargetRow(set, 2, target, record);
    }
  }
  const double d1 = TargetTotal(set, 2) - TargetTotal(set, 1);
  if (set.Target(1) && set.Target(1)->Last() > 2 && keys.Last() >= 0) GoodsExtract(set, keys, matched);
  const double d2 = TargetTotal(set, 3) - TargetTotal(set, 1);
  BuildRegisterFilter(filter, data::service_register::kKind, data::service_register::kDate, 3, "", "");
  CopyMatchingRows(set, 101, filter);
  if (Stopped()) return;
  CheckRegisters(std::fabs(TargetTotal(set, 2) - PaymentTotal) + std::fabs(TargetTotal(set, 101) - ServiceSumTotal),
                 "nf");
  CheckRegisters(std::fabs(d2) + std::fabs(d1), "f");
}

void ExtractByPaymentKind(ExtractSet& set) {
  RegisterFilter filter;
  BuildRegisterFilter(filter, data::payments_register::kKind, data::payments_register::kOpenDate, 3, "", "");
  PeriodRows* payments = set.Source(2);
  if (payments && set.Target(2)) {
    int32_t documents = 0;
    CandidateRows rows(*payments, filter);
    IndexLinkedRows(set, rows, {1, 3});
    for (int32_t r = rows.Next(3); r <= payments->Last() && !Stopped(); r = rows.Next(r + 1)) {
      const std::string_view record = payments->Row(r);
      if (!RecordMatchesFilter(filter, payments->Layout(), record)) continue;
      const std::string unp = RecordCell(payments->Layout(), record, kUnpColumn);
      int32_t first = 0, last = 0;
      SourceKeyRun(*payments, r, first, last);
      CopyRows(set, *payments, 2, first, last);
      PrefetchLinkedKeys(set, payments->CellView(last + 1, kUnpColumn));
      CopyLinkedRun(set, 1, unp);
      CopyLinkedRun(set, 3, unp);
      r = last;
      // The progress window, where "Стоп" can end a long extract.
      if (++documents % 10 == 0)
        data::ReportProgress("Стоково извлечение"_cp, "за период"_cp,
                             static_cast<double>(documents) * 100 / payments->Last());
    }
    data::ReportProgress("", "", 100);
  }
  if (Stopped()) return;
  CheckRegisters(std::fabs(TargetTotal(set, 2) - TargetTotal(set, 1)) +
                      std::fabs(TargetTotal(set, 3) - TargetTotal(set, 1)),
                  "f");
  if (data::UpperCaseStr(ReportPaymentFilter) == "P" && set.Source(101)) {
    BuildRegisterFilter(filter, data::service_register::kKind, data::service_register::kDate, 3, "", "");
    CopyMatchingRows(set, 101, filter);
  }
}

void BuildSingleRegisterExtract(ExtractSet& set, RegisterKind kind) {
  ReportTotal = 0;
  ReportTotal2 = 0;
  if (kind == 101) ReportPaymentFilter = std::string(1, data::kCashPaymentCode);
  if (kind == 4 || kind == 5) ReportPaymentFilter.clear();
  const int32_t column = RegisterDateColumn(kind);
  if (kind != 601 && kind != 200 && kind != 101 && kind != 4 && kind != 5) return;
  RegisterFilter filter;
  BuildRegisterFilter(filter, kind, column, 3, "", "");
  CopyMatchingRows(set, kind, filter);
}

void JoinInvoicesIntoReceipts(ExtractSet& set) {
  CopyTable* receipts = set.Target(1);
  // Rows copied while join_receipts was set were joined as they came. The
  // titles and the "=" row are no receipts: joined, the "=" row would take the
  // invoices' narrower rule cells and show gaps.
  if (!receipts || !set.Target(601) || set.join_receipts || receipts->Unwritten()) return;
  data::BaseFObj& table = receipts->Table();
  const data::FMTObj& layout = receipts->Layout();
  const int32_t length = table.record_length();
  const int32_t per = std::max<int32_t>(1, (1 << 18) / std::max(1, length));
  std::string bytes;
  for (int32_t from = 3; from <= table.LastRecord && !data::ErrorPending(); from += per) {
    const int32_t n = std::min(per, table.LastRecord - from + 1);
    ReadTableRows(table, from, n, bytes);
    if (bytes.empty()) return;
    bool changed = false;
    for (int32_t i = 0; i < n; ++i) {
      std::string record = bytes.substr(static_cast<std::size_t>(i) * length, length);
      if (!JoinInvoice(set, layout, record)) continue;
      bytes.replace(static_cast<std::size_t>(i) * length, length, record);
      changed = true;
    }
    if (changed) table.WriteBlock(from, n, bytes);
  }
}

void CloseExtractSet(ExtractSet& set) {
  set.summary.Close();
  for (auto& [kind, target] : set.targets) target->Close();
  set.targets.clear();
  set.sources.clear();
}

// ---- Yearly registers ----

void YearlyRegisterExtract(RegisterKind kind) {
  if (kind != 300 && kind != 301) return;
  std::string current = data::CurrentRegisterFileName(kind);
  if (!current.empty() && !data::FileExistsStr(current)) {
    EnsureRegisterFile(kind, current);
    if (!data::FileExistsStr(current)) data::CreateTableWithTitles(current, data::RegisterWidths(kind), data::RegisterTitles(kind));
  }
  const std::string copy_name = data::ReportCopyName(kind);
  // The years the period touches, each once, in order.
  std::vector<std::string> files;
  for (int32_t year = ReportPeriod.Year1, n = 0; year <= ReportPeriod.Year2 && n < 61; ++year, ++n) {
    const std::string name = data::RegisterFileName(data::IntToStrZeroPad(year, 4).substr(2, 2) + "01", kind);
    if (!name.empty() && data::FileExistsStr(name) &&
        std::find(files.begin(), files.end(), name) == files.end())
      files.push_back(name);
  }
  if (files.empty() && !current.empty() && data::FileExistsStr(current)) files.push_back(current);
  if (files.empty() || data::ErrorPending()) return;
  const int32_t column =
      kind == data::cash_register::kKind ? data::cash_register::kDateTime : data::orders_register::kDate;
  const std::string low = ReportDateKey(ReportDate1 = ReportPeriod.FromDate);
  const std::string high = ReportDateKey(ReportDate2 = ReportPeriod.ToDate);
  CopyTable copy;
  std::string titles;
  for (std::size_t i = 0; i < files.size() && !data::ErrorPending(); ++i) {
    data::BaseFObj source;
    if (!source.Open(files[i])) return;
    if (i == 0) {
      source.ReadRecordTo(1, titles);
      std::string widths;
      data::BuildWidthsText(widths, source.Format->ColumnCount, source.Format->Columns, 0);
      if (!data::CreateTableFromWidthStr2(copy_name, widths) || !copy.Open(copy_name)) return;
      if (kind == 300) {
        copy.Table().TruncateAt(1);
      } else {
        copy.Table().FillBuffer(' ');
        copy.Table().WriteRecord(2);
      }
    } else if (source.record_length() != copy.Layout().RecordLength) {
      data::FatalError(data::kErrBadFormat, copy_name);
      return;
    }
    data::FMTObj layout;
    layout.AssignLayout(*source.Format);
    ForEachTableRow(source, 1, source.LastRecord, [&](int32_t, std::string_view record) {
      const std::string key = ReportDateKey(data::NthWord(data::UpperCaseStr(RecordCell(layout, record, column)), 1));
      if (low <= key && key <= high) copy.Append(record);
      return !data::ErrorPending();
    });
  }
  if (kind == 301 && copy.IsOpen()) {
    copy.Table().WriteRecordFrom(1, titles);
    copy.Table().FillBuffer('=');
    copy.Table().WriteRecord(2);
  }
  copy.Close();
}

}  // namespace orvel::admin
