// The register reports on small hand-made registers: the payment summary, the
// receipts' payment letters, the device and operator mask, the registers'
// cross-check, dates however padded, an extract's own payment filter, the
// yearly registers of every year of the period and the title pages.
#include "admin/register_extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "admin/report_fixture_test.h"
#include "admin/report_schema.h"
#include "admin/report_tables.h"
#include "data/progress.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"

namespace orvel::admin::testing {
namespace {

using data::testing::disk_table_rows;
using data::testing::Rows;

class ExtractTest : public ReportTest {
 protected:
  static void reg(data::RegisterKind kind, const std::string& period, const Rows& rows) {
    data::DeleteTableFiles(data::RegisterFileName(period, kind));
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(data::RegisterFileName(period, kind),
                                                           data::RegisterWidths(kind), data::RegisterTitles(kind), rows));
  }
  // A sale of one item: its header, item and payment rows (one part per
  // letter and amount).
  static void sale(Rows& sales, Rows& items, Rows& payments, const std::string& unp, const std::string& number,
                   const std::string& date, const std::string& amount,
                   const std::vector<std::pair<std::string, std::string>>& parts) {
    sales.push_back({unp, number, "", date, "10:00:00", "0001", unp.substr(9, 4), "", "", "", amount});
    items.push_back({unp, number, "000001", "СТОКА"_cp, "1", amount, "", "20", "0", amount});
    for (const auto& [letter, part] : parts)
      payments.push_back({unp, number, date, date, part, date, unp.substr(9, 4), "", "", letter, unp.substr(0, 8)});
  }
  static void period(const char* from, const char* to, const char* payment = "") {
    SetReportPeriod(from, to);
    ReportPeriod.PaymentFilter = platform::utf8_to_cp1251(payment);
  }
};

// The amounts are read by a short path for plain decimals; every text reads as
// the table layer reads a number, wherever its blanks put it in the cell (the
// blanks are skipped eight at a time, so the texts stand across every place of
// an eight-byte word, in a cell wider than two words and in one narrower than
// one).
TEST(CellNumber, ReadsEveryTextAsTheTableLayerDoes) {
  data::FMTObj layout;
  ASSERT_TRUE(data::CreateTableFromWidthStr(layout, "3,20,5"));
  for (const char* text : {"12.34", "-0.5", "+7", "-0", "-0.00", "0.1", "007.10", "1.", ".5", "  3.25",
                           "123456789012345", "1234567890.12345", "1234567890123456", "0.1234567890123456789",
                           "99999999999999999999999", "1e3", "12,5", "-", "+", "", "5 6", "1.2.3"}) {
    for (int32_t col : {2, 3}) {
      for (std::size_t lead = 0; lead < 16; ++lead) {
        const std::string cell = std::string(lead, ' ') + text;
        if (cell.size() > static_cast<std::size_t>(layout.Columns[col].Width)) continue;
        SCOPED_TRACE(cell);
        SCOPED_TRACE(col);
        // The bytes around the cell are not blanks, so a scan that runs over
        // its edges reads them.
        std::string record(static_cast<std::size_t>(layout.RecordLength), '9');
        PutRecordCell(layout, record, col, cell);
        const std::string field = record.substr(layout.Columns[col].Offset, layout.Columns[col].Width);
        ASSERT_EQ(RecordCell(layout, record, col), field.substr(0, field.find_last_not_of(' ') + 1));
        double expected = 0;
        int code = 0;
        data::StrToFloatTrim(RecordCell(layout, record, col), expected, code);
        if (code != 0) expected = 0;
        const double actual = CellNumber(layout, record, col);
        EXPECT_EQ(std::signbit(actual), std::signbit(expected));
        EXPECT_EQ(actual, expected);
      }
    }
  }
}

// Keys are compared upper-cased, with a short path for keys the upper-casing
// leaves as they are: every byte, wherever it stands in a key, is upper-cased
// as the table layer does.
TEST(UpperKey, UpperCasesEveryByteAsTheTableLayerDoes) {
  for (const std::size_t length : {5, 8, 19})
    for (int b = 1; b < 256; ++b)
      for (std::size_t at = 0; at < length; ++at) {
        std::string key(length, '7');
        key[at] = static_cast<char>(b);
        std::string scratch;
        ASSERT_EQ(UpperKey(key, scratch), data::UpperCaseStr(key)) << b << " at " << at << " of " << length;
      }
}

// The payment summary's sums and the reports' amounts are written by a short
// path; every amount reads as the table layer writes a number: running sums of cents, ties of the
// eighth decimal, tiny, huge and negative values.
TEST(AmountText, WritesEveryAmountAsTheTableLayerDoes) {
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.0 / 512, 5e-9, -5e-9, 0.125, 0.375, -0.625, 1.005, -0.004, 4.9999999e-9, 1e-12, 123456789.12345678,
                                9999999999.99, 1e10, -1e10, 1e300, 0.1 + 0.2, 2.675, 1e-300};
  double sum = 0;
  uint64_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const double cents = static_cast<double>((seed >> 33) % 100000) / 100.0;
    sum += i % 7 == 0 ? -cents : cents;
    values.push_back(sum);
    values.push_back(static_cast<double>(seed >> 11) * 0x1p-53 * std::pow(10.0, static_cast<double>(i % 24) - 12));
    values.push_back(static_cast<double>((seed >> 20) % 2000000001) / 1e8 - 10);
  }
  for (int k = 1; k < 4096; ++k)
    for (const double unit : {0x1p-9, 0x1p-10, -0x1p-11}) values.push_back(k * unit);
  values.insert(values.end(), {9999999.99999999, -9999999.99999999, 1e7, 12345.678, -1234.5678, 99999.5});
  // A year's sums pass 10^7: their texts fill the wide cell or are cut in it.
  double year = 9.9e6;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    year += static_cast<double>((seed >> 33) % 1000000) / 100.0;
    values.push_back(year);
    values.push_back(-year / 3);
  }
  values.insert(values.end(), {12345678.12345678, -12345678.1234567, 49999999.99999999, 5e7, 12345678.1200001,
                               23456789.0000001, 10000000.1});
  // The payment summary keeps its sums as numbers: the number found without
  // the text is the one the cell reads with it, and its own text is the same.
  data::FMTObj cells;
  ASSERT_TRUE(data::CreateTableFromWidthStr(cells, "15,8,5"));
  for (const double x : values) {
    SCOPED_TRACE(x);
    const std::string text = AmountText(x);
    ASSERT_EQ(text, data::FloatToStrTrimmed(x));
    ASSERT_EQ(Decimals2Text(x), data::FloatToDecimalsStr(x, 2));
    ASSERT_EQ(Decimals2Text(x / 1000), data::FloatToDecimalsStr(x / 1000, 2));
    std::string record(static_cast<std::size_t>(cells.RecordLength), ' ');
    for (int32_t col = 1; col <= 3; ++col) {
      PutRecordCell(cells, record, col, text);
      double held = 0;
      const bool found = AmountAsHeld(x, cells.Columns[col].Width, held);
      const bool fits = text.size() <= static_cast<std::size_t>(cells.Columns[col].Width);
      if (std::fabs(x) >= 5e7) {
        ASSERT_FALSE(found) << col;
      }
      if (fits && std::fabs(x) < 4e7 && (x == 0 || std::fabs(x) > 1e-9)) {
        ASSERT_TRUE(found) << col;
      }
      if (!found) continue;
      ASSERT_EQ(held, CellNumber(cells, record, col)) << col;
      ASSERT_EQ(std::signbit(held), std::signbit(CellNumber(cells, record, col))) << col;
      // The held number written into the cell leaves it as the text did.
      std::string again(static_cast<std::size_t>(cells.RecordLength), ' ');
      PutRecordCell(cells, again, col, AmountText(held));
      ASSERT_EQ(RecordCellField(cells, again, col), RecordCellField(cells, record, col)) << col;
      if (fits) {
        ASSERT_EQ(AmountText(held), text) << col;
      }
    }
  }
}

TEST_F(ExtractTest, ThePaymentSummaryCountsPaymentsByKindAndServiceSumsUnderCash) {
  Rows sales, items, payments;
  sale(sales, items, payments, "DT000001-0007-0000001", "1", "05.03.2024", "10", {{"P", "10"}});
  sale(sales, items, payments, "DT000001-0007-0000002", "2", "05.03.2024", "10", {{"P", "10"}});
  sale(sales, items, payments, "DT000001-0007-0000003", "3", "06.03.2024", "10", {{"P", "10"}});
  sale(sales, items, payments, "DT000001-0007-0000004", "4", "06.03.2024", "5.5", {{"D", "5.5"}});
  reg(1, "2403", sales);
  reg(2, "2403", payments);
  reg(3, "2403", items);
  reg(101, "2403", {{"DT000001", "5", "0007", "20", "", "", "05.03.2024", "09:00:00"},
                    {"DT000001", "6", "0007", "20", "", "", "06.03.2024", "09:00:00"}});
  period("01.03.2024", "31.03.2024");
  ASSERT_TRUE(run([] { BuildCrossRegisterReport(11, 1); }));
  const auto summary = disk_table_rows(data::ReportCopyName(102));
  ASSERT_GE(summary.size(), 2u);
  EXPECT_EQ(summary[0], (std::vector<std::string>{"P", "БРОЙ"_cp, "30", "3", "40", "2"}));
  EXPECT_EQ(summary[1], (std::vector<std::string>{"D", "КАРТА"_cp, "5.5", "1", "", ""}));
  EXPECT_EQ(PaymentTotal, 35.5);
  EXPECT_EQ(ServiceSumTotal, 40);
  // The report text: the head with the summary and its total row.
  const std::string text = orvel::testing::read_file(kReportTextFile);
  EXPECT_NE(text.find(" Сбор:"_cp), std::string::npos);
  EXPECT_NE(text.find("д-д  01.03.2024 - 31.03.2024"_cp), std::string::npos);

  // Without cash payments the service sums still make a cash row.
  reg(2, "2403", {});
  reg(1, "2403", {});
  reg(3, "2403", {});
  ASSERT_TRUE(run([] { BuildCrossRegisterReport(11, 1); }));
  EXPECT_EQ(disk_table_rows(data::ReportCopyName(102)).front(),
            (std::vector<std::string>{"P", "", "", "", "40", "2"}));
}

// A year's cash payments pass what the count cell holds, and their sum the
// decimals the sum cell shows: the count and the sum stand as writing and
// reading back the cells at each payment leaves them.
TEST_F(ExtractTest, ThePaymentSummaryCutsACountAndASumTooLongForTheirCellsAsTheCellsDo) {
  constexpr int kPayments = 100050;
  auto amount = [](int i) { return 123.45 + (i % 7) * 0.00000013 + (i % 3); };
  ASSERT_TRUE(run([&] {
    CreatePaymentReport();
    PaymentSummary summary;
    ASSERT_TRUE(summary.Open(PaymentReportName));
    for (int i = 0; i < kPayments; ++i) summary.Add(data::payments_register::kKind, "P", amount(i));
    summary.Close();
  }));
  data::FMTObj layout;
  ASSERT_TRUE(data::CreateTableFromWidthStr(layout, "5,25,15,5,15,5"));
  std::string record(static_cast<std::size_t>(layout.RecordLength), ' ');
  for (int i = 0; i < kPayments; ++i) {
    PutRecordCell(layout, record, payment_summary::kTotal,
                  AmountText(CellNumber(layout, record, payment_summary::kTotal) + amount(i)));
    const std::string count(RecordCellView(layout, record, payment_summary::kCount));
    PutRecordCell(layout, record, payment_summary::kCount, data::IntToShortStr(data::StrToIntOrZero(count) + 1));
  }
  const auto rows = disk_table_rows(PaymentReportName);
  const auto cash = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return !row.empty() && row[0] == "P"; });
  ASSERT_NE(cash, rows.end());
  EXPECT_EQ((*cash)[payment_summary::kTotal - 1], RecordCellView(layout, record, payment_summary::kTotal));
  EXPECT_EQ((*cash)[payment_summary::kCount - 1], RecordCellView(layout, record, payment_summary::kCount));
  EXPECT_EQ((*cash)[payment_summary::kCount - 1], "10050");
}

// The sold positions' amounts with two decimals, filled on the left to 8,
// whatever the text of the value cell: read as the table layer reads a
// number and written again.
TEST_F(ExtractTest, TheSoldPositionsShowEachAmountWithTwoDecimals) {
  const std::vector<std::string> values = {"12.5",   "012.50",  "-0.00",   "+3.10",      "1234567.89",
                                           "-12.30", "0.05",    "-0.05",   "7.25",       "100",
                                           "0.00",   "1.005",   "99.999",  "12345678.90", "1e2",
                                           "-7.10",  "00.10",   "5.",      "12345678901.23", "-1234567890.12",
                                           "12.3500", "-7.1000", "2.3450", "100.0000", "0.0000",
                                           "-0.0000", "5.1",     "-3",     "1.2300000", "0.0050"};
  Rows sales, items, payments;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string n = data::IntToShortStr(static_cast<int32_t>(i + 1));
    sale(sales, items, payments, "DT000001-0007-" + data::IntToStrZeroPad(static_cast<int32_t>(i + 1), 7), n,
         "05.03.2024", values[i], {{"P", values[i]}});
  }
  reg(1, "2403", sales);
  reg(2, "2403", payments);
  reg(3, "2403", items);
  period("01.03.2024", "31.03.2024");
  ASSERT_TRUE(run([] { BuildCrossRegisterReport(21, 0); }));
  std::vector<std::string> shown;
  for (const auto& row : disk_table_rows(data::ReportTableFile(21), 0)) {
    if (row.size() > 4 && data::TrimStr(row[1]) == "000001") shown.push_back(row[4]);
  }
  ASSERT_EQ(shown.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    std::string expected = data::FloatToDecimalsStr(data::NumberOrZero(values[i]), 2);
    if (expected.size() < 8) expected.insert(0, 8 - expected.size(), ' ');
    EXPECT_EQ(shown[i], expected);
  }
}

TEST_F(ExtractTest, TheReceiptsReportShowsEveryPaymentLetterOfACombinedPayment) {
  Rows sales, items, payments;
  sale(sales, items, payments, "DT000001-0007-0000001", "1", "05.03.2024", "30", {{"D", "20"}, {"P", "10"}});
  sale(sales, items, payments, "DT000001-0007-0000002", "2", "05.03.2024", "5", {{"P", "5"}});
  reg(1, "2403", sales);
  reg(2, "2403", payments);
  reg(3, "2403", items);
  // Filtered by card, the combined payment keeps both parts, its receipt and item.
  period("05.03.2024", "05.03.2024", "КАРТА");
  ASSERT_TRUE(run([] { BuildCrossRegisterReport(1, 1); }));
  EXPECT_EQ(disk_table_rows(data::ReportCopyName(2)).size(), 2u);
  EXPECT_EQ(disk_table_rows(data::ReportCopyName(3)).size(), 1u);
  const auto report = disk_table_rows(LastReportTableName);
  ASSERT_GE(report.size(), 2u);
  bool found = false;
  for (const auto& row : report)
    if (row[0] == "1") {
      found = true;
      EXPECT_EQ(row[4], "DP  0007 0001");
      EXPECT_EQ(row[3], "30.00");
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(AppliedPaymentFilter, "D");
  // The receipts copy keeps its "=" row whole: only receipts take invoices.
  data::BaseFObj copy;
  ASSERT_TRUE(copy.Open(data::ReportCopyName(1)));
  std::string rule;
  copy.GetRowText(2, rule);
  EXPECT_EQ(rule, std::string(static_cast<std::size_t>(copy.record_length()), '='));
}

// The first row of a key is the one a scan from record 1 finds (upper-case
// compare), in whatever order the keys are asked, whether a key's rows are
// consecutive or come back later, and after runs the index was moved past.
TEST_F(ExtractTest, TheFirstRowOfAKeyIsTheOneAScanFromTheStartFinds) {
  const std::vector<std::string> keys = {"A", "A", "B", "A", "c", "C", "D", "D", "b", "E"};
  Rows items;
  for (const std::string& key : keys) items.push_back({key, "1", "000001", "X", "1", "1", "", "20", "0", "1"});
  reg(3, "2403", items);
  reg(3, "2404", {{"F", "1", "000001", "X", "1", "1", "", "20", "0", "1"}, items[0]});
  auto expected = [&](const std::string& key) {
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (data::UpperCaseStr(keys[i]) == data::UpperCaseStr(key)) return static_cast<int32_t>(i) + 3;
    return key == "F" ? static_cast<int32_t>(keys.size()) + 3 : 0;
  };
  for (const std::vector<std::string>& asked :
       {std::vector<std::string>{"D", "A", "b", "C", "E", "F", "Z"}, {"A", "B", "C", "D", "E", "F"}, {"F", "c", "a"}}) {
    ASSERT_TRUE(run([&] {
      PeriodRows rows(3);
      ASSERT_TRUE(rows.AddFile(data::RegisterFileName("2403", 3)));
      ASSERT_TRUE(rows.AddFile(data::RegisterFileName("2404", 3)));
      for (const std::string& key : asked) {
        SCOPED_TRACE(key);
        const int32_t hit = rows.FirstKeyRow(key);
        EXPECT_EQ(hit, expected(key));
        if (hit == 0) continue;
        int32_t first = hit, last = hit;
        const auto unp = [&](int32_t r) { return rows.CellView(r, data::items_register::kUnp); };
        FindKeyRun(rows.Last(), rows.Last(), unp, last, first);
        rows.PassedRun(first, last);
      }
    }));
  }
}

TEST_F(ExtractTest, TheMaskTakesTheDeviceAndTheOperator) {
  struct Case {
    const char* serial;
    const char* op;
    const char* mask;
  } cases[] = {{"", "", "@@@@@@@@-@@@@-@@@@@@@"},
               {"DT000001", "0007", "DT000001-0007-@@@@@@@"},
               {"", "7", "@@@@@@@@-@@@7-@@@@@@@"},
               {"DT0000012", "00077", "DT000001-0007-@@@@@@@"}};
  for (const Case& c : cases) {
    ReportSerialFilter = c.serial;
    data::ReportOperatorFilter = c.op;
    EXPECT_EQ(UnpFilterMask(), c.mask);
  }
  // A cell shorter than the mask passes; "!N" keeps every letter but N.
  data::FMTObj layout;
  RegisterLayout(data::payments_register::kKind, layout);
  RegisterFilter filter;
  ReportDate1 = "01.03.2024";
  ReportDate2 = "31.03.2024";
  ReportPaymentFilter = "!N";
  ReportSerialFilter = "DT000001";
  data::ReportOperatorFilter = "0007";
  BuildRegisterFilter(filter, data::payments_register::kKind, data::payments_register::kOpenDate, 3, "", "");
  auto row = [&](const std::string& unp, const std::string& date, const std::string& letter) {
    std::string record(static_cast<std::size_t>(layout.RecordLength), ' ');
    PutRecordCell(layout, record, data::payments_register::kUnp, unp);
    PutRecordCell(layout, record, data::payments_register::kOpenDate, date);
    PutRecordCell(layout, record, data::payments_register::kPaymentKind, letter);
    return RecordMatchesFilter(filter, layout, record);
  };
  EXPECT_TRUE(row("DT000001-0007-0000001", "05.03.2024", "P"));
  EXPECT_TRUE(row("SHORT", "5.3.2024", "D"));
  EXPECT_FALSE(row("DT000001-0007-0000001", "05.03.2024", "N"));
  EXPECT_FALSE(row("DT000001-0008-0000001", "05.03.2024", "P"));
  EXPECT_FALSE(row("DT000001-0007-0000001", "01.04.2024", "P"));
}

TEST_F(ExtractTest, DatesSelectTheSameRowsHoweverTheyArePadded) {
  generate(2);
  auto copies = [](const char* from, const char* to) {
    period(from, to);
    EXPECT_TRUE(run([] { BuildCrossRegisterReport(21, 1); }));
    return report_files();
  };
  const auto padded = copies("01.02.2024", "09.02.2024");
  EXPECT_EQ(ReportPeriod.FromDate, "01.02.2024");
  EXPECT_FALSE(disk_table_rows(data::ReportCopyName(3)).empty());
  remove_report_files();
  const auto unpadded = copies("1.2.2024", "9.2.2024");
  EXPECT_EQ(ReportPeriod.FromDate, "01.02.2024");
  EXPECT_EQ(unpadded, padded);
}

TEST_F(ExtractTest, RegistersThatDisagreeEndTheProgram) {
  struct Case {
    const char* item_amount;
    bool fatal;
  } cases[] = {{"100.20", false}, {"100.25", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item_amount);
    Rows sales, items, payments;
    sale(sales, items, payments, "DT000001-0007-0000001", "1", "05.03.2024", "100", {{"P", "100"}});
    items[0][9] = c.item_amount;
    reg(1, "2403", sales);
    reg(2, "2403", payments);
    reg(3, "2403", items);
    period("01.03.2024", "31.03.2024");
    if (c.fatal)
      data::testing::expect_fatal(25, "bad register check REGS - f"_cp, [] { BuildCrossRegisterReport(11, 0); });
    else
      EXPECT_TRUE(run([] { BuildCrossRegisterReport(11, 0); }));
  }
}

TEST_F(ExtractTest, AnExtractsOwnPaymentFilterStaysWithThatExtract) {
  reg(101, "2403", {{"DT000001", "5", "0007", "20", "", "", "05.03.2024", "09:00:00"}});
  period("01.03.2024", "31.03.2024");
  ReportPaymentFilter = "D";
  ASSERT_TRUE(run([] { BuildRegisterExtract(101, 1); }));
  EXPECT_EQ(ReportPaymentFilter, "D");
  EXPECT_EQ(AppliedPaymentFilter, "P");
  EXPECT_EQ(disk_table_rows(data::ReportCopyName(101)).size(), 1u);
  // The viewer's head names the cash filter the extract applied.
  EXPECT_NE(orvel::testing::read_file(kReportTextFile).find("вид пл.   P БРОЙ"_cp), std::string::npos);
  int32_t head = 0, last = 0;
  mainwindow::BrowserViewId = 101;
  ASSERT_TRUE(run([&] { AddTitlePage(101, head, last); }));
  const auto page = disk_table_rows(data::ReportCopyName(101));
  ASSERT_GE(page.size(), 3u);
  EXPECT_EQ(page[0][5], "Оператор: всички"_cp);
  EXPECT_EQ(page[1][5], "Вид плащане: P"_cp);
}

TEST_F(ExtractTest, ClosuresAndExternalOrdersComeFromEveryYearOfThePeriod) {
  ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
      data::RegisterFileName("2301", 300), data::RegisterWidths(300), data::RegisterTitles(300),
      Rows{{"20.12.2023 20:00:00", "0007", "100"}, {"05.12.2023 20:00:00", "0007", "50"}}));
  ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
      data::RegisterFileName("2401", 300), data::RegisterWidths(300), data::RegisterTitles(300),
      Rows{{"5.1.2024 20:00:00", "0007", "70"}, {"20.01.2024 20:00:00", "0007", "80"}}));
  ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
      data::RegisterFileName("2301", 301), data::RegisterWidths(301), data::RegisterTitles(301),
      Rows{{"U1", "28.12.2023", "10:00"}, {"U2", "02.01.2023", "10:00"}}));
  period("15.12.2023", "10.01.2024");
  for (data::RegisterKind kind : {300, 301}) ASSERT_TRUE(run([kind] { YearlyRegisterExtract(kind); }));
  // The closures copy holds only the matching rows, from record 1 on.
  data::BaseFObj closures;
  ASSERT_TRUE(closures.Open(data::ReportCopyName(300)));
  ASSERT_EQ(closures.LastRecord, 2);
  std::string cell;
  closures.GetCell(1, data::cash_register::kCash, cell);
  EXPECT_EQ(cell, "100");
  closures.GetCell(2, data::cash_register::kCash, cell);
  EXPECT_EQ(cell, "70");
  closures.Close();
  const auto orders = disk_table_rows(data::ReportCopyName(301));
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0][0], "U1");
  // The current year's file is made when missing.
  EXPECT_TRUE(data::FileExistsStr(data::CurrentRegisterFileName(300)));
  int32_t head = 0, last = 0;
  ASSERT_TRUE(run([&] { AddTitlePage(300, head, last); }));
  const auto page = disk_table_rows(data::ReportCopyName(300));
  ASSERT_GE(page.size(), 2u);
  EXPECT_EQ(page[0][0], "Оператор: всички"_cp);
  EXPECT_EQ(page[1][0], std::string(20, '-'));
}

TEST_F(ExtractTest, StopInTheProgressWindowEndsTheExtractAndKeepsWhatWasCopied) {
  const auto generated = generate(6);
  int32_t calls = 0;
  data::ProgressCallback = [&](const std::string&, const std::string&, double percent) {
    if (percent < 100 && ++calls == 2) data::CancelFlag = 1;
  };
  period("01.01.2024", "29.02.2024");
  ASSERT_TRUE(run([] { BuildCrossRegisterReport(21, 1); }));
  EXPECT_EQ(data::LastErrorCode, 0);
  const auto items = disk_table_rows(data::ReportCopyName(3));
  EXPECT_FALSE(items.empty());
  EXPECT_LT(static_cast<int64_t>(items.size()), generated.item_rows / 2);
  // The report of what was copied, and the next report runs whole.
  EXPECT_TRUE(data::FileExistsStr(kReportTextFile));
  data::ProgressCallback = [](const std::string&, const std::string&, double) {};
  ASSERT_TRUE(run([] { BuildCrossRegisterReport(21, 1); }));
  EXPECT_GT(disk_table_rows(data::ReportCopyName(3)).size(), items.size());
}

TEST_F(ExtractTest, TodayIsTheLocalDate) {
  platform::SYSTEMTIME now{};
  now.wYear = 2024;
  now.wMonth = 2;
  now.wDay = 29;
  now.wHour = 0;
  now.wMinute = 30;
  platform::set_fixed_clock(&now);
  ReportPeriod.PaymentFilter = "X";
  SetPeriodToday(1);
  EXPECT_EQ(ReportPeriod.FromDate, "29.02.2024");
  EXPECT_EQ(ReportPeriod.ToDate, "29.02.2024");
  EXPECT_EQ(ReportPeriod.PaymentFilter, "");
  EXPECT_EQ(ReportPeriod.Month1, 0);
  SetPeriodToday(2);
  EXPECT_EQ(ReportPeriod.FromDate, "01.02.2024");
  EXPECT_EQ(ReportPeriod.ToDate, "29.02.2024");
  platform::set_fixed_clock(nullptr);
}

}  // namespace
}  // namespace orvel::admin::testing
