// The storno and credit-note lists built from a small set of registers: which
// receipts and invoices the lists hold for their periods, the status marks of
// the receipts, and the status of a list row as the list box asks for it.
#include "admin/storno_lists.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "admin/report_fixture_test.h"
#include "data/browser_state.h"
#include "data/dates.h"
#include "data/register_files.h"
#include "data/registers.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/table_builder.h"

namespace orvel::admin {
namespace {

const std::string kSerial = "DT000001";

class StornoListsTest : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    today_ = platform::SYSTEMTIME{};
    today_.wYear = 2024;
    today_.wMonth = 3;
    today_.wDay = 20;
    today_.wHour = 9;
    platform::set_fixed_clock(&today_);
    days_back_ = data::ReceiptDaysBack;
    data::ReceiptDaysBack = 3;
    ReportPeriod = ReportPeriodRec{};

    sale(1, "20.03.2024");  // nothing against it
    sale(2, "19.03.2024");  // invoiced
    invoice("ф.0000000001"_cp, "19.03.2024", 2, "1.2", "");
    sale(3, "19.03.2024");  // invoiced, the invoice credited
    invoice("ф.0000000002"_cp, "19.03.2024", 3, "1.2", "");
    invoice("к.0000000001"_cp, "20.03.2024", 3, "-1.2", "ф.0000000002"_cp);
    sale(4, "18.03.2024");  // a receipt-invoice of the device
    invoice("0000000123", "18.03.2024", 4, "1.2", "");
    sale(5, "18.03.2024");  // a device invoice crediting an older one
    invoice("0000000124", "18.03.2024", 5, "1.2", "0000000100");
    sale(6, "19.03.2024");  // reversed
    storno(6, "19.03.2024", "19.03.2024");
    sale(7, "19.03.2024");  // invoiced and reversed
    invoice("ф.0000000003"_cp, "19.03.2024", 7, "1.2", "");
    storno(7, "19.03.2024", "20.03.2024");
    sale(11, "20.03.2024");  // invoiced, credited, invoiced again
    invoice("ф.0000000006"_cp, "20.03.2024", 11, "1.2", "");
    invoice("к.0000000002"_cp, "20.03.2024", 11, "-1.2", "ф.0000000006"_cp);
    invoice("ф.0000000007"_cp, "20.03.2024", 11, "1.2", "");
    sale(13, "20.03.2024");  // two invoices, the first credited after the second
    invoice("ф.0000000008"_cp, "20.03.2024", 13, "1.2", "");
    invoice("ф.0000000009"_cp, "20.03.2024", 13, "1.2", "");
    invoice("к.0000000003"_cp, "20.03.2024", 13, "-1.2", "ф.0000000008"_cp);
    sale(8, "16.03.2024");   // four days back
    sale(9, "19.02.2024");   // more than a month back
    invoice("ф.0000000004"_cp, "01.04.2023", 20, "2.4", "");  // within twelve months
    invoice("ф.0000000005"_cp, "10.03.2023", 21, "2.4", "");  // before them
  }
  void TearDown() override {
    platform::set_fixed_clock(nullptr);
    data::ReceiptDaysBack = days_back_;
    KeepReceiptInvoiceNumbers = 0;
    ReportTest::TearDown();
  }

  static std::string number(int32_t n) { return data::IntToStrZeroPad(n, 7); }
  static std::string unp(int32_t n, const std::string& serial = kSerial) { return serial + "-0001-" + number(n); }

  static void append(data::RegisterKind kind, const std::string& date, const std::vector<std::string>& cells) {
    const std::string name = data::RegisterFileName(date.substr(8, 2) + date.substr(3, 2), kind);
    ASSERT_TRUE(data::EnsureRegisterFile(kind, name));
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(name));
    std::string record(static_cast<std::size_t>(t.record_length()), ' ');
    for (std::size_t c = 0; c < cells.size(); ++c) t.PutCellTo(record, static_cast<int32_t>(c) + 1, cells[c]);
    ASSERT_TRUE(t.WriteRecordFrom(t.LastRecord + 1, record));
  }
  // A cash receipt of one item at 1.20, at 10:00:00.
  // Another device's receipt: its serial and its workplace.
  static void sale(int32_t n, const std::string& date, const std::string& serial = kSerial,
                   const std::string& workplace = "0001") {
    const std::string u = unp(n, serial);
    append(1, date, {u, number(n), "0001 ОБЕКТ"_cp, date, "10:00:00", workplace, "0001", "1", "0", "0.2", "1.2", "",
                     "", date, "10:00:00", "", "", ""});
    append(2, date, {u, number(n), date, date, "1.2", date, "0001", "1", "0.2", "P", serial});
    append(3, date, {u, number(n), "000001", "СТОКА"_cp, "1", "1.2", "", "20", "0.2", "1.2", ""});
  }
  // The receipt's item reversed on the day.
  static void storno(int32_t n, const std::string& saleDate, const std::string& date) {
    append(4, date, {unp(n), number(n), "000001", "СТОКА"_cp, "1", "1.2", "", "20", "0.2", "1.2", saleDate,
                     "10:00:00", date, "11:00:00", kSerial, "0001"});
  }
  static void invoice(const std::string& doc, const std::string& date, int32_t saleNumber, const std::string& sum,
                      const std::string& credits) {
    append(601, date, {doc, date, number(saleNumber), unp(saleNumber), sum, "P", "", "", credits, ""});
  }

  bool build_receipt_list() {
    return run([&] { PrepareStornoSource(saved_, saved_filter_, table_); });
  }
  bool build_invoice_list(const std::string& date) {
    return run([&] { PrepareCreditNoteSource(saved_, saved_filter_, table_, date); });
  }

  // Column 3 of the receipt list by sale number.
  static std::map<std::string, std::string> receipt_marks() {
    std::map<std::string, std::string> marks;
    for (const auto& row : data::testing::disk_table_rows(kReceiptListTable))
      if (!row[0].empty() && row[0].find_first_not_of("0123456789") == std::string::npos) marks[row[0]] = row[2];
    return marks;
  }
  static std::set<std::string> invoice_numbers() {
    std::set<std::string> numbers;
    for (const auto& row : data::testing::disk_table_rows(InvoiceListTable())) numbers.insert(row[0]);
    return numbers;
  }

  // GetDocumentStatus for the row of the open table whose column 1 is key.
  static int32_t status_of(int32_t mode, const std::string& key, std::string& mark) {
    data::BaseFObj& list = *data::CurrentTable();
    int32_t row = 3;
    if (!list.FindNext(key, row, 1, true)) {
      ADD_FAILURE() << "no row " << platform::cp1251_to_utf8(key);
      return -1;
    }
    list.ReadRecord(row);
    const std::string held = list.Buffer;
    const int32_t status = GetDocumentStatus(mode, mark);
    EXPECT_EQ(list.Buffer, held) << "the row in the buffer";
    return status;
  }

  platform::SYSTEMTIME today_{};
  int32_t days_back_ = 3;
  ReportPeriodRec saved_;
  std::string saved_filter_, table_;
};

TEST_F(StornoListsTest, TheReceiptListMarksInvoicedAndReversedReceiptsOfTheLastDays) {
  ASSERT_TRUE(build_receipt_list());
  EXPECT_EQ(table_, kReceiptListTable);
  // A receipt a document covers carries that document's number (the
  // choice refuses it by it), written before the list is shown.
  const std::map<std::string, std::string> expected = {
      {number(1), "10:00:00"},   {number(2), "ф.0000000001"_cp}, {number(3), "10:00:00"},
      {number(4), number(4)},    {number(5), "0000000124"}, {number(6), "-" + number(6)},
      {number(7), "-" + number(7)},
      // The search for the next invoice of the sale goes on after the row
      // that credited the last one.
      {number(11), number(11)},  {number(13), "10:00:00"},
  };
  EXPECT_EQ(receipt_marks(), expected);
  // The rule under the headings keeps its "=".
  for (const auto& row : data::testing::disk_table_rows(kReceiptListTable)) {
    if (!row[0].empty() && row[0].find_first_not_of('=') == std::string::npos) {
      EXPECT_EQ(row[2].find_first_not_of('='), std::string::npos);
    }
  }
  EXPECT_EQ(KeepReceiptInvoiceNumbers, 0);
  EXPECT_FALSE(data::DataFilePresent("STORNO_TEMP.TLK"));
  EXPECT_FALSE(data::DataFilePresent("REPORTS\\ALLBONES.TLK"));
  EXPECT_TRUE(data::DataFilePresent("REPORTS\\ALLINVOICES.TLK"));
}

TEST_F(StornoListsTest, NoDaysBackListsTheReceiptsOfAMonth) {
  data::ReceiptDaysBack = 0;
  ASSERT_TRUE(build_receipt_list());
  const auto marks = receipt_marks();
  EXPECT_EQ(marks.count(number(8)), 1u);
  EXPECT_EQ(marks.count(number(9)), 0u);
  EXPECT_EQ(marks.size(), 10u);
}

TEST_F(StornoListsTest, ThePeriodsOfTheLists) {
  struct Case {
    uint16_t day, month;
    int32_t daysBack;  // -1: the credit-note list
    std::string date;  // of the credit-note list
    std::string from, to;
  };
  const std::vector<Case> cases = {
      {1, 3, 3, "", "27.02.2024", "01.03.2024"},    {31, 3, 0, "", "29.02.2024", "31.03.2024"},
      {15, 1, 0, "", "15.12.2023", "15.01.2024"},   {29, 2, -1, "", "28.02.2023", "29.02.2024"},
      {20, 3, -1, "5.3.2024", "05.03.2024", "05.03.2024"},
  };
  for (const Case& c : cases) {
    today_.wDay = c.day;
    today_.wMonth = c.month;
    platform::set_fixed_clock(&today_);
    if (c.daysBack >= 0) data::ReceiptDaysBack = c.daysBack;
    ASSERT_TRUE(c.daysBack >= 0 ? build_receipt_list() : build_invoice_list(c.date));
    EXPECT_EQ(ReportPeriod.FromDate, c.from) << c.day << "." << c.month;
    EXPECT_EQ(ReportPeriod.ToDate, c.to) << c.day << "." << c.month;
  }
}

TEST_F(StornoListsTest, TheCreditNoteListHoldsTheInvoicesOfTwelveMonthsOrOfOneDay) {
  struct Case {
    std::string date;
    std::set<std::string> numbers;
  };
  const std::vector<Case> cases = {
      {"",
       {"ф.0000000001"_cp, "ф.0000000002"_cp, "к.0000000001"_cp, "0000000123", "0000000124", "ф.0000000003"_cp,
        "ф.0000000004"_cp, "ф.0000000006"_cp, "к.0000000002"_cp, "ф.0000000007"_cp, "ф.0000000008"_cp,
        "ф.0000000009"_cp, "к.0000000003"_cp}},
      {"19.03.2024", {"ф.0000000001"_cp, "ф.0000000002"_cp, "ф.0000000003"_cp}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(build_invoice_list(c.date));
    EXPECT_EQ(table_, InvoiceListTable());
    EXPECT_EQ(invoice_numbers(), c.numbers) << c.date;
  }
}

TEST_F(StornoListsTest, TheSavedPeriodAndFiltersComeBackAndEarlierFiltersHideNothing) {
  const std::vector<bool> storno = {true, false};
  for (bool receipts : storno) {
    SetReportPeriod("01.01.2024", "31.01.2024");
    ReportPeriod.PaymentFilter = "КАРТА"_cp;
    const ReportPeriodRec before = ReportPeriod;
    data::ReportOperatorFilter = "0002";
    ReportPaymentFilter = "D";
    ReportSerialFilter = "DT000009";
    ASSERT_TRUE(receipts ? build_receipt_list() : build_invoice_list(""));
    EXPECT_EQ(saved_.FromDate, before.FromDate);
    EXPECT_EQ(saved_.ToDate, before.ToDate);
    EXPECT_EQ(saved_.Month1, before.Month1);
    EXPECT_EQ(saved_.PaymentFilter, before.PaymentFilter);
    EXPECT_EQ(saved_filter_, "0002");
    EXPECT_EQ(data::ReportOperatorFilter, "");
    EXPECT_EQ(ReportPaymentFilter, "D");
    EXPECT_EQ(ReportSerialFilter, "DT000009");
    // Every document of the period, whatever operator, device and payment
    // kind the reports before showed.
    if (receipts) {
      EXPECT_EQ(receipt_marks().size(), 9u);
      EXPECT_EQ(receipt_marks()[number(2)], "ф.0000000001"_cp);
    } else {
      EXPECT_EQ(invoice_numbers().size(), 13u);
    }
  }
}

TEST_F(StornoListsTest, TheStatusOfAListRow) {
  ASSERT_TRUE(build_receipt_list());
  ASSERT_TRUE(build_invoice_list(""));
  struct Case {
    int32_t mode;
    std::string key;
    int32_t status;
    std::string mark;
  };
  const std::vector<Case> cases = {
      {1, number(2), 2, "ф.0000000001"_cp},  // covered by its invoice
      {1, number(4), 0, ""},                  // a receipt-invoice without column 9
      {1, number(5), 2, "0000000124"},        // a device invoice that credits another
      {1, number(1), 0, ""},
      {1, "==========", 0, ""},
      {2, "ф.0000000002"_cp, 2, "к.0000000001"_cp},  // credited
      {2, "ф.0000000001"_cp, 0, ""},
      {2, "0000000123", 2, ""},  // a receipt-invoice
      {2, "к.0000000001"_cp, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.mode) + " " + platform::cp1251_to_utf8(c.key);
    ASSERT_TRUE(data::PushTable(c.mode == 1 ? kReceiptListTable : InvoiceListTable()));
    std::string mark = "old";
    EXPECT_EQ(status_of(c.mode, c.key, mark), c.status) << what;
    EXPECT_EQ(mark, c.mark) << what;
    data::PopTable();
  }
}

TEST_F(StornoListsTest, AListRowGivesTheUnpOfItsOwnDevicesReceipt) {
  // Three devices whose sale numbers meet: the list rows of sale 1 are told
  // apart by their workplaces.
  sale(1, "20.03.2024", "DT000002", "0002");
  sale(1, "20.03.2024", "DT000003", "12");
  ASSERT_TRUE(build_receipt_list());
  std::set<std::string> unps;
  int32_t rows = 0;
  data::BaseFObj list;
  ASSERT_TRUE(list.Open(kReceiptListTable));
  for (int32_t r = 3; r <= list.LastRecord; ++r) {
    std::string sale;
    list.GetCell(r, 1, sale);
    if (data::TrimStr(sale) != number(1)) continue;
    ++rows;
    unps.insert(ReceiptListUnp(list, r));
  }
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(unps, (std::set<std::string>{unp(1), unp(1, "DT000002"), unp(1, "DT000003")}));
  // The titles, the rule and a row no sale matches give none.
  EXPECT_EQ(ReceiptListUnp(list, 1), "");
  EXPECT_EQ(ReceiptListUnp(list, 2), "");
  EXPECT_EQ(ReceiptListUnp(list, list.LastRecord), "");
}

}  // namespace
}  // namespace orvel::admin
