#include "admin/report_tables.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "admin/register_extract.h"
#include "admin/register_rows.h"
#include "admin/report_schema.h"
#include "admin/report_state.h"
#include "data/browser_state.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/progress.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_writes.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/grid.h"
#include "mainwindow/startup.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"

namespace orvel::admin {

using data::RegisterKind;

namespace {

// x with two decimals, filled with blanks on the left to 8 characters.
std::string Amount8(double x) {
  std::string s = Decimals2Text(x);
  if (s.size() < 8) s.insert(0, 8 - s.size(), ' ');
  return s;
}

std::string Cp(const char* utf8) { return platform::utf8_to_cp1251(utf8); }

// The longest text TwoDecimalsOf makes: a minus, 13 digits, the point and
// two decimals.
constexpr std::size_t kTwoDecimalsMax = 17;

// The text Decimals2Text writes for the number a plain decimal text reads
// as, made from the text itself into out (kTwoDecimalsMax bytes at most; its
// length to size): a minus (only before an amount that is not zero), the
// whole part without leading zeros (at most 13 digits), and, when the
// decimals beyond the second are zeros, the first two decimals, filled with
// zeros. The registers write their amounts with four decimals, most of them
// whole cents. False, with nothing made, for any other text.
bool TwoDecimalsOf(std::string_view text, char* out, std::size_t& size) {
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  const std::size_t whole = i;
  bool nonzero = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) nonzero |= text[i] != '0';
  const std::size_t digits = i - whole;
  if (digits == 0 || digits > 13 || (digits > 1 && text[whole] == '0')) return false;
  char decimals[2] = {'0', '0'};
  if (i < text.size()) {
    if (text[i] != '.' || i + 1 == text.size()) return false;
    for (std::size_t k = i + 1; k < text.size(); ++k) {
      const char c = text[k];
      if (c < '0' || c > '9' || (k - i > 2 && c != '0')) return false;
      if (k - i <= 2) decimals[k - i - 1] = c;
      nonzero |= c != '0';
    }
  }
  if (whole == 1 && !nonzero) return false;
  std::memcpy(out, text.data(), i);
  out[i] = '.';
  out[i + 1] = decimals[0];
  out[i + 2] = decimals[1];
  size = i + 3;
  return true;
}

// The register whose copy gives the rows of a viewer report; 0 for none.
RegisterKind ReportSource(int32_t code) {
  switch (code) {
    case 1: return data::sales_register::kKind;
    case 4: return data::storno_register::kKind;
    case 5: return data::annulled_register::kKind;
    case 21: return data::items_register::kKind;
    case 601: return data::invoice_register::kKind;
    default: return 0;
  }
}

// Puts each text that is not empty into the column of its place.
void PutCells(data::BaseFObj& t, std::initializer_list<std::string> texts) {
  int32_t c = 1;
  for (const std::string& text : texts) {
    if (!text.empty()) t.PutCell(c, text);
    ++c;
  }
}

void WriteNext(data::BaseFObj& t, int32_t& row) { t.WriteRecord(row++); }

std::string PaymentLetterName(const std::string& letter) {
  int32_t row = 0;
  std::string name;
  data::VDiskLookup(letter, data::payment_kinds::kFile, data::payment_kinds::kCode, data::payment_kinds::kName, row,
                    name);
  return name;
}

// The viewer's head of the report table: the operator and title, the period,
// the payment kind, the column headings, a "=" row and, for code 11, the
// payment summary.
void WriteViewerHead(data::BaseFObj& t, int32_t code) {
  // Cut after record 0, which is written again as it is (blank): a table cut
  // to nothing would be flushed to the disk as it is closed.
  t.TruncateAt(1);
  int32_t row = 0;
  t.FillBuffer(' ');
  WriteNext(t, row);
  t.FillBuffer(' ');
  const int32_t op_col = code == 11 ? payment_summary::kName : code == 200 ? data::event_register::kOperator : 1;
  t.PutCell(op_col, Cp("оп. ") + data::ReportOperatorFilter);
  if (code == 1) t.PutCell(receipts_report::kDate, Cp("Бонове"));
  if (code == 4) t.PutCell(reversal_report::kName, Cp("Сторнирани за период"));
  if (code == 5) t.PutCell(reversal_report::kName, Cp("Анулирани за период"));
  if (code == 21) t.PutCell(sold_items_report::kName, Cp("Продадени позиции"));
  WriteNext(t, row);
  t.FillBuffer(' ');
  const std::string joined = ReportDate1 + " - " + ReportDate2;
  if (code == 1) PutCells(t, {Cp("д-д "), ReportDate1, ReportDate2});
  if (code == 4 || code == 5) t.PutCell(reversal_report::kName, joined);
  if (code == 11) PutCells(t, {Cp("д-д "), joined});
  if (code == 21) PutCells(t, {Cp("период "), "", joined});
  WriteNext(t, row);
  if (!ReportPaymentFilter.empty()) {
    t.FillBuffer(' ');
    PutCells(t, {Cp("вид пл. "), ReportPaymentFilter + " " + PaymentLetterName(ReportPaymentFilter)});
    WriteNext(t, row);
  }
  if (code == 1 || code == 4 || code == 5 || code == 21) {
    t.FillBuffer(' ');
    if (code == 1)
      PutCells(t, {Cp("док.ном."), Cp("дата"), Cp("час"), Cp("сума"), Cp("пл. оп.  рм"), Cp("ф-ра"), Cp("клиент"),
                    Cp("нот.")});
    if (code == 4 || code == 5)
      PutCells(t, {Cp("док.ном."), Cp("от дата"), Cp("код"), Cp("стока"), Cp("колич."), Cp("  сума"),
                    Cp(code == 4 ? "дата сторно" : "дата анул.")});
    if (code == 21)
      PutCells(t, {Cp("док.ном."), Cp("код"), Cp("стока"), Cp("колич."), Cp("сума"), Cp("отстъпка"), Cp("м_п")});
    WriteNext(t, row);
  }
  t.FillBuffer('=');
  WriteNext(t, row);
  if (code == 11) {
    data::BaseFObj summary;
    if (!summary.Open(PaymentReportName)) return;
    ForEachTableRow(summary, 1, summary.LastRecord, [&](int32_t, std::string_view record) {
      t.WriteRecordFrom(row++, std::string(record));
      return !data::ErrorPending();
    });
  }
}

// A register column a report row takes as it stands.
struct CopiedColumn {
  int32_t to;    // the report's column
  int32_t from;  // the register's
};

// The columns the reversed and the annulled lines' reports copy from their
// registers, which have these columns in common.
static_assert(data::storno_register::kSaleDate == data::annulled_register::kSaleDate &&
              data::storno_register::kStornoDate == data::annulled_register::kAnnulDate);
constexpr CopiedColumn kReversalColumns[] = {
    {reversal_report::kSaleNumber, data::storno_register::kSaleNumber},
    {reversal_report::kSaleDate, data::storno_register::kSaleDate},
    {reversal_report::kCode, data::storno_register::kCode},
    {reversal_report::kName, data::storno_register::kName},
    {reversal_report::kQuantity, data::storno_register::kQuantity},
    {reversal_report::kReversalDate, data::storno_register::kStornoDate},
};

// The columns the sold positions' report copies from the items register.
constexpr CopiedColumn kSoldItemColumns[] = {
    {sold_items_report::kSaleNumber, data::items_register::kSaleNumber},
    {sold_items_report::kCode, data::items_register::kCode},
    {sold_items_report::kName, data::items_register::kName},
    {sold_items_report::kQuantity, data::items_register::kQuantity},
    {sold_items_report::kDiscount, data::items_register::kDiscount},
    {sold_items_report::kPartNumber, data::items_register::kPartNumber},
};

// One data row of a viewer report from a record of the source copy, made in
// row.
void ReportRow(int32_t code, const data::FMTObj& source, std::string_view record, const data::FMTObj& out,
               const PaymentLettersFn& letters, double& total, std::string& row) {
  row.assign(static_cast<std::size_t>(out.RecordLength), ' ');
  auto cell = [&](int32_t col) { return RecordCellView(source, record, col); };
  auto put = [&](int32_t col, std::string_view text) { PutRecordCell(out, row, col, text); };
  // A cell copied as it stands: the field with its trailing blanks, cut to
  // the report's column and filled with blanks there, is the same as the
  // cell without them, and needs no search for where the blanks begin.
  auto copy = [&](int32_t to, int32_t from) { put(to, RecordCellField(source, record, from)); };
  auto amount = [&](int32_t from, int32_t to) {
    const double x = CellNumber(source, record, from);
    // Most amount cells are whole cents: their text is made from the cell's,
    // filled with blanks on the left to 8 characters as Amount8 fills it.
    const std::string_view field = RecordCellView(source, record, from);
    const char* const digits = SkipBlanks(field.data(), field.data() + field.size());
    char text[8 + kTwoDecimalsMax];
    std::size_t size = 0;
    if (TwoDecimalsOf(std::string_view(digits, static_cast<std::size_t>(field.data() + field.size() - digits)),
                      text + 8, size)) {
      const std::size_t lead = size < 8 ? 8 - size : 0;
      std::memset(text + 8 - lead, ' ', lead);
      put(to, std::string_view(text + 8 - lead, size + lead));
    } else {
      put(to, Amount8(x));
    }
    total += x;
  };
  switch (code) {
    case 1: {
      namespace reg = data::sales_register;
      namespace rep = receipts_report;
      put(rep::kSaleNumber, cell(reg::kSaleNumber));
      put(rep::kDate, cell(reg::kOpenDate));
      put(rep::kTime, cell(reg::kOpenTime));
      amount(reg::kDue, rep::kAmount);
      const std::string unp(cell(reg::kUnp));
      std::string part = letters ? letters(unp) : std::string();
      if (part.size() < 4) part.resize(4, ' ');
      part += data::CopyStr(unp, 10, 4);
      part += ' ';
      part += cell(reg::kWorkplace);
      put(rep::kPayment, part);
      put(rep::kInvoiceNumber, cell(reg::kInvoiceNumber));
      put(rep::kClient, cell(reg::kClientRef));
      put(rep::kNotation, cell(reg::kPartNumber));
      break;
    }
    case 4:
    case 5:
      for (const CopiedColumn& c : kReversalColumns) copy(c.to, c.from);
      amount(data::storno_register::kValue, reversal_report::kAmount);
      break;
    case 21:
      for (const CopiedColumn& c : kSoldItemColumns) copy(c.to, c.from);
      amount(data::items_register::kValue, sold_items_report::kAmount);
      break;
    case 601:
      // The invoices report keeps the register's columns.
      for (int32_t c = 1; c <= source.ColumnCount; ++c) copy(c, c);
      amount(data::invoice_register::kAmount, data::invoice_register::kAmount);
      break;
    default: break;
  }
}

// The sum columns of the browser's total row of a register copy.
bool BrowserSumColumns(int32_t view, int32_t& sum, int32_t& sum2) {
  switch (view) {
    case 1: sum = data::sales_register::kDue, sum2 = data::sales_register::kVat; return true;
    case 2: sum = data::payments_register::kDue, sum2 = data::payments_register::kVat; return true;
    case 3: case 4: case 5: sum = data::line_register::kValue, sum2 = data::line_register::kVat; return true;
    case 101: sum = data::service_register::kAmount, sum2 = 0; return true;
    case 601: sum = data::invoice_register::kAmount, sum2 = 0; return true;
    default: return false;
  }
}

// The widths of the report tables a report fills itself (the others are
// copies of a REPORTS table); empty for the others.
const char* MadeReportTableWidths(int32_t code) {
  switch (code) {
    case 1: return "10,11,12,14,14,13,25,10";
    case 4: case 5: return "9,11,7,43,6,10,10";
    case 21: return "9,7,43,8,14,10,10";
    case 601: return "13,11,11,22,9,5,5,26,12,25";
    default: return "";
  }
}

// The report table of a code; for the browser (browser true) the table would
// be deleted unread, so only what the browser reads is made: the payment
// summary's total row. True when the table (or, for the browser, what it
// would have been made from) is there. A table the report fills itself
// (MadeReportTableWidths) is made as BuildReport opens it.
bool MakeReportTable(int32_t code, bool browser) {
  auto copy_of = [browser](const std::string& source) {
    return browser && platform::file_exists(data::DataFileName(source)) ? true
                                                                        : data::CopyTableFiles(source, ReportTableName);
  };
  switch (code) {
    case 1: case 4: case 5: case 21: case 601: return true;
    case 2: case 101: case 200: return copy_of(data::ReportCopyName(code));
    case 11:
      AddReportFooter(PaymentReportName, payment_summary::kTotal, 0, ReportTotal, ReportTotal2);
      return copy_of(PaymentReportName);
    default: return false;
  }
}

}  // namespace

void AddReportFooter(const std::string& table, int32_t sumColumn, int32_t sumColumn2, double& total,
                     double& total2) {
  total = 0;
  total2 = 0;
  data::BaseFObj t;
  if (!t.Open(table)) return;
  data::FMTObj layout;
  layout.AssignLayout(*t.Format);
  ForEachTableRow(t, 1, t.LastRecord, [&](int32_t r, std::string_view record) {
    total += CellNumber(layout, record, sumColumn);
    if (sumColumn2 != 0) total2 += CellNumber(layout, record, sumColumn2);
    if (r > 2) ++ReportRowCount;
    return !data::ErrorPending();
  });
  t.FillBuffer('=');
  t.WriteRecord(t.LastRecord + 1);
  t.FillBuffer(' ');
  t.PutCell(1, data::IntToShortStr(ReportRowCount) + Cp(" реда"));
  t.PutCell(2, Cp(" Сбор:"));
  t.PutCell(sumColumn, data::FloatToDecimalsStr(total, 2));
  if (sumColumn2 != 0) t.PutCell(sumColumn2, data::FloatToDecimalsStr(total2, 2));
  t.WriteRecord(t.LastRecord + 1);
}

void BuildReport(int32_t code, const PaymentLettersFn& letters) {
  ReportRowCount = 0;
  ReportTableName = ReportTableFile(code);
  const int32_t view = mainwindow::BrowserViewId;
  const bool made = MakeReportTable(code, view != 0);
  int32_t sum = 0, sum2 = 0;
  if (view > 0 && BrowserSumColumns(view, sum, sum2))
    AddReportFooter(data::ReportCopyName(view), sum, sum2, ReportTotal, ReportTotal2);
  if (!made || data::ErrorPending()) return;
  if (view == 0) {
    data::BaseFObj out;
    // A table the report fills is made again over the one of its last run
    // as it is opened.
    const std::string widths = MadeReportTableWidths(code);
    if (widths.empty() ? !out.Open(ReportTableName) : !data::RemakeTableFromWidthStr(ReportTableName, widths, out))
      return;
    WriteViewerHead(out, code);
    // The report text is written with the table: the head read back, then
    // each row as it is made.
    TextExport text;
    if (!data::ErrorPending() && text.Open(kReportTextFile, out.TableName))
      ForEachTableRow(out, 1, out.LastRecord, [&](int32_t, std::string_view record) {
        text.Line(record);
        return text.Ok();
      });
    const RegisterKind kind = ReportSource(code);
    data::BaseFObj source;
    if (kind != 0 && source.Open(data::ReportCopyName(kind))) {
      data::FMTObj source_layout, out_layout;
      source_layout.AssignLayout(*source.Format);
      out_layout.AssignLayout(*out.Format);
      double total = 0;
      std::string rows, row;
      int32_t pending = 0;
      auto flush = [&] {
        if (pending > 0) out.WriteBlock(out.LastRecord + 1, pending, rows);
        rows.clear();
        pending = 0;
      };
      ForEachTableRow(source, 3, source.LastRecord, [&](int32_t, std::string_view record) {
        ReportRow(code, source_layout, record, out_layout, letters, total, row);
        rows += row;
        text.Line(row);
        ++ReportRowCount;
        if (++pending >= 2000) flush();
        return !data::ErrorPending();
      });
      flush();
      auto write_last = [&] {
        out.WriteRecord(out.LastRecord + 1);
        text.Line(out.Buffer);
      };
      out.FillBuffer('=');
      write_last();
      out.FillBuffer(' ');
      out.PutCell(1, data::IntToShortStr(ReportRowCount) + Cp(" реда"));
      const int32_t total_col = code == 1                ? receipts_report::kAmount
                                : code == 4 || code == 5 ? reversal_report::kAmount
                                : code == 21             ? sold_items_report::kAmount
                                                         : 0;
      if (total_col != 0) out.PutCell(total_col, Amount8(total));
      write_last();
    }
    text.Close();
    LastReportTableName = ReportTableName;
  }
  if (view != 0) data::DeleteTableFiles(ReportTableName);
}

std::string PaymentLetters(ExtractSet& set, const std::string& unp) {
  if (set.payment_unps.empty()) {
    data::BaseFObj copy;
    if (!copy.Open(data::ReportCopyName(data::payments_register::kKind))) return {};
    data::FMTObj layout;
    layout.AssignLayout(*copy.Format);
    std::string scratch;
    ForEachTableRow(copy, 0, copy.LastRecord, [&](int32_t r, std::string_view record) {
      set.payment_unps.push_back(RecordCell(layout, record, data::payments_register::kUnp));
      set.payment_letters.push_back(RecordCell(layout, record, data::payments_register::kPaymentKind));
      if (r >= 1) set.first_payment_row.Insert(UpperKey(set.payment_unps.back(), scratch), r);
      return !data::ErrorPending();
    });
  }
  std::string scratch;
  const int32_t hit = set.first_payment_row.Find(UpperKey(unp, scratch));
  if (hit == 0) return {};
  const int32_t last_row = static_cast<int32_t>(set.payment_unps.size()) - 1;
  // The run of the hit's key, at most 10 rows before and after.
  auto key_at = [&](int32_t r) {
    return r >= 0 && r <= last_row ? set.payment_unps[static_cast<std::size_t>(r)] : std::string();
  };
  int32_t first = hit, last = hit;
  FindKeyRun(last_row, 10, key_at, last, first);
  std::string letters = set.payment_letters[static_cast<std::size_t>(hit)];
  for (int32_t r = hit + 1; r <= last; ++r) letters += set.payment_letters[static_cast<std::size_t>(r)];
  return letters;
}

namespace {

// The payment letter of a cross-register report from the period's payment kind.
std::string CrossPaymentFilter(int32_t code) {
  const std::string& kind = ReportPeriod.PaymentFilter;
  if (!kind.empty() && kind[0] == '!') return kind;
  if (code == 4 || code == 5 || code == 11) return {};
  const char letter = data::PaymentKindCode(kind);
  if (letter == 0) return std::string(1, data::kCashPaymentCode);
  if (letter == '.') return {};
  return std::string(1, letter);
}

void PopAllTables() {
  while (data::OpenTableCount > 0 && !data::ErrorPending()) data::PopTable();
}

}  // namespace

void BuildCrossRegisterReport(int32_t code, int32_t keep) {
  const std::string browser_filter = ReportPaymentFilter;
  data::CancelFlag = 0;
  {
    ExtractSet set;
    for (RegisterKind kind : {1, 2, 3, 101, 601})
      if (!data::ErrorPending()) CollectRegisterMonths(set, kind);
    // With keep 0 the copies are deleted at the end: only those the report
    // reads (its rows, the payment letters, the browser's total row) are
    // written.
    const RegisterKind view = mainwindow::BrowserViewId;
    for (RegisterKind kind : {1, 2, 3, 4, 5, 601, 101})
      CopyRegisterHeader(set, kind,
                         keep != 0 || kind == view || kind == ReportSource(code) || kind == code ||
                             (code == 1 && kind == 2));
    CreatePaymentReport();
    ReportPaymentFilter = CrossPaymentFilter(code);
    ReportDate1 = ReportPeriod.FromDate;
    ReportDate2 = ReportPeriod.ToDate;
    set.summary.Open(PaymentReportName);
    // The payment-kind extract copies no invoices, the other copies them
    // first: either way the invoices copy is whole before any receipt.
    set.join_receipts = true;
    if (!ReportPaymentFilter.empty())
      ExtractByPaymentKind(set);
    else
      ExtractAllRegisters(set);
    set.summary.Close();
    JoinInvoicesIntoReceipts(set);
    for (auto& [kind, target] : set.targets) target->Close();
    BuildReport(code, [&set](const std::string& unp) { return PaymentLetters(set, unp); });
    CloseExtractSet(set);
  }
  PopAllTables();
  AppliedPaymentFilter = ReportPaymentFilter;
  ReportPaymentFilter = browser_filter;
  if (keep == 0) DeleteReportFiles();
  DeleteTempReportFiles();
}

void BuildRegisterExtract(RegisterKind kind, int32_t keep) {
  if (kind != 4 && kind != 5 && kind != 101 && kind != 200 && kind != 601) return;
  const std::string browser_filter = ReportPaymentFilter;
  data::CancelFlag = 0;
  {
    ExtractSet set;
    CollectRegisterMonths(set, kind);
    CopyRegisterHeader(set, kind);
    ReportDate1 = ReportPeriod.FromDate;
    ReportDate2 = ReportPeriod.ToDate;
    if (kind == 101) set.summary.Open(data::ReportCopyName(102));
    BuildSingleRegisterExtract(set, kind);
    set.summary.Close();
    for (auto& [k, target] : set.targets) target->Close();
    BuildReport(kind, {});
    CloseExtractSet(set);
  }
  AppliedPaymentFilter = ReportPaymentFilter;
  ReportPaymentFilter = browser_filter;
  if (keep == 0) data::DeleteTableFiles(data::ReportCopyName(kind));
  DeleteTempReportFiles();
}

namespace {

// The head rows the title page puts in front of a register copy of kind: the
// title, the period, the operator, the payment kind and a "-" row, made in
// t's buffer (which they leave as the "-" row).
std::vector<std::string> TitlePageRows(RegisterKind kind, data::BaseFObj& t) {
  struct Title {
    const char* text;
    int32_t column;
  };
  Title title{"", 1};
  switch (kind) {
    case 1: title = {"Издадени бонове", 3}; break;
    case 2: title = {"Плащания", 1}; break;
    case 3: title = {"Продадени позиции", 4}; break;
    case 4: title = {"Сторнирани бонове", 4}; break;
    case 5: title = {"Анулирани бонове", 4}; break;
    case 101: title = {"Служебни суми", 6}; break;
    case 102: title = {"Видове плащане", 2}; break;
    case 200: title = {"Събития", 4}; break;
    case 300: title = {"Приключвания", 1}; break;
    case 301: title = {"Външни поръчки", 5}; break;
    case 601: title = {"Фактури", 4}; break;
    default: break;
  }
  std::vector<std::string> rows;
  auto line = [&](const std::string& text) {
    t.FillBuffer(' ');
    t.PutCell(title.column, text);
    rows.push_back(t.Buffer);
  };
  line(Cp(title.text));
  auto short_date = [](const std::string& d) { return d.size() >= 10 ? d.substr(0, 6) + d.substr(8) : d; };
  if (kind == 300 || kind == 301)
    line(Cp("за ") + data::IntToShortStr(platform::GetLocalTime().wYear));
  else
    line(short_date(ReportPeriod.FromDate) + " - " + short_date(ReportPeriod.ToDate));
  line(Cp("Оператор: ") + (data::ReportOperatorFilter.empty() ? Cp("всички") : data::ReportOperatorFilter));
  if (kind != 4 && kind != 5 && kind != 200 && kind != 300 && kind != 301)
    line(Cp("Вид плащане: ") + (AppliedPaymentFilter.empty() ? Cp("всички") : AppliedPaymentFilter));
  t.FillBuffer('-');
  rows.push_back(t.Buffer);
  return rows;
}

// The title page put in the copy itself: its rows read, the file cut after
// record 0 (made blank, as a new table's), and the head and the rows written
// after it. The copy ends as a new table of its layout with the head and its
// rows would be, copied over it.
bool AddTitlePageInPlace(RegisterKind kind, const std::string& copy, int32_t& headRows, int32_t& last) {
  data::BaseFObj t;
  if (!t.Open(copy)) return false;
  const int32_t per_block = std::max(1, data::kBlockBytes / t.record_length());
  std::string rows;
  for (int32_t r = 1; r <= t.LastRecord && !data::ErrorPending();) {
    std::string block;
    int32_t bytes = 0;
    const int32_t n = t.ReadBlock(r, std::min(per_block, t.LastRecord - r + 1), bytes, block);
    if (n <= 0) break;
    rows += block;
    r += n;
  }
  if (data::ErrorPending()) return true;
  const std::size_t length = static_cast<std::size_t>(t.record_length());
  const std::string blank(length, ' ');
  std::string record0(length, '\0');
  t.DataFile.File.read_at(0, record0.data(), static_cast<int64_t>(length));
  data::NoteTableRewritten(t.TableName);
  if (!t.TruncateAt(1)) return true;
  if (record0 != blank && !t.DataFile.File.write_at(0, blank.data(), static_cast<int64_t>(length))) {
    data::FatalError(data::kErrWriteFile, t.TableName);
    return true;
  }
  int32_t row = 1;
  for (std::string& head : TitlePageRows(kind, t)) t.WriteRecordFrom(row++, head);
  headRows = t.LastRecord + 2;
  for (std::size_t at = 0; at < rows.size() && !data::ErrorPending();) {
    const int32_t n = static_cast<int32_t>(std::min<std::size_t>(per_block, (rows.size() - at) / length));
    std::string block = rows.substr(at, static_cast<std::size_t>(n) * length);
    if (t.WriteBlock(t.LastRecord + 1, n, block) != n) {
      data::FatalError(data::kErrWriteFile, t.TableName);
      break;
    }
    at += static_cast<std::size_t>(n) * length;
  }
  last = t.LastRecord;
  return true;
}

}  // namespace

void AddTitlePage(RegisterKind kind, int32_t& headRows, int32_t& last) {
  headRows = 0;
  last = 0;
  const std::string copy = data::ReportCopyName(kind);
  data::FMTObj layout;
  if (!data::TableExists(copy) || !data::LoadFormatObj(layout, copy)) return;
  // The copy keeps its format file when a new table of its layout would have
  // the same one (as it has, but for a hand-edited one).
  std::string format;
  if (platform::read_whole_file(data::FormatFileName(copy), format) && format == data::FormatFileText(layout) &&
      AddTitlePageInPlace(kind, copy, headRows, last))
    return;
  const std::string temp = data::TempTableName();
  if (!data::CreateTableFiles(layout, temp)) return;
  {
    data::BaseFObj t;
    if (!t.Open(temp)) return;
    int32_t row = 1;
    for (std::string& head : TitlePageRows(kind, t)) t.WriteRecordFrom(row++, head);
    headRows = t.LastRecord + 2;
    data::BaseFObj source;
    if (!source.Open(copy)) return;
    source.AppendRowsTo(t, 0);
    last = t.LastRecord;
  }
  data::CopyTableFiles(temp, copy);
  data::DeleteTableFiles(temp);
}

void DeleteReportFiles() {
  for (RegisterKind kind : {1, 2, 3, 4, 5, 101, 102, 200, 300, 301, 601}) data::DeleteTableFiles(data::ReportCopyName(kind));
  data::DeleteTableFiles(data::ExtractTableFileName());
  if (!mainwindow::TempTable2Path.empty()) data::DeleteTableFiles(mainwindow::TempTable2Path);
}

void DeleteTempReportFiles() {
  int32_t n = 0;
  for (RegisterKind kind : {1, 2, 3, 4, 5, 101, 200, 601}) {
    if (++n > 5 && data::ErrorPending()) return;
    const std::string name = data::TempReportName(kind);
    if (data::FileExistsStr(name)) data::DeleteTableFiles(name);
  }
}

}  // namespace orvel::admin
