/*
 * Exercises the open-table stack, the row filter and the keyed lookups against small disk tables,
 * with one in-memory table for contrast. Operations on the current table need a PushTable before
 * them, whereas GetTableCell and LookupCellAny push and pop for themselves. The expected record
 * numbers rest on one layout: a blank record 0, the titles at record 1, the rule at record 2 and
 * the given rows from record 3 on.
 */
#include "data/table_stack.h"

#include <gtest/gtest.h>

#include "data/errors.h"
#include "data/table_create.h"
#include "data/vdisk.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::expect_fatal;

class TableStackTest : public testing::TempDirTest {
 protected:
  // A plain table T with the columns "код" (5) and "име" (10) and the given rows.
  void make_table(const std::string& name, const testing::Rows& rows) {
    testing::make_disk_table(name, "5,10", "код,име"_cp, rows);
  }
};

TEST_F(TableStackTest, PushAndPopPairAndTheStackHasAHundredPlaces) {
  make_table("T.TLK", {});
  // Pushes are counted, not distinct names, so one table pushed a hundred times fills the stack.
  for (int i = 0; i < kMaxOpenTables; ++i) ASSERT_TRUE(PushTable("T.TLK"));
  EXPECT_EQ(OpenTableCount, kMaxOpenTables);
  expect_fatal(kErrStackOver, "Stack over T.TLK", [] { PushTable("T.TLK"); });
  // A hundred pops must reach the empty stack, so the refused push may not have left an entry
  // behind.
  for (int i = 0; i < kMaxOpenTables; ++i) PopTable();
  EXPECT_EQ(CurrentTable(), nullptr);
  expect_fatal(kErrStackUnderBottom, "Stack under bottom ", [] { PopTable(); });
}

TEST_F(TableStackTest, LookupsFindEqualCellsCaseFoldedAfterTheGivenRow) {
  make_table("T.TLK", {{"1", "xABy"}, {"2", "ябълка"_cp}, {"3", "xaby"}});
  ASSERT_TRUE(PushTable("T.TLK"));
  struct Case {
    std::string value;
    int32_t key_col, result_col, from_row, row;
    std::string text;
  } cases[] = {
      {"XABY", 2, 1, 0, 3, "1"},         // equality, case folded
      {"xaby", 2, 1, 3, 5, "3"},         // starts after the given row
      {"ЯБЪЛКА"_cp, 2, 1, 0, 4, "2"},    // Cyrillic folded too
      {"име"_cp, 2, 1, 0, 1, "код"_cp},  // the titles are record 1
      {"missing", 2, 1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // row goes in as the record to start after and comes out as the match, or 0 on a miss.
    int32_t row = c.from_row;
    std::string text;
    LookupCell(c.value, c.key_col, c.result_col, row, text);
    EXPECT_EQ(row, c.row) << c.value;
    EXPECT_EQ(text, c.text) << c.value;
  }
  int32_t row = 0;
  std::string text;
  FindRowByValue("ab", 2, row, text);  // contains, case folded
  EXPECT_EQ(row, 3);
  // text is the whole record: the five places of column 1, then column 2, hence nine characters up
  // to the end of xABy.
  EXPECT_EQ(text.substr(0, 9), "1    xABy");
  PopTable();
}

TEST_F(TableStackTest, LookupCellAnyPicksTheStoreOfTheTable) {
  make_table("T.TLK", {{"1", "disk"}});
  VDiskCreateTableFromWidthStr("M.TLK", "5,10");
  ASSERT_TRUE(VDiskOpenTable("M.TLK"));
  CurrentVTable->FillBuffer(' ');
  CurrentVTable->PutCell(1, "1");
  CurrentVTable->PutCell(2, "memory");
  CurrentVTable->WriteRecord(CurrentVTable->LastRecord + 1);
  VDiskPopCurrent();
  int32_t row = 0;
  std::string text;
  LookupCellAny("1", "T.TLK", 1, 2, row, text);
  EXPECT_EQ(text, "disk");
  // row holds the first hit, record 3, by now, and a disk lookup would go on from there, so it
  // starts again at 0.
  row = 0;
  LookupCellAny("1", "M.TLK", 1, 2, row, text);
  EXPECT_EQ(text, "memory");
  EXPECT_EQ(OpenTableCount, 0);
  VDiskDone();
}

// Record 0 is blank, so its cell trims to nothing and equals the empty value. The -1 tells this
// hit from a miss, which would leave row at 0.
TEST_F(TableStackTest, AnEmptyEqualityValueMatchesTheBlankRecordZero) {
  make_table("T.TLK", {{"1", "a"}});
  ASSERT_TRUE(PushTable("T.TLK"));
  SetFilter("", 1, 2, 1, 1);
  int32_t row = 0;
  std::string text = "x";
  FilterFindNext(*CurrentTable(), row, text);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(text, "");
  PopTable();
}

TEST_F(TableStackTest, DateRangeFilterComparesSortableDates) {
  SetFilter("2024.01.01 2024.01.31", 1, 5, 1, 0);
  EXPECT_TRUE(FilterMatch("01.01.2024"));
  // The time must not count, or the text would sort past the upper bound.
  EXPECT_TRUE(FilterMatch("31.01.2024 10:00"));
  // Single digits must be padded before comparing: as 2024.1.5 the date would sort after
  // 2024.01.31.
  EXPECT_TRUE(FilterMatch("5.1.2024"));
  EXPECT_FALSE(FilterMatch("01.02.2024"));
  EXPECT_FALSE(FilterMatch("31.12.2023"));
}

TEST_F(TableStackTest, AFilterColumnOutsideTheTableIsFatal) {
  make_table("T.TLK", {{"1", "a"}});
  ASSERT_TRUE(PushTable("T.TLK"));
  SetFilter("a", 3, 1, 1, 1);
  int32_t row = 0;
  std::string text;
  expect_fatal(kErrColumnOutOfTable, "Column is out of table T.TLK",
               [&] { FilterFindNext(*CurrentTable(), row, text); });
}

TEST_F(TableStackTest, GetTableCellIsEmptyOutsideTheTable) {
  make_table("T.TLK", {{"1", "a"}});
  std::string text;
  GetTableCell("T.TLK", 3, 2, text);
  EXPECT_EQ(text, "a");
  GetTableCell("T.TLK", 0, 1, text);
  EXPECT_EQ(text, "");
  GetTableCell("T.TLK", 3, 9, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(OpenTableCount, 0);
}

TEST_F(TableStackTest, FilterToTableCopiesTheMatchingRecordsWhole) {
  make_table("T.TLK", {{"1", "ab"}, {"2", "cd"}, {"3", "xaby"}});
  ASSERT_TRUE(PushTable("T.TLK"));
  SetFilter("ab", 2, 1, 1, 1);
  // With -1 the new table is cut back to record 0, so the matches, records 3 and 5 of T.TLK, land
  // at records 1 and 2.
  int32_t marker = -1;
  FilterToTable("OUT.TLK", marker);
  EXPECT_EQ(CurrentTable()->TableName, "T.TLK");
  PopTable();
  BaseFObj out;
  ASSERT_TRUE(out.Open("OUT.TLK"));
  ASSERT_EQ(out.LastRecord, 2);
  EXPECT_EQ(marker, 2);
  std::string cell;
  out.GetCell(1, 1, cell);
  EXPECT_EQ(cell, "1");
  out.GetCell(2, 2, cell);
  EXPECT_EQ(cell, "xaby");
}

TEST_F(TableStackTest, CopyCurrentTableToKeepsRowsInPlace) {
  make_table("T.TLK", {{"1", "a"}, {"2", "b"}});
  ASSERT_TRUE(PushTable("T.TLK"));
  ASSERT_TRUE(CopyCurrentTableTo("COPY.TLK"));
  PopTable();
  BaseFObj copy;
  ASSERT_TRUE(copy.Open("COPY.TLK"));
  // Titles and rule are copied too, so two rows make four records.
  EXPECT_EQ(copy.LastRecord, 4);
  std::string cell;
  copy.GetCell(1, 1, cell);
  EXPECT_EQ(cell, "код"_cp);
  copy.GetCell(4, 2, cell);
  EXPECT_EQ(cell, "b");
}

TEST_F(TableStackTest, AListDrawnFromTheTableHasAnItemPerRecord) {
  EXPECT_TRUE(FillListFromTable().empty());  // no current table
  make_table("T.TLK", {{"1", "a"}, {"2", "b"}, {"3", "c"}});
  ASSERT_TRUE(PushTable("T.TLK"));
  const std::vector<platform::PickItem> items = FillListFromTable();
  // Popped before the assertions, since a failing ASSERT returns from the test at once.
  PopTable();
  ASSERT_EQ(items.size(), 5u);  // the titles, the rule and the three rows
  for (const platform::PickItem& item : items) EXPECT_EQ(item.text, "");
}

}  // namespace
}  // namespace orvel::data
