#include "mainwindow/operator_log.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/event_log.h"
#include "data/registers.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "mainwindow/document.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace orvel::mainwindow {
namespace {

using Cells = std::vector<std::string>;

class OperatorLogTest : public data::testing::TempDirTest {
 protected:
  void SetUp() override {
    data::testing::TempDirTest::SetUp();
    data::VDiskInit();
    data::CreateDefinitionRegistries();
  }
  void TearDown() override {
    data::VDiskDone();
    data::testing::TempDirTest::TearDown();
  }

  static std::vector<Cells> rows_of(const std::string& table) {
    data::BaseFObj t;
    EXPECT_TRUE(t.Open(table));
    std::vector<Cells> rows;
    for (int32_t r = 1; r <= t.LastRecord; ++r) {
      Cells cells;
      for (int32_t c = 1; c <= t.column_count(); ++c) {
        std::string cell;
        t.GetCell(r, c, cell);
        cells.push_back(cell);
      }
      rows.push_back(cells);
    }
    return rows;
  }
};

TEST_F(OperatorLogTest, TheFirstActionCreatesTheMonthsLogRegisterWithItsFolder) {
  ASSERT_FALSE(platform::dir_exists(data::RegsDirName));
  LogOperatorAction(0, "21");
  const std::string log = data::CurrentLogFileName();
  EXPECT_EQ(data::ActionLogTableName, log);
  const std::vector<Cells> rows = rows_of(log);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Cells{"дата"_cp, "час"_cp, "оп"_cp, "име"_cp, "дей"_cp, "т.ред"_cp,
                            "таблица/описание"_cp}));
  EXPECT_EQ(rows[1][0], std::string(11, '='));
  EXPECT_EQ(rows[2][2], "0000");
  EXPECT_EQ(rows[2][3], "");  // the program itself has no name
  EXPECT_EQ(rows[2][4], "21");
  EXPECT_FALSE(platform::file_exists(data::FormatFileName(log)));  // built-in widths

  LogOperatorAction(0, "22");  // the register is appended to, not made anew
  EXPECT_EQ(rows_of(log).size(), 4u);
}

TEST_F(OperatorLogTest, AnOperatorsActionCarriesItsNameAndTheDocumentsUnp) {
  OperatorCount = 1;
  OperatorSessions[1].OperatorCode = 7;
  OperatorSessions[1].OperatorName = "Иван"_cp;
  CurrentDocument.OperatorCode = 7;
  CurrentDocument.UNP = "DT123456-0001-0000123";
  LogOperatorAction(7, "7");
  const Cells row = rows_of(data::CurrentLogFileName()).back();
  EXPECT_EQ(row[2], "0007");
  EXPECT_EQ(row[3], "Иван"_cp);
  EXPECT_EQ(row[5], "стор."_cp);
  EXPECT_EQ(row[6], "DT123456-0001-0000123");
}

TEST_F(OperatorLogTest, AZReportAlsoWritesTheYearsClosureRegister) {
  CurrentDocument.OperatorCode = 12;
  data::ClosureCashAmount = [] { return 250.75; };
  LogOperatorAction(12, "1");
  const std::string turn = data::CurrentRegisterFileName(300);
  EXPECT_FALSE(platform::file_exists(turn));

  LogOperatorAction(12, "100");
  EXPECT_EQ(data::CashLogName, turn);
  const std::vector<Cells> rows = rows_of(turn);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][1], "12");
  EXPECT_EQ(rows[2][2], "250.75");
  EXPECT_EQ(rows_of(data::CurrentLogFileName()).back()[4], "100");
}

}  // namespace
}  // namespace orvel::mainwindow
