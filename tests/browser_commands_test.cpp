// The browser's commands on the shown table in the whole program on the
// headless backend, reached through the menu dispatcher's words as an
// administrator: the search from the cursor, the extract by a cell's text or
// by the searched text, the table status view, the sort by the cursor's
// column, the goods summaries of the sold positions and the device serial of
// the reports; and that no entry key or device password leaves through them.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/browser.h"
#include "admin/browser_commands.h"
#include "admin/report_state.h"
#include "admin/report_tables.h"
#include "data/browser_state.h"
#include "data/dataset.h"
#include "data/entry_key.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/grid.h"
#include "mainwindow/menu_commands.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/data_generators.h"
#include "support/program_fixture.h"

namespace orvel {
namespace {

namespace headless = platform::ui::headless;
namespace ui = platform::ui;
using data::testing::Rows;
using mainwindow::GridViewState;
using mainwindow::SelectionRange;

const std::string kGoods = "GOODS.TLK";
const std::string kExtract = "REPORTS\\IZVADKA.TLK";
const std::string kScratch = "REPORTS\\TEMP.TLK";

// Records 1 .. last of a disk table, each cell trimmed.
Rows all_records(const std::string& name) {
  Rows rows = data::testing::disk_table_rows(name, 1);
  for (auto& row : rows)
    for (auto& cell : row) cell = data::TrimStr(cell);
  return rows;
}

std::vector<std::string> column_of(const Rows& rows, std::size_t col) {
  std::vector<std::string> cells;
  for (const auto& row : rows) cells.push_back(row.at(col - 1));
  return cells;
}

bool same_block(const data::CellBlockRec& a, const data::CellBlockRec& b) {
  return a.fromRow == b.fromRow && a.fromCol == b.fromCol && a.toRow == b.toRow && a.toCol == b.toCol;
}

class BrowserCommandsTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    testing::ProgramTest::SetUp();
    testing::TestOperator cashier;
    cashier.device_password = "9173";
    start_with({cashier});
    mainwindow::OperatorLogin(data::InitialAdminKey());
    ASSERT_EQ(data::CurrentDocument.ScreenMode, 2);
    admin::LastSearchText.clear();
    ASSERT_NO_FATAL_FAILURE(data::testing::make_disk_table(
        kGoods, "6,12,10", "код,име,дата"_cp,
        Rows{{"000012", "ЯБЪЛКИ"_cp, "05.03.2024"},
             {"000005", "КРУШИ"_cp, "1.12.2023"},
             {"000007", "СЛИВИ"_cp, "28.02.2024"},
             {"000009", "круши зел"_cp, ""},
             {"XYZXYZ", "ABCDEFGHIJKL", "MNO"}}));
  }

  // Shows the table with the cursor on record row, column col.
  static void show(const std::string& table, int32_t row = 1, int32_t col = 1) {
    mainwindow::ResetSelectionRange();
    admin::OpenTableInBrowser(table);
    ASSERT_EQ(data::BrowserTableName, table);
    cursor(row, col);
  }
  static void cursor(int32_t row, int32_t col) {
    GridViewState.TopRow = 1;
    GridViewState.CurrentRow = row;
    GridViewState.CurrentColumn = col;
  }
  // The menu word; a fatal error fails the test with its message.
  static void command(const std::string& word) {
    try {
      mainwindow::ExecuteMenuCommand(word);
    } catch (const platform::ProcessExit&) {
      FAIL() << "fatal error: " << platform::cp1251_to_utf8(data::LastErrorMessage);
    }
    headless::verify_script_done();
  }
  // "SEARCH", answering its dialog with the text (checking what it proposed);
  // missed: the message that must follow.
  static void search(const std::string& text, const std::string& proposed, const std::string& missed = "") {
    headless::expect_form("TAddPFrm", [=](ui::Form& form) {
      auto& f = dynamic_cast<mainwindow::TAddPFrm&>(form);
      EXPECT_EQ(f.Caption, "Търси в таблицата"_cp);
      EXPECT_EQ(f.Edit1->Text(), proposed);
      f.Edit1->user_changed_text(text);
      headless::click(*f.OkBtn);
    });
    if (!missed.empty()) headless::expect_message(missed);
    command("SEARCH");
  }
  static std::string hash_of_cashier() { return data::HashEntryKey("5Q7"); }
  static size_t messages() { return headless::shown_messages().size(); }
};

TEST_F(BrowserCommandsTest, TheSearchGoesFromTheCursorToTheNextRecordThatHoldsTheText) {
  struct Step {
    const char* word;    // SEARCH or SEARCHNEXT
    std::string text;    // typed for SEARCH
    int32_t row, col;    // the cursor afterwards
    std::string missed;  // the message when nothing is found
  };
  ASSERT_NO_FATAL_FAILURE(show(kGoods));
  const std::vector<Step> steps = {
      {"SEARCH", "круши"_cp, 4, 2, ""},      // letter case does not count
      {"SEARCHNEXT", "", 6, 2, ""},          // from the record after the cursor's
      {"SEARCHNEXT", "", 6, 2, "Не е намерено круши"_cp},
      {"SEARCH", "klmn", 7, 2, ""},          // across two cells: the column where it begins
      {"SEARCH", "000", 7, 2, "Не е намерено 000"_cp},
  };
  std::string last;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.word) + " " + platform::cp1251_to_utf8(s.text));
    const size_t before = messages();
    if (s.text.empty()) {
      if (!s.missed.empty()) headless::expect_message(s.missed);
      command(s.word);
    } else {
      search(s.text, last, s.missed);
      last = s.text;
    }
    EXPECT_EQ(GridViewState.CurrentRow, s.row);
    EXPECT_EQ(GridViewState.CurrentColumn, s.col);
    EXPECT_LE(GridViewState.TopRow, s.row);
    EXPECT_EQ(admin::LastSearchText, last);
    ASSERT_EQ(messages(), before + (s.missed.empty() ? 0 : 1));
    if (!s.missed.empty()) {
      EXPECT_EQ(headless::shown_messages().back(), s.missed);
    }
  }
  // From the top again: the titles are searched too.
  cursor(0, 1);
  search("дата"_cp, "000");
  EXPECT_EQ(GridViewState.CurrentRow, 1);
  EXPECT_EQ(GridViewState.CurrentColumn, 3);
}

TEST_F(BrowserCommandsTest, TheNextSearchNeedsATextAndAnEmptyTextForgetsIt) {
  ASSERT_NO_FATAL_FAILURE(show(kGoods, 3, 1));
  const size_t before = messages();
  command("SEARCHNEXT");  // no dialog, no message, no move
  EXPECT_EQ(GridViewState.CurrentRow, 3);
  EXPECT_EQ(messages(), before);

  search("сливи"_cp, "");
  EXPECT_EQ(GridViewState.CurrentRow, 5);
  // Cancel keeps the text.
  headless::expect_form("TAddPFrm", [](ui::Form& form) {
    headless::click(*dynamic_cast<mainwindow::TAddPFrm&>(form).CancelBtn);
  });
  command("SEARCH");
  EXPECT_EQ(admin::LastSearchText, "сливи"_cp);
  // An empty text forgets it, and the next search does nothing again.
  search("", "сливи"_cp);
  EXPECT_EQ(admin::LastSearchText, "");
  cursor(3, 1);
  command("SEARCHNEXT");
  EXPECT_EQ(GridViewState.CurrentRow, 3);
  EXPECT_EQ(messages(), before);

  // A shown table that is nowhere: nothing is searched.
  data::BrowserTableName = "NOSUCH.TLK";
  search("сливи"_cp, "");
  EXPECT_EQ(GridViewState.CurrentRow, 3);
  EXPECT_EQ(messages(), before);
}

TEST_F(BrowserCommandsTest, TheSearchNeverMatchesInsideAnEntryKeyOrADevicePassword) {
  const std::string hash = hash_of_cashier();
  ASSERT_EQ(hash.size(), data::kEntryKeyTextLength);
  ASSERT_NO_FATAL_FAILURE(show(data::cash_operators::kFile));
  search(hash.substr(3, 8), "", "Не е намерено "_cp + hash.substr(3, 8));
  EXPECT_EQ(GridViewState.CurrentRow, 1);
  // The rest of the record is searched as usual (the table lives in memory).
  search("оператор 1"_cp, hash.substr(3, 8));
  EXPECT_GE(GridViewState.CurrentRow, 3);
  EXPECT_EQ(GridViewState.CurrentColumn, data::cash_operators::kName);

  ASSERT_NO_FATAL_FAILURE(show(data::operators::kFile));
  search("9173", "оператор 1"_cp, "Не е намерено 9173"_cp);
  EXPECT_EQ(GridViewState.CurrentRow, 1);
}

TEST_F(BrowserCommandsTest, AnExtractTakesTheRowsThatHoldTheCellsTextOrTheSearchedText) {
  ASSERT_NO_FATAL_FAILURE(show(kGoods, 4, 2));
  mainwindow::BrowserViewId = 3;
  command("MASKEXTRACT1");
  EXPECT_EQ(data::BrowserTableName, kExtract);
  EXPECT_EQ(mainwindow::BrowserViewId, 0);
  EXPECT_EQ(GridViewState.CurrentColumn, 2);
  EXPECT_FALSE(platform::file_exists(kScratch));
  // Record 1 the text in its column, then every record holding it.
  EXPECT_EQ(all_records(kExtract),
            (Rows{{"", "КРУШИ"_cp, ""}, {"000005", "КРУШИ"_cp, "1.12.2023"}, {"000009", "круши зел"_cp, ""}}));
  EXPECT_TRUE(same_block(SelectionRange, {1, 1, 3, 1}));

  // The extract of the extract, by the searched text.
  cursor(1, 2);
  search("зел"_cp, "");
  EXPECT_EQ(GridViewState.CurrentRow, 3);
  command("MASKEXTRACT2");
  EXPECT_EQ(data::BrowserTableName, kExtract);
  EXPECT_EQ(all_records(kExtract), (Rows{{"", "ЗЕЛ"_cp, ""}, {"000009", "круши зел"_cp, ""}}));
  EXPECT_TRUE(same_block(SelectionRange, {1, 1, 2, 1}));
  EXPECT_FALSE(platform::file_exists(kScratch));
  // The source itself is as it was.
  EXPECT_EQ(data::testing::disk_table_rows(kGoods).size(), 5u);
}

TEST_F(BrowserCommandsTest, AnExtractOfTheEntryKeysNeverCarriesAKey) {
  const std::string hash = hash_of_cashier();
  const std::string stored = store_cell(data::cash_operators::kFile, 3, data::cash_operators::kKeyHash);
  auto extract_bytes = [] { return testing::read_file(kExtract); };
  int32_t row = 0;
  std::string name;
  data::VDiskLookup("7", data::cash_operators::kFile, data::cash_operators::kCode, data::cash_operators::kName, row,
                    name);
  ASSERT_GE(row, 3);
  data::VTableObj* keys = nullptr;
  int32_t index = -1;
  data::VDiskFind(data::cash_operators::kFile, keys, index);
  ASSERT_NE(keys, nullptr);
  const int keyRows = keys->LastRecord - 2;

  struct Case {
    const char* what;
    int32_t col;
    const char* word;
    std::string searched;
    int records;  // in the extract, record 1 included; 0 not counted
  };
  // The extract sees the keys as the browser shows them: as asterisks.
  const std::vector<Case> cases = {
      {"by the name", data::cash_operators::kName, "MASKEXTRACT1", "", 2},
      {"by the key cell", data::cash_operators::kKeyHash, "MASKEXTRACT1", "", 1 + keyRows},
      {"by a piece of the key", data::cash_operators::kKeyHash, "MASKEXTRACT2", hash.substr(2, 6), 1},
      {"by the code", data::cash_operators::kCode, "MASKEXTRACT1", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(show(data::cash_operators::kFile, row, c.col));
    admin::LastSearchText = c.searched;
    command(c.word);
    const Rows records = all_records(kExtract);
    if (c.records) {
      EXPECT_EQ(records.size(), static_cast<std::size_t>(c.records));
    }
    for (std::size_t r = 1; r < records.size(); ++r) EXPECT_EQ(records[r][2], std::string(15, '*'));
    if (c.col == data::cash_operators::kKeyHash) {
      EXPECT_EQ(records.at(0)[2], c.searched.empty() ? std::string(15, '*') : data::UpperCaseStr(c.searched));
    }
    EXPECT_EQ(extract_bytes().find(hash), std::string::npos);
    EXPECT_EQ(extract_bytes().find(stored), std::string::npos);
    EXPECT_FALSE(platform::file_exists(kScratch));
  }
  // The table in the store still holds its keys.
  EXPECT_EQ(store_cell(data::cash_operators::kFile, row, data::cash_operators::kKeyHash), hash);
}

TEST_F(BrowserCommandsTest, TheTableStatusLivesInTheStoreOnly) {
  int32_t tables = 0;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    mainwindow::BrowserViewId = 102;
    command("TABLESTATE1");
    EXPECT_EQ(data::BrowserTableName, data::table_status::kFile);
    EXPECT_EQ(mainwindow::BrowserViewId, 0);
    data::VTableObj* table = nullptr;
    int32_t index = -1;
    data::VDiskFind(data::table_status::kFile, table, index);
    ASSERT_NE(table, nullptr);
    const int32_t last = table->LastRecord;  // every open of the table replaces its entry
    // Made again, it replaces itself in the store.
    if (run == 1) {
      EXPECT_EQ(data::VDiskTableCount(), tables);
    }
    tables = data::VDiskTableCount();
    EXPECT_TRUE(same_block(SelectionRange, {3, 1, last, 1}));
    EXPECT_FALSE(platform::file_exists(data::table_status::kFile));
    EXPECT_FALSE(platform::file_exists(data::FormatFileName(data::table_status::kFile)));
    EXPECT_FALSE(platform::file_exists(kScratch));
    // One row per table and register definition.
    bool stock = false;
    for (int32_t r = 3; r <= last; ++r)
      stock = stock || store_cell(data::table_status::kFile, r, data::table_status::kName) == data::stock::kFile;
    EXPECT_TRUE(stock);
  }
}

TEST_F(BrowserCommandsTest, APlainSortOrdersACopyByTheCursorsColumn) {
  struct Case {
    const char* what;
    int32_t row, col;
    std::vector<std::string> codes;  // of the sorted copy's data rows
  };
  const std::vector<Case> cases = {
      // Dates by day, month and year; the rows without a date first.
      {"on a date", 3, 3, {"000009", "XYZXYZ", "000005", "000007", "000012"}},
      {"on a text", 3, 2, {"XYZXYZ", "000005", "000007", "000012", "000009"}},
      // A date in another row does not make the column one of dates.
      {"on a text under a date", 7, 3, {"000009", "000012", "000005", "000007", "XYZXYZ"}},
  };
  const Rows source = data::testing::disk_table_rows(kGoods);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(show(kGoods, c.row, c.col));
    command("SORTCURRENT0");
    EXPECT_EQ(data::BrowserTableName, kExtract);
    EXPECT_EQ(column_of(data::testing::disk_table_rows(kExtract), 1), c.codes);
    EXPECT_EQ(data::testing::disk_table_rows(kGoods), source);
  }
  // The sorted copy sorted again (it is copied away first).
  cursor(3, 1);
  command("SORTCURRENT0");
  EXPECT_EQ(data::BrowserTableName, kExtract);
  EXPECT_EQ(column_of(data::testing::disk_table_rows(kExtract), 1),
            (std::vector<std::string>{"000005", "000007", "000009", "000012", "XYZXYZ"}));
}

TEST_F(BrowserCommandsTest, TheSortCopyOfTheEntryKeysHoldsNoKey) {
  ASSERT_NO_FATAL_FAILURE(show(data::cash_operators::kFile, 3, data::cash_operators::kKeyHash));
  command("SORTCURRENT0");
  EXPECT_EQ(data::BrowserTableName, kExtract);
  const Rows rows = data::testing::disk_table_rows(kExtract);
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) EXPECT_EQ(row[2], std::string(15, '*'));
  EXPECT_EQ(testing::read_file(kExtract).find(hash_of_cashier()), std::string::npos);
}

// The goods summaries of the sold positions of a generated month.
class GoodsSummaryCommandTest : public BrowserCommandsTest {
 protected:
  void SetUp() override {
    BrowserCommandsTest::SetUp();
    if (HasFatalFailure()) return;
    orvel::testing::RegisterMonths wanted;
    wanted.last_period = "2402";
    wanted.months = 1;
    wanted.documents_per_day = 2;
    wanted.max_lines = 4;
    wanted.items = 9;
    wanted.card_every = 3;
    orvel::testing::GeneratedRegisters out;
    ASSERT_TRUE(orvel::testing::generate_registers(wanted, out));
    admin::SetReportPeriod("01.02.2024", "29.02.2024");
  }

  // The sold positions of the period shown as the browser's register view
  // shows them: the copy with its title page, the data rows selected.
  static void show_sold_positions() {
    mainwindow::ResetSelectionRange();
    data::ReportOperatorFilter = admin::BrowserOperatorFilter;
    mainwindow::BrowserViewId = 3;
    mainwindow::BrowserViewMode = 1;
    admin::BuildCrossRegisterReport(21, 1);
    int32_t head = 0, last = 0;
    admin::AddTitlePage(3, head, last);
    const std::string copy = data::ReportCopyName(3);
    admin::OpenTableInBrowser(copy);
    data::SetCellBlock(SelectionRange, head + 1, 1, last - 2, 10);
    ASSERT_EQ(data::BrowserTableName, copy);
  }

  struct Goods {
    std::string name;
    double quantity = 0, value = 0;
  };
  // By code, from the data rows of the sold positions the command summarised.
  static std::map<std::string, Goods> sold_goods(int32_t from) {
    const Rows rows = data::testing::disk_table_rows(data::ReportCopyName(3), from);
    std::map<std::string, Goods> goods;
    for (std::size_t i = 0; i + 2 < rows.size(); ++i) {  // the total lines end it
      Goods& g = goods[data::TrimStr(rows[i][2])];
      g.name = data::TrimStr(rows[i][3]);
      g.quantity += data::NumberOrZero(rows[i][4]);
      g.value += data::NumberOrZero(rows[i][9]);
    }
    return goods;
  }
};

TEST_F(GoodsSummaryCommandTest, EachSummaryMergesTheSoldPositionsOfTheReportPeriod) {
  for (int32_t summary : {1, 2, 3}) {
    SCOPED_TRACE(summary);
    ASSERT_NO_FATAL_FAILURE(show_sold_positions());
    command("SORTCURRENT" + std::to_string(summary));
    ASSERT_EQ(data::BrowserTableName, mainwindow::TempTable2Path);
    const int32_t from = SelectionRange.fromRow;
    const std::map<std::string, Goods> expected = sold_goods(from);
    ASSERT_GT(expected.size(), 3u);
    const Rows rows = data::testing::disk_table_rows(mainwindow::TempTable2Path, from);
    EXPECT_TRUE(same_block(SelectionRange, {from, 1, from + static_cast<int32_t>(rows.size()) - 1, 5}));
    EXPECT_EQ(admin::ReportRowCount, SelectionRange.toRow);
    ASSERT_EQ(rows.size(), expected.size());
    std::vector<std::string> codes;
    for (const auto& row : rows) {
      const std::string code = data::TrimStr(row[0]);
      codes.push_back(code);
      ASSERT_EQ(expected.count(code), 1u) << code;
      const Goods& g = expected.at(code);
      EXPECT_EQ(data::TrimStr(row[1]), g.name);
      EXPECT_NEAR(data::NumberOrZero(row[2]), g.quantity, 1e-6);
      EXPECT_NEAR(data::NumberOrZero(row[3]), g.value, 1e-6);
      if (g.quantity != 0) {
        EXPECT_NEAR(data::NumberOrZero(row[4]), std::round(g.value / g.quantity * 10000) / 10000, 1e-9);
      }
    }
    if (summary == 1) {
      EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    }
  }
}

TEST_F(BrowserCommandsTest, AGoodsSummaryIsNeverMadeOfAnotherTable) {
  // No registers: whatever the sold positions' build shows, the goods table
  // shown before is not summarised.
  ASSERT_NO_FATAL_FAILURE(show(kGoods));
  const Rows goods = data::testing::disk_table_rows(kGoods);
  headless::answer_unscripted(headless::UnscriptedAnswers{});
  mainwindow::ExecuteMenuCommand("SORTCURRENT1");
  headless::answer_unscripted(std::nullopt);
  EXPECT_EQ(data::testing::disk_table_rows(kGoods), goods);
  for (const auto& row : data::testing::disk_table_rows(mainwindow::TempTable2Path))
    EXPECT_EQ(std::find(row.begin(), row.end(), "ЯБЪЛКИ"_cp), row.end());
  for (const auto& row : data::testing::disk_table_rows(kExtract))
    EXPECT_EQ(std::find(row.begin(), row.end(), "ЯБЪЛКИ"_cp), row.end());
}

TEST_F(BrowserCommandsTest, TheReportsDeviceSerialIsAskedFor) {
  struct Step {
    std::string typed;  // empty: Cancel
    bool ok;
    std::string proposed, serial;
  };
  admin::ReportSerialFilter.clear();
  const std::vector<Step> steps = {
      {"DT000002", true, "", "DT000002"},
      {"XX", false, "DT000002", "DT000002"},
      {" DT000003 ", true, "DT000002", "DT000003"},
      {"", true, "DT000003", ""},
  };
  for (const Step& s : steps) {
    headless::expect_form("TAddPFrm", [&](ui::Form& form) {
      auto& f = dynamic_cast<mainwindow::TAddPFrm&>(form);
      EXPECT_EQ(f.Caption, "Фискално устройство за справките"_cp);
      EXPECT_EQ(f.Edit1->Text(), s.proposed);
      f.Edit1->user_changed_text(s.typed);
      headless::click(s.ok ? *f.OkBtn : *f.CancelBtn);
    });
    command("SETFU");
    EXPECT_EQ(admin::ReportSerialFilter, s.serial);
  }
}

}  // namespace
}  // namespace orvel
