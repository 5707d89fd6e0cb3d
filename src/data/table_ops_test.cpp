/*
 * Runs the table operations on small tables built in a temporary folder and compares the cells,
 * files and fatal errors they leave with worked-out results. Tables from make_disk_table keep
 * titles in record 1, a ruling of equals signs in record 2 and data from record 3, so row
 * arguments mostly start at 3. SortTable, GroupSubtotals, ColumnArithmetic and
 * ExtractColumnsToTable act on the current table, so a test pushes one first. Export and import
 * take an open table object instead and leave the stack alone.
 */
#include "data/table_ops.h"

#include <unistd.h>

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_dirs.h"
#include "data/hooks.h"
#include "data/progress.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "platform/files.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using testing::expect_fatal;
using testing::read_file;
using testing::make_disk_table;
using Row = std::vector<std::string>;

class TableOpsTest : public testing::TempDirTest {
 protected:
  // The base set-up runs first, before any table is made. Installing the callback again for each
  // test also replaces one left by an earlier test, which may have captured that test's local
  // variables.
  void SetUp() override {
    testing::TempDirTest::SetUp();
    // No progress window here.
    ProgressCallback = [](const std::string&, const std::string&, double) {};
  }
  // The cells of column col, rows from .. last, of an open table.
  static std::vector<std::string> column(BaseFObj& t, int32_t col, int32_t from = 3) {
    // Starting at 3 by default skips titles and ruling; callers pass 1 to see those too. Cells
    // come back without trailing blanks but with leading ones, so a centred 3 reads as "  3". A
    // table that ends before the first row gives an empty list.
    std::vector<std::string> cells;
    std::string cell;
    for (int32_t r = from; r <= t.LastRecord; ++r) {
      t.GetCell(r, col, cell);
      cells.push_back(cell);
    }
    return cells;
  }
  // Opens its own table object, so the stack and OpenTableCount stay as they were. EXPECT is used
  // because a gtest ASSERT cannot return from a function that yields a value.
  static std::vector<std::string> column(const std::string& name, int32_t col, int32_t from = 3) {
    BaseFObj t;
    EXPECT_TRUE(t.Open(name));
    return column(t, col, from);
  }
};

// ---- Blocks ----

TEST_F(TableOpsTest, CellBlocksAndTableBlocks) {
  CellBlockRec b;
  SetCellBlock(b, 1, 2, 3, 4);
  EXPECT_EQ(b.fromRow, 1);
  EXPECT_EQ(b.fromCol, 2);
  EXPECT_EQ(b.toRow, 3);
  EXPECT_EQ(b.toCol, 4);

  EXPECT_FALSE(IsValidTableBlock(1, 1, 1, 1));  // no current table
  make_disk_table("T", "3,3", "a,b", {{"x", "y"}, {"z", "w"}});  // last record 4
  ASSERT_TRUE(PushTable("T"));
  // A cell block needs starts of at least 1 and ends not before the starts. A table block must
  // also fit the current table, here 4 records by 2 columns: 3,1 .. 5,2 passes the first check but
  // fails the second on row 5, and 3,1 .. 4,3 fails it on column 3.
  struct Case {
    int32_t fr, fc, tr, tc;
    bool cell_block, table_block;
  } cases[] = {
      {1, 1, 1, 1, true, true},   {3, 1, 4, 2, true, true},    {4, 2, 4, 2, true, true},
      {0, 1, 4, 2, false, false}, {3, 0, 4, 2, false, false},  {4, 1, 3, 2, false, false},
      {3, 2, 4, 1, false, false}, {3, 1, 5, 2, true, false},   {3, 1, 4, 3, true, false},
  };
  for (const Case& c : cases) {
    SetCellBlock(b, c.fr, c.fc, c.tr, c.tc);
    EXPECT_EQ(IsValidCellBlock(b), c.cell_block) << c.fr << "," << c.fc << "," << c.tr << "," << c.tc;
    EXPECT_EQ(IsValidTableBlock(c.fr, c.fc, c.tr, c.tc), c.table_block)
        << c.fr << "," << c.fc << "," << c.tr << "," << c.tc;
  }
  PopTable();
}

// ---- Creation from a layout ----

TEST_F(TableOpsTest, CreateTableFilesWritesFormatAndTwoBlankRecords) {
  FMTObj fmt;
  // Widths 4 and 30 make a record of 34 characters, the length used in all the size checks below.
  fmt.ParseWidths("4,30");
  fmt.Flags = kFlagScrambled | kFlagInternalFormat;
  ASSERT_TRUE(CreateTableFiles(fmt, "new"));
  EXPECT_EQ(read_file("NEW.FMT"), "4 ^20\r\n30\r\n");  // written despite the internal-format bit
  const std::string raw = read_file("NEW.TLK");
  // Two records of 34 characters and nothing else: no line ends and no separate header. Records
  // are numbered from 0, so record 1 starts at offset 34.
  ASSERT_EQ(raw.size(), 68u);
  EXPECT_EQ(raw.substr(0, 34), std::string(34, ' '));
  EXPECT_NE(raw.substr(34), std::string(34, ' '));  // record 1 stored scrambled
  BaseFObj t;
  ASSERT_TRUE(t.Open("NEW"));
  EXPECT_TRUE(t.IsScrambled());
  // Reading through the table object undoes the scrambling, so the buffer is blank although the
  // stored bytes are not.
  ASSERT_TRUE(t.ReadRecord(1));
  EXPECT_EQ(t.Buffer, std::string(34, ' '));
  t.Close();

  // A layout without columns must fail before the data file is created, hence the check that no
  // file is left.
  FMTObj empty;
  expect_fatal(kErrBadFormat, "Bad format NONE", [&] { CreateTableFiles(empty, "NONE"); });
  EXPECT_FALSE(platform::file_exists("NONE.TLK"));
}

// ---- Folder listing ----

TEST_F(TableOpsTest, DirectoryTableListsFilesAndFollowsSubfolders) {
  ASSERT_TRUE(platform::make_dir("sub"));
  ASSERT_TRUE(platform::make_dir("sub\\deep"));
  ASSERT_TRUE(platform::make_dir(".hid"));
  testing::write_file("a.txt", "1");
  testing::write_file("sub\\b.txt", "2");
  testing::write_file("sub\\deep\\c.txt", "3");
  testing::write_file(".hid\\skip.txt", "4");
  ASSERT_EQ(::symlink("sub", "link"), 0);  // a folder link is listed as a file, never followed

  // This table's two files are part of the expected listing. Keeping it open on the stack shows
  // whether the listing puts the caller's table back on top.
  make_disk_table("OTHER", "3", "x", {});
  ASSERT_TRUE(PushTable("OTHER"));
  ASSERT_TRUE(CreateDirectoryTable("list", ""));
  ASSERT_EQ(OpenTableCount, 1);  // the caller's table is still open and current
  EXPECT_EQ(CurrentTable()->TableName, "OTHER.TLK");
  PopTable();

  const std::string here = UpperCaseStr(platform::current_dir());
  EXPECT_EQ(CurrentDir, here);
  // The listing has no ruling record, so its entries start at record 2 and record 1 stays blank.
  const std::vector<std::string> paths = column("LIST", 1, 2);
  const std::vector<std::string> kinds = column("LIST", 2, 2);
  // The listing's own two files appear because they exist by the time the folder is read. Names
  // sort with capitals before small letters, and a subfolder's content directly follows its entry.
  // Neither the folder .hid nor its file appears.
  const std::vector<std::string> want_paths = {
      here + "\\LIST.FMT",      here + "\\LIST.TLK",      here + "\\OTHER.FMT",
      here + "\\OTHER.TLK",     here + "\\a.txt",         here + "\\link",
      here + "\\sub",           here + "\\sub\\b.txt",    here + "\\sub\\deep",
      here + "\\sub\\deep\\c.txt"};
  // The path column holds 50 characters, so the expected paths are cut the same way; otherwise a
  // long temporary folder name would make the comparison fail.
  std::vector<std::string> want_cut;
  for (const std::string& p : want_paths) want_cut.push_back(p.substr(0, 50));
  EXPECT_EQ(paths, want_cut);
  ASSERT_EQ(kinds.size(), 10u);
  // Indexes follow the expected paths: 4 is a.txt, 5 the link, 6 the folder sub and 8 the folder
  // sub\deep.
  EXPECT_EQ(kinds[4], "A");
  EXPECT_EQ(kinds[5], "A");
  EXPECT_EQ(kinds[6], "-SUBDIR");
  EXPECT_EQ(kinds[8], "-SUBDIR");
  std::string cell;
  GetTableCell("LIST", 1, 1, cell);
  EXPECT_EQ(cell, "");  // no titles

  // A given folder: its files only, shown under the name as given.
  ASSERT_TRUE(CreateDirectoryTable("list", "sub"));
  // One row remains, which shows that the new listing replaced the old one and that neither the
  // folder sub\deep nor the file below it is taken in.
  EXPECT_EQ(column("LIST", 1, 2), (std::vector<std::string>{"sub\\b.txt"}));
  EXPECT_EQ(OpenTableCount, 0);

  // The root, never shown with a doubled separator.
  ASSERT_TRUE(CreateDirectoryTable("list", "\\"));
  // The expected count is read from the real root folder, since its content differs between
  // machines. Folders are left out of the count, as in any listing of a given folder.
  std::size_t root_files = 0;
  for (const auto& e : platform::list_directory("/")) root_files += e.is_dir ? 0 : 1;
  const std::vector<std::string> root = column("LIST", 1, 2);
  EXPECT_EQ(root.size(), root_files);
  for (const std::string& p : root) EXPECT_TRUE(p.size() > 1 && p[0] == '\\' && p[1] != '\\') << p;

  // A folder that cannot be read adds nothing.
  ASSERT_TRUE(CreateDirectoryTable("list", "missing"));
  // An unreadable folder still yields a valid table that can be opened, just with no rows from
  // record 2 on.
  EXPECT_TRUE(column("LIST", 1, 2).empty());
}

// ---- Sorting ----

struct SortCase {
  const char* op;
  std::vector<std::string> cells;
  std::vector<std::string> sorted;
};

// Joins the table fixture to gtest's parameter interface, so each SortCase runs as a separate test
// with its own table.
class SortOrderTest : public TableOpsTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortOrderTest, SortsRowsOfTheBlock) {
  const SortCase& c = GetParam();
  std::vector<Row> rows = {{"keep", "first"}};  // row 3 lies outside the block
  for (const std::string& cell : c.cells) rows.push_back({"x", cell});
  rows.push_back({"keep", "last"});
  make_disk_table("T", "4,12", "k,v", rows);
  ASSERT_TRUE(PushTable("T"));
  // The block starts at row 4 and holds one row per cell: three cells give rows 4 .. 6, and the
  // "last" row at 7 must stay in place.
  const double to = 3 + static_cast<double>(c.cells.size());
  ASSERT_TRUE(SortTable(c.op, 4, 1, to, 2, 2, 0, 0));
  std::vector<std::string> want = {"first"};
  want.insert(want.end(), c.sorted.begin(), c.sorted.end());
  want.push_back("last");
  EXPECT_EQ(column(*CurrentTable(), 2), want);
  EXPECT_EQ(column(*CurrentTable(), 2, 1)[0], "v");  // titles untouched
  PopTable();
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SortOrderTest,
    ::testing::Values(
        SortCase{"+", {"10", "9", "100"}, {"10", "100", "9"}},
        SortCase{">", {"10", "9", "100"}, {"9", "10", "100"}},
        SortCase{"<", {"10", "9", "100"}, {"100", "10", "9"}},
        SortCase{">", {"2.5", "abc", "-1", "1"}, {"-1", "abc", "1", "2.5"}},  // no number = 0
        SortCase{"+", {"b", "d", "a", "c"}, {"a", "b", "c", "d"}},
        SortCase{"-", {"b", "d", "a", "c"}, {"d", "c", "b", "a"}},
        SortCase{"/", {"01.02.2024", "15.01.2024", "31.12.2023"}, {"31.12.2023", "15.01.2024", "01.02.2024"}},
        SortCase{"\\", {"01.02.2024", "15.01.2024", "31.12.2023"}, {"01.02.2024", "15.01.2024", "31.12.2023"}},
        SortCase{"/", {"05.03.2024", "..2024", "4.3.2024"}, {"..2024", "4.3.2024", "05.03.2024"}}));

// Cells outside the block's columns stay in their rows, so a sort can separate values that stood
// in one record. The untouched columns are checked as closely as the sorted ones.
TEST_F(TableOpsTest, SortMovesOnlyTheBlockColumnsAndJoinsKeys) {
  make_disk_table("T", "3,3,3,3", "a,b,c,d",
             {{"r1", "b", "2", "x1"}, {"r2", "a", "9", "x2"}, {"r3", "b", "1", "x3"}, {"r4", "a", "3", "x4"}});
  ASSERT_TRUE(PushTable("T"));
  BaseFObj& t = *CurrentTable();
  // Columns 2 .. 3 move, keyed on column 2 then column 3; columns 1 and 4 stay.
  ASSERT_TRUE(SortTable("+", 3, 2, 6, 3, 2, 3, 0));
  EXPECT_EQ(column(t, 1), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
  // The joined keys are b2, a9, b1, a3, which sort to a3, a9, b1, b2. Column 3 therefore reads 3,
  // 9, 1, 2.
  EXPECT_EQ(column(t, 2), (std::vector<std::string>{"a", "a", "b", "b"}));
  EXPECT_EQ(column(t, 3), (std::vector<std::string>{"3", "9", "1", "2"}));
  EXPECT_EQ(column(t, 4), (std::vector<std::string>{"x1", "x2", "x3", "x4"}));
  // Up to the last column the rest of the record moves with it.
  ASSERT_TRUE(SortTable("-", 3, 3, 6, 4, 4, 0, 0));
  EXPECT_EQ(column(t, 4), (std::vector<std::string>{"x4", "x3", "x2", "x1"}));
  // Column 3 held 3, 9, 1, 2 next to x1 .. x4 and is reversed along with column 4, while column 2
  // lies left of the block and stays.
  EXPECT_EQ(column(t, 3), (std::vector<std::string>{"2", "1", "9", "3"}));
  EXPECT_EQ(column(t, 2), (std::vector<std::string>{"a", "a", "b", "b"}));
  PopTable();
}

TEST_F(TableOpsTest, SortRefusesBadArguments) {
  make_disk_table("T", "3,3,3", "a,b,c", {{"1", "2", "3"}, {"4", "5", "6"}});  // last record 4
  ASSERT_TRUE(PushTable("T"));
  // Each row breaks a rule on the operator, the block or the keys. Keys must lie inside the block:
  // key 1 is refused for columns 2 .. 3, and key 3 for columns 1 .. 2. The date sort refuses a
  // third key although column 2 is in its block, and a negative key is refused as well.
  struct Case {
    const char* op;
    double fr, fc, tr, tc, k1, k2, k3;
    int32_t code;
    const char* text;
  } cases[] = {
      {"*", 3, 1, 4, 3, 1, 0, 0, kErrBadProcedureEntry, "bad procedure entry"},
      {"", 3, 1, 4, 3, 1, 0, 0, kErrBadProcedureEntry, "bad procedure entry"},
      {"++", 3, 1, 4, 3, 1, 0, 0, kErrBadProcedureEntry, "bad procedure entry"},
      {">", 3, 1, 4, 3, 1, 4, 0, kErrBadSortColumn, "bad sort column"},
      {"/", 3, 1, 4, 3, 1, 0, 2, kErrBadSortColumn, "bad sort column"},
      {">", 3, 1, 5, 3, 1, 0, 0, kErrBadBlock, "bad block"},
      {"+", 3, 2, 4, 1, 1, 0, 0, kErrBadBlock, "bad block"},
      {"+", 3, 1, 4, 4, 1, 0, 0, kErrBadBlock, "bad block"},
      {"+", 3, 2, 4, 3, 1, 0, 0, kErrBadSortColumn, "bad sort column"},
      {"-", 3, 1, 4, 2, 1, 3, 0, kErrBadSortColumn, "bad sort column"},
      {"+", 3, 1, 4, 2, 1, 2, -1, kErrBadSortColumn, "bad sort column"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " code " + std::to_string(c.code));
    expect_fatal(c.code, std::string(c.text) + " T.TLK",
                 [&] { SortTable(c.op, c.fr, c.fc, c.tr, c.tc, c.k1, c.k2, c.k3); });
  }
  // A refused sort must leave the rows alone, so the order is checked once after all the failures.
  EXPECT_EQ(column(*CurrentTable(), 1), (std::vector<std::string>{"1", "4"}));
  PopTable();
}

class LargeSortTest : public TableOpsTest {
 protected:
  // Enough rows for the sort to report progress before it ends, which both the progress test and
  // the stop test rely on.
  static constexpr int kRows = 1000;
  void SetUp() override {
    TableOpsTest::SetUp();
    // With a fixed seed the standard defines this generator's output, so every run sorts the same
    // numbers. The remainder stays below 100000, at most five digits, and fits the 6-character
    // column.
    std::mt19937 gen(7);
    std::vector<Row> rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({std::to_string(gen() % 100000)});
    make_disk_table("BIG", "6", "n", rows);
    ASSERT_TRUE(PushTable("BIG"));
    before_ = numbers();
  }
  std::vector<double> numbers() {
    std::vector<double> v;
    for (const std::string& s : column(*CurrentTable(), 1)) v.push_back(std::stod(s));
    return v;
  }
  // Works on its own copy, so the caller's list keeps the table order. Two tables hold the same
  // rows exactly when their sorted lists are equal, duplicates included.
  static std::vector<double> sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  std::vector<double> before_;
};

TEST_F(LargeSortTest, SortsEveryRowAndReportsProgressBelowTheEnd) {
  std::vector<double> percents;
  ProgressCallback = [&](const std::string& title, const std::string& text, double percent) {
    EXPECT_TRUE(title.empty() && text.empty());
    percents.push_back(percent);
  };
  CancelFlag = 1;  // a stop left from an earlier sort does not stop this one
  // Data rows run from 3 to 2 + 1000 = 1002, the last record of the table.
  ASSERT_TRUE(SortTable(">", 3, 1, 2 + kRows, 1, 1, 0, 0));
  EXPECT_EQ(numbers(), sorted(before_));
  // At least one report must come during the sort and the closing one must be exactly 100. The
  // loop skips that last entry, so an earlier 100 would fail.
  ASSERT_GE(percents.size(), 2u);
  EXPECT_EQ(percents.back(), 100);
  for (std::size_t i = 0; i + 1 < percents.size(); ++i) EXPECT_LT(percents[i], 100);
}

TEST_F(LargeSortTest, StopFromTheProgressWindowLeavesAPartlySortedTable) {
  int calls = 0;
  double last = 0;
  ProgressCallback = [&](const std::string&, const std::string&, double percent) {
    ++calls;
    last = percent;
    // The flag is raised inside the first report, so the sort has to notice it before it reports
    // again. More than two calls would mean it went on.
    CancelFlag = 1;  // the user pressed the stop button
  };
  // A stop is not a failure: the sort returns true and leaves no error code.
  ASSERT_TRUE(SortTable("<", 3, 1, 2 + kRows, 1, 1, 0, 0));
  EXPECT_EQ(LastErrorCode, 0);
  EXPECT_EQ(calls, 2);  // the first report, then the closing one
  EXPECT_EQ(last, 100);
  const std::vector<double> after = numbers();
  EXPECT_EQ(sorted(after), sorted(before_));  // no row lost or doubled
  // Reading the list backwards turns the ascending check into a descending one, matching the "<"
  // sort. It must fail here, because a finished sort would mean the stop had no effect.
  EXPECT_FALSE(std::is_sorted(after.rbegin(), after.rend()));

  // The next sort starts afresh.
  ProgressCallback = [](const std::string&, const std::string&, double) {};
  ASSERT_TRUE(SortTable("<", 3, 1, 2 + kRows, 1, 1, 0, 0));
  const std::vector<double> again = numbers();
  EXPECT_TRUE(std::is_sorted(again.rbegin(), again.rend()));
}

// ---- Subtotals ----

TEST_F(TableOpsTest, GroupSubtotalsCollapsesRunsOfEqualKeys) {
  // Both ways of ending the block run on a freshly made table, because the first pass changes the
  // rows.
  for (const bool truncate : {false, true}) {
    SCOPED_TRACE(truncate ? "truncate" : "blank");
    make_disk_table("G", "3,6,6,4", "k,v,w,n",
               {{"A", "1", "0.5", "a1"}, {"A", "2", "x", "a2"}, {"B", "5", "1", "b1"}, {"Z", "7", "", "z"}});
    ASSERT_TRUE(PushTable("G"));
    BaseFObj& t = *CurrentTable();
    // The block is rows 3 .. 5, with key column 1 and sums over columns 2 .. 3; the Z row at 6
    // lies outside. Group A adds 1 + 2 = 3 and 0.5 + 0 = 0.5, and group B keeps its 5 and 1.
    ASSERT_TRUE(GroupSubtotals(3, 1, 5, 4, 1, 2, 3, truncate ? 1 : 0));
    std::string cell;
    t.GetCell(3, 2, cell);
    // One digit in 6 characters leaves 5 blanks, of which 2 go in front; " 0.5" leaves 3 and gets
    // 1 in front.
    EXPECT_EQ(cell, "  3");  // centred in its 6 characters
    t.GetCell(3, 3, cell);
    EXPECT_EQ(cell, " 0.5");  // "x" adds nothing
    if (truncate) {
      EXPECT_EQ(t.LastRecord, 4);  // the row after the block goes too
      EXPECT_EQ(column(t, 1), (std::vector<std::string>{"A", "B"}));
    } else {
      // Two groups fill rows 3 and 4, row 5 is blanked and the Z row keeps its place. Its 7 is not
      // centred because it was never part of the block, while the single-row group B is.
      EXPECT_EQ(t.LastRecord, 6);
      EXPECT_EQ(column(t, 1), (std::vector<std::string>{"A", "B", "", "Z"}));
      EXPECT_EQ(column(t, 2), (std::vector<std::string>{"  3", "  5", "", "7"}));
    }
    EXPECT_EQ(column(t, 4).at(0), "a2");  // the other cells come from the group's last row
    EXPECT_EQ(column(t, 4).at(1), "b1");
    PopTable();
  }
}

TEST_F(TableOpsTest, GroupSubtotalsWithoutSumColumnsAndBadArguments) {
  make_disk_table("G", "3,4", "k,v", {{"A", "1"}, {"A", "2"}, {"A", "3"}});
  ASSERT_TRUE(PushTable("G"));
  // keyCol inside the sum columns: no sums, one row per group.
  ASSERT_TRUE(GroupSubtotals(3, 1, 5, 2, 1, 1, 2, 1));
  // The remaining value is that of the group's last row, not the sum 6.
  EXPECT_EQ(column(*CurrentTable(), 2), (std::vector<std::string>{"3"}));
  // The table has two columns, so key column 3 and, in the next call, a last sum column of 3 are
  // both refused.
  expect_fatal(kErrColumnOutOfTable, "Column is out of table G.TLK",
               [] { GroupSubtotals(3, 1, 3, 2, 3, 0, 0, 0); });
  expect_fatal(kErrColumnOutOfTable, "Column is out of table G.TLK",
               [] { GroupSubtotals(3, 1, 3, 2, 1, 2, 3, 0); });
  // The first call cut the table to one data row, so its last record is 3 and a block ending at
  // row 4 no longer fits.
  expect_fatal(kErrBadBlock, "bad block G.TLK", [] { GroupSubtotals(3, 1, 4, 2, 1, 2, 2, 0); });
  PopTable();
}

// ---- Column arithmetic ----

TEST_F(TableOpsTest, ColumnArithmeticDividesRowByRow) {
  // colA, colB, result before, result after.
  const std::vector<Row> rows = {
      {"3", "1", "old", " 0.3333"},
      {"0", "5", "old", "old"},     // a = 0 leaves the result
      {"x", "5", "old", "old"},     // no number counts as 0
      {"32", "1", "old", " 0.0312"},  // 312.5 ten-thousandths: ties to even
      {"-4", "6", "old", "  -1.5"},
      {"2", "", "old", "   0"},
  };
  std::vector<Row> cells;
  for (const Row& r : rows) cells.push_back({r[0], r[1], r[2]});
  make_disk_table("C", "4,4,8", "a,b,r", cells);
  ASSERT_TRUE(PushTable("C"));
  // Six rows end at record 8. The unsupported operator runs first, while each result cell still
  // holds "old", so any write would show.
  ASSERT_TRUE(ColumnArithmetic(1, 2, 3, 3, 2 + static_cast<int32_t>(rows.size()), "*"));
  EXPECT_EQ(column(*CurrentTable(), 3)[0], "old");  // another operator changes nothing
  // The result is column 2 divided by column 1: 1 / 3 gives 0.3333 and 6 / -4 gives -1.5. Values
  // are rounded to four places and centred in the 8-character cell.
  ASSERT_TRUE(ColumnArithmetic(1, 2, 3, 3, 2 + static_cast<int32_t>(rows.size()), "/"));
  const std::vector<std::string> result = column(*CurrentTable(), 3);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(result[i], rows[i][3]) << rows[i][0] << "/" << rows[i][1];
  PopTable();
}

// ---- Extracting columns ----

TEST_F(TableOpsTest, ExtractColumnsCopiesFiveColumnsIntoANewTable) {
  make_disk_table("S", "2,3,4,5", "a,b,c,d", {{"1", "22", "333", "4444"}, {"5", "66", "777", "8888"}});
  ASSERT_TRUE(PushTable("S"));
  // Columns may be given in any order and more than once. Widths follow the choice: columns 3, 1,
  // 2, 1, 4 give 4 + 2 + 3 + 2 + 5 = 16 characters per record.
  ASSERT_TRUE(ExtractColumnsToTable(3, 1, 2, 1, 4, "E"));
  EXPECT_EQ(read_file("E.FMT"), "4\r\n2\r\n3\r\n2\r\n5\r\n");
  BaseFObj e;
  ASSERT_TRUE(e.Open("E"));
  EXPECT_EQ(e.LastRecord, 4);
  std::string rec;
  e.GetRowText(1, rec);
  EXPECT_EQ(rec, "c   a b  a d    ");
  e.GetRowText(2, rec);
  EXPECT_EQ(rec, std::string(16, '='));
  e.GetRowText(4, rec);
  EXPECT_EQ(rec, "777 5 66 5 8888 ");
  e.Close();

  // The current table's own file is never the target.
  const std::string before = read_file("S.TLK");
  // The name in small letters still counts as the current table. The call returns false and the
  // file must stay byte for byte the same.
  EXPECT_FALSE(ExtractColumnsToTable(1, 1, 1, 1, 1, "s"));
  EXPECT_EQ(read_file("S.TLK"), before);
  expect_fatal(kErrColumnOutOfTable, "Column is out of table S.TLK",
               [] { ExtractColumnsToTable(1, 2, 3, 4, 5, "F"); });
  PopTable();
}

// ---- Export and import ----

TEST_F(TableOpsTest, ExportWritesCrLfBetweenLinesAndNoneAtTheEnd) {
  make_disk_table("X", "3,4", "a,bb", {{"1", "x y"}, {"", "z"}});
  BaseFObj t;
  ASSERT_TRUE(t.Open("X"));
  ASSERT_TRUE(ExportTableText(t, "out.txt", ';'));
  // Titles and ruling are exported like data rows, and cells lose their padding. An empty first
  // cell leaves just the separator, so the last line starts with ";".
  EXPECT_EQ(read_file("out.txt"), "a;bb\r\n===;====\r\n1;x y\r\n;z");

  expect_fatal(kErrWriteFile, "Write File error X.TLK - NOPE\\OUT.TXT",
               [&] { ExportTableText(t, "NOPE\\OUT.TXT", ';'); });
}

// Only the separator in use forces quotes: "a,b" stays plain with ';' but is quoted with ','.
// Quotes inside a cell are doubled, and either line-break character alone is enough to quote it.
TEST_F(TableOpsTest, ExportQuotesCellsThatHoldSeparatorQuoteOrLineBreak) {
  struct Case {
    char sep;
    std::string cell;
    std::string written;
  } cases[] = {
      {';', "a;b", "\"a;b\""},
      {';', "a,b", "a,b"},
      {',', "a,b", "\"a,b\""},
      {';', "say \"hi\"", "\"say \"\"hi\"\"\""},
      {';', "x\ny", "\"x\ny\""},
      {';', "x\ry", "\"x\ry\""},
      {'\t', "a\tb c", "\"a\tb c\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    make_disk_table("Q", "3,12", "k,v", {{"k", c.cell}});
    BaseFObj t;
    ASSERT_TRUE(t.Open("Q"));
    ASSERT_TRUE(ExportTableText(t, "q.txt", c.sep));
    EXPECT_EQ(read_file("q.txt"), std::string("k") + c.sep + "v\r\n===" + c.sep +
                                      std::string(12, '=') + "\r\nk" + c.sep + c.written);
  }
}

TEST_F(TableOpsTest, ExportCutsLinesAt255AndKeepsQuotesClosed) {
  FMTObj fmt;
  // The layout is set up by hand, so its parts must agree: columns count from 1, each holds width
  // and offset, and the record length is 200 + 100 = 300.
  fmt.ColumnCount = 2;
  fmt.Columns[1] = {200, 0};
  fmt.Columns[2] = {100, 200};
  fmt.RecordLength = 300;
  ASSERT_TRUE(CreateTableFiles(fmt, "W"));
  const std::string a(200, 'a');
  // With quotes the limit includes both of them: 200 + 1 + 1 + 52 + 1 = 255. In the third row one
  // more character would be half of a doubled quote, so the pair is dropped and the line ends at
  // 254.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {std::string(100, 'c'), a + ";" + std::string(54, 'c')},  // plain: cut at 255
      {std::string(60, 'b') + ";", a + ";\"" + std::string(52, 'b') + "\""},
      {std::string(51, 'b') + "\"\"", a + ";\"" + std::string(51, 'b') + "\""},  // no half of a doubled quote
  };
  BaseFObj t;
  ASSERT_TRUE(t.Open("W"));
  for (const auto& [cell, line] : rows) {
    // Blanks out the previous row first, since a shorter cell must not keep its old tail. Each row
    // is then appended after the last record, the first one directly behind blank record 1.
    t.FillBuffer(' ');
    t.PutCell(1, a);
    t.PutCell(2, cell);
    ASSERT_TRUE(t.WriteRecord(t.LastRecord + 1));
  }
  ASSERT_TRUE(ExportTableText(t, "w.txt", ';'));
  std::string expected = ";";  // record 1: two blank cells
  for (const auto& [cell, line] : rows) expected += "\r\n" + line;
  EXPECT_EQ(read_file("w.txt"), expected);
}

// The first line is treated apart, since it belongs to the titles; the lines after it are appended
// as rows. The ruling in record 2 is left alone in both imports.
TEST_F(TableOpsTest, ImportFillsRowsFromTextLines) {
  make_disk_table("I", "3,4,2", "a,b,c", {});
  BaseFObj t;
  ASSERT_TRUE(t.Open("I"));
  // An empty first line leaves the titles; empty lines are skipped; fields are
  // trimmed and cut; extra fields are dropped; the last line needs no line end.
  testing::write_file("in.txt", "\r\nA;B;C;extra\r\n\r\n  x  ;longer\nonly");
  ASSERT_TRUE(ImportTextToTable(t, "in.txt", ";,"));
  EXPECT_EQ(column(t, 1, 1), (std::vector<std::string>{"a", "===", "A", "x", "onl"}));
  EXPECT_EQ(column(t, 2, 1), (std::vector<std::string>{"b", "====", "B", "long", ""}));
  EXPECT_EQ(column(t, 3, 1), (std::vector<std::string>{"c", "==", "C", "", ""}));

  // A first line that is not empty replaces the titles.
  testing::write_file("in2.txt", "t1;t2\r\nr;s\r\n");
  // Importing again adds to the table instead of replacing it: the rows of the first import stay
  // at 3 .. 5 and "r" becomes record 6.
  ASSERT_TRUE(ImportTextToTable(t, "in2.txt", ";"));
  EXPECT_EQ(column(t, 1, 1), (std::vector<std::string>{"t1", "===", "A", "x", "onl", "r"}));
  EXPECT_EQ(column(t, 2, 1), (std::vector<std::string>{"t2", "====", "B", "long", "", "s"}));

  expect_fatal(kErrWriteFile, "Write File error I.TLK", [&] { ImportTextToTable(t, "missing.txt", ";"); });
}

}  // namespace
}  // namespace orvel::data
