// The reports against a plain reading of the extraction: every register
// collected into its temporary table month by month, every row moved one
// record at a time through the table layer, and every linked row, payment
// summary row, payment letter and invoice found by scanning from the first
// record. On generated registers, for every report code, filter and kind of
// period, the program's reports must leave byte for byte the same REPORTS
// copies, report tables and report text.
#include <gtest/gtest.h>

#include <cmath>

#include "admin/register_extract.h"
#include "admin/report_fixture_test.h"
#include "admin/report_schema.h"
#include "admin/report_tables.h"
#include "data/data_dirs.h"
#include "data/register_day_index.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "data/table_status.h"

namespace orvel::admin::testing {
namespace {

// The УНП leads the rows of the sales, the payments and the items registers.
constexpr int32_t kUnpColumn = data::sales_register::kUnp;

using data::BaseFObj;
using data::RegisterKind;

// ---- The plain reading ----

struct Slot {
  BaseFObj* table = nullptr;
  RegisterKind kind = 0;
  double total = 0;
};

class PlainExtract {
 public:
  // The temporary of a register made in memory, written out and scrambled.
  static void create_temp(RegisterKind kind) {
    const std::string name = data::TempReportName(kind);
    data::VDiskCreateTableFromWidthStr(name, data::RegisterWidths(kind));
    data::VTableObj* t = nullptr;
    int32_t index = -1;
    data::VDiskFind(name, t, index);
    ASSERT_NE(t, nullptr);
    t->InitHeader(data::RegisterTitles(kind), 1);
    data::VDiskFlushTable(*t, name, true);
    data::VDiskCloseTable(name);
    if (data::DefaultScrambled) data::ScrambleTableOn(name);
  }

  static void collect(RegisterKind kind) {
    create_temp(kind);
    const std::string temp = data::TempReportName(kind);
    BaseFObj target;
    ASSERT_TRUE(target.Open(temp));
    int32_t month = ReportPeriod.Month1, year = ReportPeriod.Year1;
    for (int32_t step = 1;; ++step) {
      const std::string period = data::IntToStrZeroPad(year, 4).substr(2, 2) + data::IntToStrZeroPad(month, 2);
      const std::string file = data::RegisterFileName(period, kind);
      if (data::FileExistsStr(file)) {
        BaseFObj source;
        ASSERT_TRUE(source.Open(file));
        source.AppendRowsTo(target, 2);
      }
      if (step >= 721 || (month == ReportPeriod.Month2 && year == ReportPeriod.Year2)) break;
      if (++month > 12) month = 1, ++year;
    }
  }

  static void copy_header(RegisterKind kind) {
    data::FMTObj fmt;
    ASSERT_TRUE(data::LoadFormatObj(fmt, data::TempReportName(kind)));
    const std::string copy = data::ReportCopyName(kind);
    ASSERT_TRUE(data::CreateTableFiles(fmt, copy));
    BaseFObj source, target;
    ASSERT_TRUE(source.Open(data::TempReportName(kind)));
    ASSERT_TRUE(target.Open(copy));
    for (int32_t r = 1; r <= 2; ++r) {
      source.ReadRecord(r);
      target.WriteRecordFrom(r, source.Buffer);
    }
  }

  void open(const std::vector<RegisterKind>& kinds) {
    for (RegisterKind kind : kinds) {
      sources_[kind] = std::make_unique<BaseFObj>();
      targets_[kind] = std::make_unique<BaseFObj>();
      ASSERT_TRUE(sources_[kind]->Open(data::TempReportName(kind)));
      ASSERT_TRUE(targets_[kind]->Open(data::ReportCopyName(kind)));
      source_[kind] = Slot{sources_[kind].get(), kind, 0};
      target_[kind] = Slot{targets_[kind].get(), kind, 0};
    }
  }
  void open_summary() {
    summary_ = std::make_unique<BaseFObj>();
    if (!data::TableExists(PaymentReportName) || !summary_->Open(PaymentReportName)) summary_.reset();
  }
  void close() {
    sources_.clear();
    targets_.clear();
    summary_.reset();
  }

  // The summary row of a letter: the row filter from record 3 on.
  void add_to_summary(RegisterKind kind, const std::string& letter, double amount) {
    if (!summary_ || (kind != 2 && kind != 101)) return;
    BaseFObj& t = *summary_;
    const std::string key = kind == 2 ? letter : "P";
    data::SetFilter(key, 1, 2, 1, 1);
    int32_t row = 2;
    std::string text;
    data::FilterFindNext(t, row, text);
    const bool found = row > 2;
    std::string cell;
    if (!found) {
      row = t.LastRecord + 1;
      t.FillBuffer(' ');
    } else {
      t.ReadRecord(row);
    }
    auto number = [&](int32_t col) {
      t.ExtractCell(t.Buffer, col, cell);
      return cell;
    };
    if (kind == 2) {
      std::string name;
      double sum = amount;
      int32_t count = 1;
      if (found) {
        name = number(payment_summary::kName);
        sum = t.GetFloatCell(payment_summary::kTotal) + amount;
        count = data::StrToIntOrZero(number(payment_summary::kCount)) + 1;
      } else {
        int32_t r = 0;
        data::LookupCellAny(letter, data::payment_kinds::kFile, data::payment_kinds::kCode, data::payment_kinds::kName,
                            r, name);
      }
      t.PutCell(payment_summary::kCode, letter);
      t.PutCell(payment_summary::kName, name);
      t.PutCell(payment_summary::kTotal, data::FloatToStrTrimmed(sum));
      t.PutCell(payment_summary::kCount, data::IntToShortStr(count));
      PaymentTotal += amount;
    } else {
      if (!found) t.PutCell(payment_summary::kCode, key);
      const double sum = t.GetFloatCell(payment_summary::kServiceTotal) + amount;
      const int32_t count = data::StrToIntOrZero(number(payment_summary::kServiceCount)) + 1;
      t.PutCell(payment_summary::kServiceTotal, data::FloatToStrTrimmed(sum));
      t.PutCell(payment_summary::kServiceCount, data::IntToShortStr(count));
      ServiceSumTotal = sum;
    }
    t.WriteRecord(row);
  }

  void add_slot_row(Slot& slot) {
    const int32_t sum = RegisterSumColumn(slot.kind);
    if (sum == 0) return;
    const double amount = slot.table->GetFloatCell(sum);
    slot.total += amount;
    std::string letter;
    if (slot.kind == 2) slot.table->ExtractCell(slot.table->Buffer, data::payments_register::kPaymentKind, letter);
    add_to_summary(slot.kind, slot.kind == 2 ? letter : std::string(), amount);
  }

  void copy_row(RegisterKind kind, int32_t row) {
    BaseFObj& s = *source_[kind].table;
    BaseFObj& t = *target_[kind].table;
    s.ReadRecord(row);
    t.Buffer = s.Buffer;
    t.WriteRecord(t.LastRecord + 1);
    add_slot_row(target_[kind]);
  }

  void copy_matching(RegisterKind kind, const RegisterFilter& filter) {
    if (!source_.count(kind)) return;
    BaseFObj& s = *source_[kind].table;
    for (int32_t r = 3; r <= s.LastRecord; ++r) {
      s.ReadRecord(r);
      if (RecordMatchesFilter(filter, *s.Format, s.Buffer)) copy_row(kind, r);
    }
  }

  static std::string cell(BaseFObj& t, int32_t row, int32_t col) {
    std::string c;
    t.GetCell(row, col, c);
    return c;
  }
  static void key_run(BaseFObj& t, int32_t hit, int32_t range, int32_t& first, int32_t& last) {
    first = hit;
    FindKeyRun(t.LastRecord, range, [&](int32_t r) { return cell(t, r, kUnpColumn); }, last, first);
  }
  // The first record from 1 on whose УНП equals key (the row filter).
  static int32_t scan_first(BaseFObj& t, const std::string& key) {
    data::SetFilter(key, kUnpColumn, 2, 1, 1);
    for (int32_t r = 1; r <= t.LastRecord; ++r) {
      std::string c = cell(t, r, kUnpColumn);
      if (data::FilterMatch(c)) return r;
    }
    return 0;
  }

  void copy_linked_run(RegisterKind kind, const std::string& unp) {
    BaseFObj& s = *source_[kind].table;
    const int32_t hit = scan_first(s, unp);
    if (hit <= 0) return;
    int32_t first = 0, last = 0;
    key_run(s, hit, s.LastRecord, first, last);
    for (int32_t r = first; r <= last; ++r) copy_row(kind, r);
  }

  // Above 0.2 in cents (0.20 is not above it).
  void check(double difference, const char* which) {
    if (data::RoundFloat(2, difference) > 0.2) data::FatalError(data::kErrBadRegisterCheck, data::RegsDirName + " - " + which);
  }

  void goods(const RegisterFilter& filter) {
    BaseFObj& s = *source_[2].table;
    for (int32_t r = 3; r <= s.LastRecord; ++r) {
      s.ReadRecord(r);
      if (!RecordMatchesFilter(filter, *s.Format, s.Buffer)) continue;
      const std::string unp = cell(s, r, kUnpColumn);
      int32_t first = 0, last = 0;
      key_run(s, r, s.LastRecord, first, last);
      r = last;
      copy_linked_run(3, unp);
    }
    check(std::fabs(target_[3].total - target_[1].total), "f");
  }

  void all_registers() {
    PaymentTotal = 0;
    ServiceSumTotal = 0;
    RegisterFilter f;
    BuildRegisterFilter(f, data::sales_register::kKind, data::sales_register::kOpenDate, 3, "", "");
    copy_matching(1, f);
    BuildRegisterFilter(f, data::payments_register::kKind, data::payments_register::kOpenDate, 3, "", "");
    copy_matching(2, f);
    const double d1 = target_[2].total - target_[1].total;
    if (target_[1].table->LastRecord > 2) {
      BuildRegisterFilter(f, data::payments_register::kKind, data::payments_register::kOpenDate, 3, "", "");
      goods(f);
    }
    const double d2 = target_[3].total - target_[1].total;
    BuildRegisterFilter(f, data::service_register::kKind, data::service_register::kDate, 3, "", "");
    copy_matching(101, f);
    BuildRegisterFilter(f, data::invoice_register::kKind, data::invoice_register::kInvoiceDate, 3, "", "");
    copy_matching(601, f);
    check(std::fabs(target_[2].total - PaymentTotal) + std::fabs(target_[101].total - ServiceSumTotal), "nf");
    check(std::fabs(d2) + std::fabs(d1), "f");
  }

  void by_payment_kind() {
    RegisterFilter f;
    BuildRegisterFilter(f, data::payments_register::kKind, data::payments_register::kOpenDate, 3, "", "");
    BaseFObj& s = *source_[2].table;
    for (int32_t r = 3; r <= s.LastRecord; ++r) {
      s.ReadRecord(r);
      if (!RecordMatchesFilter(f, *s.Format, s.Buffer)) continue;
      int32_t first = 0, last = 0;
      key_run(s, r, s.LastRecord, first, last);
      const std::string unp = cell(s, r, kUnpColumn);
      for (int32_t k = first; k <= last; ++k) copy_row(2, k);
      copy_linked_run(1, unp);
      copy_linked_run(3, unp);
      r = last;
    }
    check(std::fabs(target_[2].total - target_[1].total) + std::fabs(target_[3].total - target_[1].total), "f");
    if (data::UpperCaseStr(ReportPaymentFilter) == "P") {
      BuildRegisterFilter(f, data::service_register::kKind, data::service_register::kDate, 3, "", "");
      copy_matching(101, f);
    }
  }

  void single(RegisterKind kind) {
    if (kind == 101) ReportPaymentFilter = "P";
    if (kind == 4 || kind == 5) ReportPaymentFilter.clear();
    RegisterFilter f;
    BuildRegisterFilter(f, kind, RegisterDateColumn(kind), 3, "", "");
    copy_matching(kind, f);
  }

  static void join_invoices() {
    BaseFObj receipts, invoices;
    ASSERT_TRUE(receipts.Open(data::ReportCopyName(1)));
    ASSERT_TRUE(invoices.Open(data::ReportCopyName(601)));
    // The data rows: the titles and the "=" row are no receipts.
    for (int32_t r = 3; r <= receipts.LastRecord; ++r) {
      int32_t row = 1;
      namespace sales = data::sales_register;
      namespace invoice = data::invoice_register;
      if (!invoices.FindNext(cell(receipts, r, sales::kSaleNumber), row, invoice::kSaleNumber, true)) continue;
      std::string number = cell(invoices, row, invoice::kInvoiceNumber);
      std::string date = cell(invoices, row, invoice::kInvoiceDate);
      if (number.size() > 1 && data::UpperCaseStr(number.substr(0, 2)) == "Р."_cp && KeepReceiptInvoiceNumbers == 0) {
        number.clear();
        date.clear();
      }
      const std::string client_code = cell(invoices, row, invoice::kClientCode);
      const std::string client = cell(invoices, row, invoice::kClientName);
      receipts.ReadRecord(r);
      receipts.PutCell(sales::kInvoiceNumber, number);
      receipts.PutCell(sales::kInvoiceDate, date);
      receipts.PutCell(sales::kClientCode, client_code);
      receipts.PutCell(sales::kClientRef, client);
      receipts.WriteRecord(r);
    }
  }

  // The payment letters of a УНП in the payments copy.
  static std::string letters(const std::string& unp) {
    BaseFObj t;
    if (!t.Open(data::ReportCopyName(2))) return {};
    const int32_t hit = scan_first(t, unp);
    if (hit <= 0) return {};
    int32_t first = 0, last = 0;
    key_run(t, hit, 10, first, last);
    std::string out = cell(t, hit, data::payments_register::kPaymentKind);
    for (int32_t r = hit + 1; r <= last; ++r) out += cell(t, r, data::payments_register::kPaymentKind);
    return out;
  }

 private:
  std::map<RegisterKind, std::unique_ptr<BaseFObj>> sources_, targets_;
  std::map<RegisterKind, Slot> source_, target_;
  std::unique_ptr<BaseFObj> summary_;
};

// The report text as the table layer writes a table's rows.
void rewrite_report_text() {
  if (mainwindow::BrowserViewId != 0 || LastReportTableName.empty()) return;
  BaseFObj t;
  ASSERT_TRUE(t.Open(LastReportTableName));
  t.ExportTextFile(kReportTextFile, 0);
}

void plain_cross_report(int32_t code, int32_t keep) {
  const std::string browser_filter = ReportPaymentFilter;
  for (RegisterKind kind : {1, 2, 3, 4, 5, 101, 200, 601}) PlainExtract::collect(kind);
  for (RegisterKind kind : {1, 2, 3, 4, 5, 601, 101}) PlainExtract::copy_header(kind);
  CreatePaymentReport();
  const std::string& kind = ReportPeriod.PaymentFilter;
  if (!kind.empty() && kind[0] == '!') {
    ReportPaymentFilter = kind;
  } else if (code == 4 || code == 5 || code == 11) {
    ReportPaymentFilter.clear();
  } else {
    const char letter = data::PaymentKindCode(kind);
    ReportPaymentFilter = letter == 0 ? "P" : letter == '.' ? "" : std::string(1, letter);
  }
  ReportDate1 = ReportPeriod.FromDate;
  ReportDate2 = ReportPeriod.ToDate;
  {
    PlainExtract x;
    x.open({1, 2, 3, 4, 5, 101, 601});
    x.open_summary();
    if (!ReportPaymentFilter.empty())
      x.by_payment_kind();
    else
      x.all_registers();
    x.close();
  }
  PlainExtract::join_invoices();
  BuildReport(code, &PlainExtract::letters);
  rewrite_report_text();
  ReportPaymentFilter = browser_filter;
  if (keep == 0) DeleteReportFiles();
  DeleteTempReportFiles();
}

void plain_single_report(RegisterKind kind, int32_t keep) {
  const std::string browser_filter = ReportPaymentFilter;
  PlainExtract::collect(kind);
  PlainExtract::copy_header(kind);
  ReportDate1 = ReportPeriod.FromDate;
  ReportDate2 = ReportPeriod.ToDate;
  {
    PlainExtract x;
    x.open({kind});
    if (kind == 101) x.open_summary();
    x.single(kind);
    x.close();
  }
  BuildReport(kind, {});
  rewrite_report_text();
  ReportPaymentFilter = browser_filter;
  if (keep == 0) data::DeleteTableFiles(data::ReportCopyName(kind));
  DeleteTempReportFiles();
}

// ---- The cases ----

struct Case {
  int32_t code;
  const char* from;
  const char* to;
  const char* payment;   // ReportPeriod.PaymentFilter (UTF-8)
  const char* letter;    // ReportPaymentFilter as the browser shows it
  const char* op;        // ReportOperatorFilter
  const char* serial;    // ReportSerialFilter
  int32_t view;          // BrowserViewId
  int32_t keep = 1;      // 0: the REPORTS copies are deleted when the report is done
};

class OracleFixture : public ReportTest {
 protected:
  // Runs the case's report by the plain reading and by the program on the
  // registers as they stand, and compares what each leaves.
  static void expect_plain_reading(const Case& c);
};

void OracleFixture::expect_plain_reading(const Case& c) {
  auto setup = [&] {
    SetReportPeriod(c.from, c.to);
    ReportPeriod.PaymentFilter = platform::utf8_to_cp1251(c.payment);
    ReportPaymentFilter = c.letter;
    data::ReportOperatorFilter = c.op;
    ReportSerialFilter = c.serial;
    mainwindow::BrowserViewId = c.view;
    KeepReceiptInvoiceNumbers = 0;
    ReportRowCount = 0;
    ReportTotal = ReportTotal2 = 0;
  };
  const bool cross = c.code == 1 || c.code == 2 || c.code == 11 || c.code == 21;
  setup();
  ASSERT_TRUE(run([&] { cross ? plain_cross_report(c.code, c.keep) : plain_single_report(c.code, c.keep); }));
  const auto expected = report_files();
  const double total = ReportTotal, total2 = ReportTotal2;
  const int32_t rows = ReportRowCount;
  const std::string filter = ReportPaymentFilter;
  remove_report_files();

  setup();
  ASSERT_TRUE(run([&] { cross ? BuildCrossRegisterReport(c.code, c.keep) : BuildRegisterExtract(c.code, c.keep); }));
  const auto actual = report_files();
  ASSERT_EQ(data::LastErrorCode, 0);
  // The period and the filters leave rows to compare.
  bool rows_copied = false;
  for (const auto& [name, bytes] : expected) {
    BaseFObj t;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".TLK" && t.Open(name)) rows_copied |= t.LastRecord > 2;
  }
  EXPECT_TRUE(rows_copied);
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(actual.count(name));
    EXPECT_TRUE(actual.at(name) == bytes) << "differs";
  }
  EXPECT_EQ(actual.size(), expected.size());
  EXPECT_EQ(ReportTotal, total);
  EXPECT_EQ(ReportTotal2, total2);
  EXPECT_EQ(ReportRowCount, rows);
  EXPECT_EQ(ReportPaymentFilter, filter);
  remove_report_files();
}

class OracleTest : public OracleFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(OracleTest, TheReportsLeaveWhatAPlainReadingLeaves) {
  generate();
  expect_plain_reading(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, OracleTest,
    ::testing::Values(
        // The cross reports over a month, a day, a span of months and the
        // whole generated time, with each kind of payment filter.
        Case{1, "01.01.2024", "31.01.2024", "ВСИЧКИ", "", "", "", 0},
        Case{1, "15.01.2024", "10.02.2024", "КАРТА", "D", "", "", 0},
        Case{1, "1.2.2024", "29.2.2024", "БРОЙ", "P", "0002", "", 0},
        Case{1, "03.02.2024", "03.02.2024", "!D", "", "", "DT000002", 0},
        Case{1, "01.01.2024", "29.02.2024", "НЯМА ТАКЪВ", "", "", "", 1},
        Case{2, "01.01.2024", "31.01.2024", "КАРТА", "D", "", "", 0},
        Case{2, "10.01.2024", "20.02.2024", "ВСИЧКИ", "", "0003", "", 2},
        Case{11, "01.01.2024", "31.01.2024", "КАРТА", "D", "", "", 0},
        Case{11, "05.02.2024", "05.02.2024", "", "", "", "", 102},
        Case{11, "01.01.2024", "29.02.2024", "!P", "", "0001", "DT000001", 0},
        Case{21, "01.02.2024", "29.02.2024", "ВСИЧКИ", "", "", "", 0},
        Case{21, "20.01.2024", "10.02.2024", "КАРТА", "D", "0002", "", 3},
        Case{21, "01.01.2024", "31.01.2024", "БРОЙ", "P", "", "DT000002", 0},
        // Reports whose copies are deleted when they are done.
        Case{1, "01.01.2024", "31.01.2024", "ВСИЧКИ", "", "", "", 0, 0},
        Case{11, "01.01.2024", "29.02.2024", "", "", "", "", 0, 0},
        Case{21, "01.02.2024", "29.02.2024", "КАРТА", "D", "", "", 0, 0},
        // The single registers, with the browser's payment filter set.
        Case{4, "01.01.2024", "29.02.2024", "КАРТА", "D", "", "", 0},
        Case{4, "01.02.2024", "10.02.2024", "", "", "0002", "", 4},
        Case{5, "01.01.2024", "31.01.2024", "", "", "", "", 0},
        Case{5, "15.01.2024", "15.02.2024", "", "", "0003", "DT000002", 5},
        Case{101, "01.01.2024", "31.01.2024", "КАРТА", "D", "", "", 0},
        Case{101, "01.02.2024", "29.02.2024", "", "", "0001", "DT000001", 101},
        Case{200, "01.01.2024", "10.01.2024", "", "", "", "", 0},
        Case{200, "01.02.2024", "29.02.2024", "", "", "0001", "", 200},
        Case{601, "01.01.2024", "29.02.2024", "", "", "", "", 0},
        Case{601, "01.02.2024", "29.02.2024", "", "P", "0002", "", 601}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return "Code" + std::to_string(info.param.code) + "_" + std::to_string(info.index);
    });

// A report table is made over the one an earlier report of its code left:
// after a report of two months, a report of one day leaves what it leaves
// made from nothing.
TEST_F(OracleFixture, AReportOverTheLongerOneOfItsCodeLeavesOnlyItsOwnRows) {
  generate();
  struct Report {
    int32_t code;
    bool cross;
  };
  for (const Report& report : {Report{1, true}, Report{21, true}, Report{4, false}, Report{601, false}}) {
    SCOPED_TRACE(report.code);
    auto build = [&](const char* from, const char* to) {
      SetReportPeriod(from, to);
      ReportPeriod.PaymentFilter.clear();
      ReportPaymentFilter.clear();
      mainwindow::BrowserViewId = 0;
      return run([&] { report.cross ? BuildCrossRegisterReport(report.code, 1) : BuildRegisterExtract(report.code, 1); });
    };
    ASSERT_TRUE(build("05.02.2024", "05.02.2024"));
    const auto alone = report_files();
    remove_report_files();
    ASSERT_TRUE(build("01.01.2024", "29.02.2024"));
    ASSERT_TRUE(platform::file_exists(ReportTableFile(report.code)));
    ASSERT_TRUE(build("05.02.2024", "05.02.2024"));
    const auto after = report_files();
    remove_report_files();
    ASSERT_EQ(data::LastErrorCode, 0);
    for (const auto& [name, bytes] : alone) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(after.count(name));
      EXPECT_TRUE(after.at(name) == bytes) << "differs";
    }
    EXPECT_EQ(after.size(), alone.size());
  }
}

// ---- The day indexes ----

// The registers' day indexes choose the rows a report reads; these cases
// change the registers around them so that an index which went wrong would
// lose rows the plain reading finds.
class DayIndexOracleTest : public OracleFixture {
 protected:
  static constexpr RegisterKind kDated[] = {1, 2, 4, 5, 101, 601};

  // Every row of February dated day (on the column the period compares) gets
  // the date to, written in place.
  static void redate(const std::string& day, const std::string& to) {
    for (RegisterKind kind : kDated) {
      BaseFObj t;
      ASSERT_TRUE(t.Open(data::RegisterFileName("2402", kind)));
      const int32_t column = RegisterDateColumn(kind);
      std::string cell;
      for (int32_t r = 3; r <= t.LastRecord; ++r) {
        t.GetCell(r, column, cell);
        if (cell == day) {
          ASSERT_TRUE(t.SetCell(r, column, to));
        }
      }
    }
  }
  // The plain records of February from the first of day on, cut off each
  // register (the sold items from the first row of that day's first sale).
  static std::map<RegisterKind, std::vector<std::string>> cut_from(const std::string& day) {
    std::map<RegisterKind, std::vector<std::string>> cut;
    std::string first_unp;
    for (RegisterKind kind : {1, 2, 4, 5, 101, 601, 3}) {
      BaseFObj t;
      EXPECT_TRUE(t.Open(data::RegisterFileName("2402", kind)));
      const int32_t column = kind == 3 ? kUnpColumn : RegisterDateColumn(kind);
      int32_t from = t.LastRecord + 1;
      std::string cell;
      for (int32_t r = 3; r <= t.LastRecord && from > t.LastRecord; ++r) {
        t.GetCell(r, column, cell);
        if (kind == 3 ? cell != first_unp : cell != day) continue;
        from = r;
        if (kind == 1) t.GetCell(r, kUnpColumn, first_unp);
      }
      for (int32_t r = from; r <= t.LastRecord; ++r) {
        t.ReadRecord(r);
        cut[kind].push_back(t.Buffer);
      }
      t.TruncateAt(from);
    }
    return cut;
  }
  // The cut records appended again, their date (where they have one) to.
  static void append_dated(const std::map<RegisterKind, std::vector<std::string>>& cut, const std::string& to) {
    for (const auto& [kind, records] : cut) {
      BaseFObj t;
      ASSERT_TRUE(t.Open(data::RegisterFileName("2402", kind)));
      for (std::string record : records) {
        if (kind != 3) t.PutCellTo(record, RegisterDateColumn(kind), to);
        ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, record));
      }
    }
  }
  // The indexes made by a report of the day.
  static void make_indexes() {
    SetReportPeriod("05.02.2024", "05.02.2024");
    ReportPeriod.PaymentFilter.clear();
    ReportPaymentFilter.clear();
    data::ReportOperatorFilter.clear();
    ReportSerialFilter.clear();
    mainwindow::BrowserViewId = 102;
    ASSERT_TRUE(run([] { BuildCrossRegisterReport(11, 1); }));
    const std::string sales = data::RegisterFileName("2402", 1);
    ASSERT_TRUE(platform::file_exists(data::RecordRunIndexName(sales, 0)) ||
                platform::file_exists(data::RecordRunIndexName(sales, data::kSaleKeyFamily << 24)));
    remove_report_files();
  }
};

TEST_F(DayIndexOracleTest, ADayOfRowsSplitAppendedOrRedatedIsReadWhole) {
  // The day's reports: the login view, the sold positions, the payment-kind
  // extract and the single registers.
  const std::vector<Case> reports = {
      Case{11, "05.02.2024", "05.02.2024", "", "", "", "", 102},
      Case{21, "05.02.2024", "05.02.2024", "ВСИЧКИ", "", "", "", 0},
      Case{1, "05.02.2024", "05.02.2024", "БРОЙ", "P", "", "", 0},
      Case{101, "05.02.2024", "05.02.2024", "", "", "", "", 0},
      Case{601, "01.02.2024", "05.02.2024", "", "", "", "", 0},
      Case{4, "01.02.2024", "05.02.2024", "", "", "", "", 0},
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      // The clock set back on the 29th to the 5th: the day's rows stand in
      // two places, the index made after.
      {"split", [] { redate("29.02.2024", "05.02.2024"); }},
      // The index made up to the 28th; the 29th's rows, dated the 5th,
      // appended after it.
      {"appended",
       [] {
         const auto cut = cut_from("29.02.2024");
         make_indexes();
         append_dated(cut, "05.02.2024");
       }},
      // The index made up to the 4th; the rows from the 5th on, all dated
      // the 5th, appended after it: the day is read from the records the
      // index update reads, the row before them alone.
      {"the day after the index",
       [] {
         const auto cut = cut_from("05.02.2024");
         make_indexes();
         append_dated(cut, "05.02.2024");
       }},
      // The index made; then the 20th's rows redated the 5th in place.
      {"redated",
       [] {
         make_indexes();
         redate("20.02.2024", "05.02.2024");
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    generate();
    change.apply();
    for (const Case& c : reports) {
      SCOPED_TRACE(c.code);
      expect_plain_reading(c);
    }
  }
}

}  // namespace
}  // namespace orvel::admin::testing
