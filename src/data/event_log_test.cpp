/*
 * Runs WriteEventLog and WriteCashLogLine against register files in a temporary folder and reads
 * the rows back cell by cell. The fixture supplies a LOG register that holds only its header and
 * an in-memory event table with three codes. The writers take their target file, browser table,
 * row number and cash amount from shared variables and hooks, so each test sets the ones it needs
 * before it writes.
 */
#include "data/event_log.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/browser_state.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/hooks.h"
#include "data/register_layouts.h"
#include "data/schema.h"
#include "data/table_create.h"
#include "data/vdisk.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::data {
namespace {

using Row = std::vector<std::string>;

class EventLogTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    testing::TempDirTest::SetUp();
    VDiskInit();
    CreateDefinitionRegistries();
    ASSERT_TRUE(platform::make_dir("REGS"));
    // A LOG register as the operator log creates it, and the event texts.
    ActionLogTableName = "REGS\\LOG_2403.TLK";
    // The empty row list leaves just the titles and the rule, records 1 and 2, so the first event
    // logged lands in record 3.
    testing::make_disk_table(ActionLogTableName, RegisterWidths(200), RegisterTitles(200), {});
    // Code 33 has a text here although its row must show the browser table's name, which proves
    // that the name wins over the text. Code 99 is left out for the unknown-code case.
    testing::make_vtable(events::kFile, "4,21,2,10,10,11", "",
                         {{"7", "сторно бон"_cp, "1"}, {"21", "включване"_cp, "1"}, {"33", "промяна в клетка"_cp, "1"}});
  }
  void TearDown() override {
    VDiskDone();
    testing::TempDirTest::TearDown();
  }

  // The cells of a record of a register.
  static Row row_of(const std::string& table, int32_t row) {
    BaseFObj t;
    // EXPECT rather than ASSERT, because a gtest ASSERT may only stand in a function that returns
    // void.
    EXPECT_TRUE(t.Open(table));
    Row cells;
    for (int32_t col = 1; col <= t.column_count(); ++col) {
      std::string cell;
      t.GetCell(row, col, cell);
      cells.push_back(cell);
    }
    return cells;
  }
  static int32_t last_record(const std::string& table) {
    BaseFObj t;
    EXPECT_TRUE(t.Open(table));
    return t.LastRecord;
  }
};

TEST_F(EventLogTest, TheEventDecidesTheRowAndDescriptionCells) {
  BrowserTableName = stock::kFile;
  BrowserCurrentRowHook = [] { return 12; };
  const std::string unp = "DT123456-0001-0000123";  // 21 characters, the whole column
  struct Case {
    std::string code, note, row_cell, description;
  } cases[] = {
      {"33", "ignored", "12", BareTableName(stock::kFile)},          // browser events: row and table
      {"7", unp, "стор."_cp, unp},               // storno: the document's УНП
      {"8", unp, "анул."_cp, unp},
      {"35", unp, "прек."_cp, unp},
      {"7", "", "стор."_cp, "сторно бон"_cp},    // no note: the event's text
      {"21", "ignored", "", "включване"_cp},     // others: the event's text
      {"99", "ignored", "", ""},                 // a code OPERACII.TLK lacks
  };
  // Counts up before each read: the first case is checked in record 3 and the seventh in record 9,
  // so the cases must run in order on one register.
  int32_t record = 2;
  for (const Case& c : cases) {
    WriteEventLog(7, "Иван"_cp, c.code, c.note);
    const Row cells = row_of(ActionLogTableName, ++record);
    // Stops the test on a row of another width, since the checks below index up to the seventh
    // cell.
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[1 - 1].size(), 10u) << c.code;  // dd.mm.yyyy
    EXPECT_EQ(cells[1 - 1][2], '.');
    EXPECT_EQ(cells[2 - 1].size(), 8u) << c.code;   // hh:mm:ss
    EXPECT_EQ(cells[3 - 1], "0007");
    EXPECT_EQ(cells[4 - 1], "Иван"_cp);
    EXPECT_EQ(cells[5 - 1], c.code);
    EXPECT_EQ(cells[6 - 1], c.row_cell) << c.code;
    EXPECT_EQ(cells[7 - 1], c.description) << c.code;
  }
}

TEST_F(EventLogTest, NothingIsWrittenWithoutTheLogRegister) {
  // Names a register that was never created, while the fixture's own one exists: its last record
  // staying at 2 shows the row was not diverted there.
  ActionLogTableName = "REGS\\LOG_2404.TLK";
  WriteEventLog(1, "x", "21", "");
  EXPECT_FALSE(platform::file_exists(ActionLogTableName));
  EXPECT_EQ(last_record("REGS\\LOG_2403.TLK"), 2);
}

TEST_F(EventLogTest, AnEventWithoutTheEventTableHasNoTextButIsLogged) {
  VDiskCloseTable(events::kFile);
  WriteEventLog(1, "x", "21", "");
  EXPECT_EQ(row_of(ActionLogTableName, 3)[7 - 1], "");
}

TEST_F(EventLogTest, ClosureRowsGoToATurnRegisterCreatedOnFirstUse) {
  CashLogName = "REGS\\TURN_24.TLK";
  double cash = 1234.5;
  // Captures cash by reference, so changing the variable between the two calls changes the amount
  // of the second row.
  ClosureCashAmountHook = [&] { return cash; };
  WriteCashLogLine(7);
  // In binary the sum is slightly above 0.3 (0.30000000000000004), and the cell must still read
  // "0.3".
  cash = 0.1 + 0.2;  // the shortest sensible text, not the binary noise
  WriteCashLogLine(12);

  const Row titles = row_of(CashLogName, 1);
  EXPECT_EQ(titles, (Row{"дата час"_cp, "оп"_cp, "в брой"_cp}));
  const Row first = row_of(CashLogName, 3);
  EXPECT_EQ(first[0].size(), 19u);  // dd.mm.yyyy hh:mm:ss
  EXPECT_EQ(first[1], "7");
  EXPECT_EQ(first[2], "1234.5");
  EXPECT_EQ(row_of(CashLogName, 4)[1], "12");
  EXPECT_EQ(row_of(CashLogName, 4)[2], "0.3");
  EXPECT_EQ(last_record(CashLogName), 4);
  // The register is stored as its family is: scrambled, without a format file.
  EXPECT_FALSE(platform::file_exists("REGS\\TURN_24.FMT"));
  EXPECT_EQ(testing::read_file(CashLogName).find("1234.5"), std::string::npos);
}

}  // namespace
}  // namespace orvel::data
