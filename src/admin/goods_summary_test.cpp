// The goods summary of the sold positions is the table the table layer's
// column copy, subtotals and column division make of the sorted rows, for each
// kind of summary; a plain sort orders dates by day, month and year.
#include "admin/goods_summary.h"

#include <gtest/gtest.h>

#include "admin/report_fixture_test.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "mainwindow/startup.h"

namespace orvel::admin::testing {
namespace {

using data::testing::Rows;

class GoodsSummaryTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    platform::make_dir(data::WorkDirName);
    mainwindow::TempTable2Path = data::WorkDirName + "\\TEMP_TABLE2.TLK";
  }
  // Sold positions: codes out of order, one code twice with different
  // amounts, a zero quantity, a price that divides unevenly.
  static void make_sold_positions(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
        name, data::RegisterWidths(3), data::RegisterTitles(3),
        Rows{{"U1", "1", "000012", "ЯБЪЛКИ"_cp, "3", "1.1", "", "20", "0.55", "3.3"},
             {"U1", "1", "000005", "КРУШИ"_cp, "2", "2.5", "", "20", "0.83", "5"},
             {"U2", "2", "000012", "ЯБЪЛКИ"_cp, "1.5", "1.1", "p10", "20", "0.25", "1.49"},
             {"U3", "3", "000007", "СЛИВИ"_cp, "0", "4", "", "20", "0", "0"},
             {"U3", "3", "000005", "КРУШИ"_cp, "7", "2.5", "", "20", "2.92", "17.5"},
             {"U4", "4", "000009", "ДИНИ"_cp, "3", "3.33", "", "20", "1.67", "10"}}));
  }
  static std::string bytes_of(const std::string& name) {
    return orvel::testing::read_file(data::DataFileName(name));
  }
};

// With the date order (the cell under the cursor looks like a date) the
// codes read as no date keep their order, so a code's rows need not be one
// run.
TEST_F(GoodsSummaryTest, IsWhatTheTableLayerMakesOfTheSortedRows) {
  for (const auto& [summary, dates] : std::vector<std::pair<int32_t, bool>>{
           {1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {1, true}, {2, true}}) {
    SCOPED_TRACE(summary);
    SCOPED_TRACE(dates);
    const std::string name = "REPORTS\\SOLD.TLK";
    platform::make_dir(data::ReportsDirName);
    make_sold_positions(name);
    std::string result;
    ASSERT_TRUE(run([&] { ASSERT_TRUE(SortBrowserTable(name, summary, true, 1, dates, -1, 0, result)); }));
    EXPECT_EQ(result, mainwindow::TempTable2Path);
    const std::string ours = bytes_of(result);
    const int32_t rows = ReportRowCount;

    // The same from the table layer, on the rows as sorted.
    ASSERT_TRUE(data::PushTable(name));
    const int32_t last = data::CurrentTable()->LastRecord;
    ASSERT_TRUE(data::ExtractColumnsToTable(3, 4, 5, 10, 6, "REPORTS\\EXPECTED.TLK"));
    data::PopTable();
    ASSERT_TRUE(data::PushTable("REPORTS\\EXPECTED.TLK"));
    ASSERT_TRUE(data::GroupSubtotals(3, 1, last, 5, summary == 2 ? 2 : 1, 3, 5, 1));
    ASSERT_TRUE(data::ColumnArithmetic(3, 4, 5, 3, data::CurrentTable()->LastRecord, "/"));
    if (summary >= 3) {
      ASSERT_TRUE(data::SortTable("<", 3, 1, data::CurrentTable()->LastRecord, 5, summary, 0, 0));
    }
    EXPECT_EQ(rows, data::CurrentTable()->LastRecord);
    data::PopTable();
    EXPECT_EQ(ours, bytes_of("REPORTS\\EXPECTED.TLK"));
  }
  // Codes 5, 7, 9, 12: four rows, the pears summed with their mean price.
  ASSERT_TRUE(run([&] {
    std::string result;
    make_sold_positions("REPORTS\\SOLD.TLK");
    SortBrowserTable("REPORTS\\SOLD.TLK", 1, true, 1, false, -1, 0, result);
  }));
  const auto by_code = data::testing::disk_table_rows(mainwindow::TempTable2Path);
  ASSERT_EQ(by_code.size(), 4u);
  EXPECT_EQ(by_code[0], (std::vector<std::string>{"000005", "КРУШИ"_cp, "9", "22.5", "2.5"}));
  EXPECT_EQ(by_code[1][4], "4");  // quantity 0: the price stays
  EXPECT_EQ(by_code[3], (std::vector<std::string>{"000012", "ЯБЪЛКИ"_cp, "4.5", "4.79", "1.0644"}));
}

TEST_F(GoodsSummaryTest, APlainSortOrdersDatesByDayMonthAndYear) {
  ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
      "DATES.TLK", "10,4", "дата,н"_cp,
      Rows{{"05.03.2024", "a"}, {"1.12.2023", "b"}, {"28.02.2024", "c"}, {"", "d"}, {"05.03.2024", "e"}}));
  std::string result;
  ASSERT_TRUE(run([&] { ASSERT_TRUE(SortBrowserTable("DATES.TLK", 0, false, 1, true, -1, 0, result)); }));
  EXPECT_EQ(result, "DATES.TLK");
  std::string order;
  for (const auto& row : data::testing::disk_table_rows("DATES.TLK")) order += row[1];
  EXPECT_EQ(order, "dbcae");
}

// Texts order byte by byte with a shorter text before the longer one it
// starts, equal texts in their order, however long the common start is.
TEST_F(GoodsSummaryTest, APlainSortOrdersTextsByteByByteAndKeepsTiesInOrder) {
  ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
      "NAMES.TLK", "20,4", "стока,н"_cp,
      Rows{{"ЯБЪЛКИ ЧЕРВЕНИ"_cp, "a"}, {"ЯБЪЛКИ ЧЕРНИ"_cp, "b"}, {"ЯБЪЛКИ ЧЕР"_cp, "c"}, {"ЯБЪЛКИ"_cp, "d"},
           {"ЯБ"_cp, "e"}, {"ЯБЪЛКИ ЧЕРВЕНИ"_cp, "f"}, {"", "g"}, {"ЯБЪЛКИ"_cp, "h"}, {"ЯБЪЛКИ ЧЕРВЕН"_cp, "i"},
           {"Z", "j"}, {"ЯБЪЛКИ Ч"_cp, "k"}, {"ЯБЪЛКИ ЧЕРНИ"_cp, "l"}}));
  std::string result;
  ASSERT_TRUE(run([&] { ASSERT_TRUE(SortBrowserTable("NAMES.TLK", 0, false, 1, false, -1, 0, result)); }));
  std::string order;
  for (const auto& row : data::testing::disk_table_rows("NAMES.TLK")) order += row[1];
  EXPECT_EQ(order, "gjedhkciafbl");
}

}  // namespace
}  // namespace orvel::admin::testing
