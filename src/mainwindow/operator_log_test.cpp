/*
 * Runs the log functions against real register files in a temporary folder and reads the files
 * back. The cases cover a register made from nothing, one damaged in several ways, an operator's
 * row and the closure row of a Z report. Cells are compared through the register's column
 * constants, which count from 1, hence the "- 1" at each index.
 */
#include "mainwindow/operator_log.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/event_log.h"
#include "data/hooks.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "mainwindow/document.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/table_builder.h"
#include "support/temp_dir.h"

namespace orvel::mainwindow {
namespace {

using Cells = std::vector<std::string>;

class OperatorLogTest : public data::testing::TempDirTest {
 protected:
  // The temporary folder comes before the virtual disk and the registries; TearDown goes the other
  // way round.
  void SetUp() override {
    data::testing::TempDirTest::SetUp();
    data::VDiskInit();
    data::CreateDefinitionRegistries();
  }
  void TearDown() override {
    data::VDiskDone();
    data::testing::TempDirTest::TearDown();
  }

  // Reads from record 1 on, so index 0 holds the titles, 1 the rule row and 2 the first event.
  // Record 0 is left out, which is why a file has one record more than this returns.
  static std::vector<Cells> rows_of(const std::string& table) {
    EXPECT_TRUE(data::DataFilePresent(table)) << table;
    return data::testing::disk_table_rows(table, 1);
  }
};

TEST_F(OperatorLogTest, TheFirstActionCreatesTheMonthsLogRegisterWithItsFolder) {
  // Without this check the test would not show that the folder is created along with the register.
  ASSERT_FALSE(platform::dir_exists(data::RegsDirName));
  LogOperatorAction(0, "21");
  const std::string log = data::CurrentLogFileName();
  EXPECT_EQ(data::ActionLogTableName, log);
  const std::vector<Cells> rows = rows_of(log);
  // Titles, rule and the one event.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Cells{"дата"_cp, "час"_cp, "оп"_cp, "име"_cp, "дей"_cp, "т.ред"_cp,
                            "таблица/описание"_cp}));
  EXPECT_EQ(rows[1][data::event_register::kDate - 1], std::string(11, '='));
  EXPECT_EQ(rows[2][data::event_register::kOperator - 1], "0000");
  EXPECT_EQ(rows[2][data::event_register::kName - 1], "");  // the program itself has no name
  EXPECT_EQ(rows[2][data::event_register::kEvent - 1], "21");
  EXPECT_FALSE(platform::file_exists(data::FormatFileName(log)));  // built-in widths

  LogOperatorAction(0, "22");  // the register is appended to, not made anew
  EXPECT_EQ(rows_of(log).size(), 4u);
}

// The month's LOG register as a crash or a full disk may have left it. A row
// never goes into the header or over an old row, and nothing of the whole
// records already there changes.
TEST_F(OperatorLogTest, ADamagedLogRegisterIsNeverWrittenOverItsHeaderOrAnOldRow) {
  std::vector<std::string> reports;
  // Collects the messages of all the cases below, which are counted together after the loop.
  data::TempMessageHook = [&](const std::string&, const std::string& text, double) { reports.push_back(text); };
  const std::string log = data::CurrentLogFileName();
  LogOperatorAction(0, "21");
  const std::string whole = data::testing::read_file(log);  // records 0 .. 3
  constexpr std::size_t kLength = 83;
  // 4 * 83 = 332 bytes: record 0, the titles, the rule and the event "21". The damaged files are
  // cut from these bytes.
  ASSERT_EQ(whole.size(), 4 * kLength);
  struct Case {
    const char* what;
    std::string before;
    bool refused;
    std::size_t kept;  // leading bytes that stay as they were
  } cases[] = {
      {"empty: counts as missing, the header is written first", "", false, 0},
      {"shorter than the header", whole.substr(0, 100), true, 100},
      {"titles without the rule", whole.substr(0, 2 * kLength), true, 2 * kLength},
      {"a last record cut short", whole + whole.substr(3 * kLength, 29), false, 4 * kLength},
      {"whole", whole, false, 4 * kLength},
  };
  // Each case puts its damaged content in place of the register and logs "22". A refused file must
  // come through unchanged; the others must keep their first kept bytes and end with the new
  // event.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_file(log, c.before);
    if (c.refused) {
      // Even the second refused file, whose 166 bytes are two whole records, lacks the rule row,
      // so no event may be appended to it.
      data::testing::expect_fatal(4, "File Read error " + log, [] { LogOperatorAction(0, "22"); });
      EXPECT_EQ(data::testing::read_file(log), c.before);
      continue;
    }
    LogOperatorAction(0, "22");
    const std::string after = data::testing::read_file(log);
    EXPECT_EQ(after.compare(0, c.kept, c.before, 0, c.kept), 0);
    const std::vector<Cells> rows = rows_of(log);
    // The cut-short case starts with 332 + 29 = 361 bytes and must end with 5 * 83 = 415: the new
    // row takes the place of the fragment, and the file is whole records again.
    ASSERT_EQ(after.size(), (rows.size() + 1) * kLength);
    EXPECT_EQ(rows[0][data::event_register::kEvent - 1], "дей"_cp);  // the titles are where they belong
    EXPECT_EQ(rows.back()[data::event_register::kEvent - 1], "22");
    // A register made anew holds titles, rule and "22"; a kept one still has "21" before it.
    EXPECT_EQ(rows.size(), c.kept == 0 ? 3u : 4u);
  }
  // The cut-short record was reported, with the register's name.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(log), std::string::npos);
  // The hook refers to the local reports, which ends with this test.
  data::TempMessageHook = nullptr;
}

TEST_F(OperatorLogTest, AnOperatorsActionCarriesItsNameAndTheDocumentsUnp) {
  // Slots count from 1, so a single session sits in OperatorSessions[1].
  OperatorCount = 1;
  OperatorSessions[1].OperatorCode = 7;
  OperatorSessions[1].OperatorName = "Иван"_cp;
  CurrentDocument.OperatorCode = 7;
  CurrentDocument.UNP = "DT123456-0001-0000123";
  LogOperatorAction(7, "7");
  const Cells row = rows_of(data::CurrentLogFileName()).back();
  EXPECT_EQ(row[data::event_register::kOperator - 1], "0007");
  EXPECT_EQ(row[data::event_register::kName - 1], "Иван"_cp);
  EXPECT_EQ(row[data::event_register::kRow - 1], "стор."_cp);
  EXPECT_EQ(row[data::event_register::kDescription - 1], "DT123456-0001-0000123");
}

TEST_F(OperatorLogTest, AZReportAlsoWritesTheYearsClosureRegister) {
  CurrentDocument.OperatorCode = 12;
  // Supplies the cash amount that the closure row must show.
  data::ClosureCashAmountHook = [] { return 250.75; };
  LogOperatorAction(12, "1");
  const std::string turn = data::CurrentRegisterFileName(data::cash_register::kKind);
  // A log-in writes to the log register alone, so the year's register must not exist yet.
  EXPECT_FALSE(platform::file_exists(turn));

  LogOperatorAction(12, "100");
  EXPECT_EQ(data::CashLogName, turn);
  const std::vector<Cells> rows = rows_of(turn);
  ASSERT_EQ(rows.size(), 3u);
  // This register keeps the code as it is, while the log register pads it to four digits.
  EXPECT_EQ(rows[2][data::cash_register::kOperator - 1], "12");
  EXPECT_EQ(rows[2][data::cash_register::kCash - 1], "250.75");
  EXPECT_EQ(rows_of(data::CurrentLogFileName()).back()[data::event_register::kEvent - 1], "100");
}

}  // namespace
}  // namespace orvel::mainwindow
