// Copy and export of the browsed table in the whole program on the headless
// backend: the exact bytes of the clipboard, text and CSV forms of a small
// table whose cells hold the separators, a quote and a line break; the cell
// copy; "Стоп" delivering nothing; the refusals of the table copy; the
// accounting set built without the browser's filters; and every copy and
// export path walked as the administrator and as the auditor without an entry
// key, a key hash or a device password reaching any output.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/copy_export.h"
#include "admin/report_state.h"
#include "data/browser_state.h"
#include "data/dataset.h"
#include "data/dates.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/numbering_word.h"
#include "data/progress.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/grid.h"
#include "mainwindow/menu_commands.h"
#include "mainwindow/dialogs/progress_window.h"
#include "mainwindow/session.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"
#include "support/data_generators.h"
#include "support/program_fixture.h"
#include "support/table_builder.h"

namespace orvel {
namespace {

namespace headless = platform::ui::headless;
namespace ui = platform::ui;
namespace fs = std::filesystem;
using data::CurrentDocument;

// The cashier whose secrets the outputs must not show.
testing::TestOperator secret_operator() {
  testing::TestOperator op;
  op.code = "31";
  op.name = "ТАЙНИЧКА"_cp;
  op.key = "918273645";
  op.device_password = "Z8Q4X";
  return op;
}

// The small table: a plain row, a row whose name holds ";", a quote and a
// line break, and one whose name holds ",".
const std::string kTable = "PROBA.TLK";

// Where a table's CSV export lands in folder: its name without ".TLK", then ".CSV".
std::string csv_of(const std::string& folder, std::string_view table) {
  return folder + "/" + data::BareTableName(table) + ".CSV";
}

void make_small_table() {
  data::testing::make_disk_table(kTable, "4,12,8", "код,име,цена"_cp,
                                 {{"1", "Хляб"_cp, "1.20"}, {"2", "a;b \"c\"\r\nd", "3"}, {"3", "мляко,1"_cp, "0.5"}});
}

// Answers the next folder question with the text.
void answer_folder(const std::string& folder) {
  headless::expect_form("TAddPFrm", [folder](ui::Form& f) {
    auto& d = dynamic_cast<mainwindow::TAddPFrm&>(f);
    d.Edit1->SetText(folder);
    headless::click(*d.OkBtn);
  });
}

class CopyExportTest : public testing::ProgramTest {
 protected:
  void start_as(const std::string& key) {
    start_with({secret_operator()});
    mainwindow::OperatorLogin(key);
    ASSERT_NE(CurrentDocument.ScreenMode, 0);
  }

  // A menu word as the dispatcher runs it, with this separator setting.
  static void run(const std::string& word, const std::string& separator = "#9") {
    mainwindow::SessionCsvSeparator = separator;
    mainwindow::ExecuteMenuCommand(word);
    EXPECT_EQ(data::LastErrorCode, 0) << word;
    EXPECT_EQ(headless::pending_expectations(), 0u) << word << ": " << headless::describe_pending();
  }

  static void browse(const std::string& table) {
    data::BrowserTableName = table;
    mainwindow::GridViewState.OnVDisk = data::VDiskContains(table) ? 1 : 0;
    mainwindow::ResetSelectionRange();
  }

  // The clipboard as the program keeps its texts (Windows-1251).
  static std::string clipboard() { return platform::utf8_to_cp1251(headless::clipboard_text()); }

  // A text export of the word into the file.
  static std::string exported(const std::string& word, const std::string& separator, const std::string& file) {
    headless::expect_save_dialog(file);
    run(word, separator);
    return testing::read_file(file);
  }
};

TEST_F(CopyExportTest, TextsOfASmallTableAreExactForEverySeparator) {
  start_as(data::InitialAdminKey());
  make_small_table();
  browse(kTable);
  const std::string rule = "====\t============\t========\r\n";
  const std::string quoted = "\"a;b \"\"c\"\"\r\nd\"";

  run("COPYALLTABLE", ";");
  EXPECT_EQ(clipboard(), "код\tиме\tцена\r\n"_cp + rule + "1\tХляб\t1.20\r\n"_cp + "2\t" + quoted + "\t3\r\n" +
                             "3\tмляко,1\t0.5 "_cp);

  struct Case {
    std::string separator;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"#9", "код\tиме\tцена\r\n"_cp + rule + "1\tХляб\t1.20\r\n"_cp + "2\t" + quoted + "\t3\r\n" +
                 "3\tмляко,1\t0.5 \r\n"_cp},
      {";", "код;име;цена\r\n====;============;========\r\n1;Хляб;1.20\r\n"_cp + "2;" + quoted + ";3\r\n" +
                "3;мляко,1;0.5 \r\n"_cp},
      {",", "код,име,цена\r\n====,============,========\r\n1,Хляб,1.20\r\n"_cp + "2," + quoted + ",3\r\n" +
                "3,\"мляко,1\",0.5 \r\n"_cp},
      {"F", "код име         цена    \r\n"_cp + "========================\r\n" +
                "1   Хляб        1.20    \r\n"_cp + "2   a;b \"c\"  d  3       \r\n" +
                "3   мляко,1     0.5      \r\n"_cp},
  };
  for (const Case& c : cases) EXPECT_EQ(exported("EXPORTALLTABLE", c.separator, "all.txt"), c.text) << c.separator;

  // The block of rows 3 to 4 and columns 2 to 3.
  mainwindow::SelectionRange = {3, 2, 4, 3};
  // A name without an extension gets that of the chosen filter, if any.
  const std::string part = "Хляб;1.20\r\n"_cp + quoted + ";3 \r\n";
  for (const auto& [filter, file] : std::vector<std::pair<int, std::string>>{{1, "part.TXT"}, {2, "part.CSV"}, {3, "part"}}) {
    headless::expect_save_dialog("part", filter);
    run("EXPORTCONTAINS", ";");
    EXPECT_EQ(testing::read_file(file), part) << file;
    platform::delete_file(file);
  }
  run("COPYCONTAINS", ";");
  EXPECT_EQ(clipboard(), "Хляб\t1.20\r\n"_cp + quoted + "\t3 ");

  // The CSV form of the table file: no blank and no line end after the last
  // line; TAB for the fixed-width setting.
  ASSERT_TRUE(platform::make_dir("csv"));
  admin::CsvExportDir = "csv";
  data::CsvSeparator = ";";
  admin::ExportTableFileToCsv(kTable);
  EXPECT_EQ(testing::read_file("csv/PROBA.CSV"), "код;име;цена\r\n====;============;========\r\n1;Хляб;1.20\r\n"_cp +
                                                      "2;" + quoted + ";3\r\n3;мляко,1;0.5"_cp);
  data::CsvSeparator = "F";
  admin::ExportTableFileToCsv(kTable);
  EXPECT_EQ(testing::read_file("csv/PROBA.CSV"), "код\tиме\tцена\r\n"_cp + rule + "1\tХляб\t1.20\r\n"_cp + "2\t" +
                                                      quoted + "\t3\r\n3\tмляко,1\t0.5"_cp);
}

TEST_F(CopyExportTest, TheCellCopyAndThePartWithoutASelection) {
  start_as(data::InitialAdminKey());
  make_small_table();
  browse(kTable);
  mainwindow::GridViewState.CurrentRow = 3;
  mainwindow::GridViewState.CurrentColumn = 3;
  run("COPYCELL");
  EXPECT_EQ(clipboard(), "1.20 ");

  headless::expect_message("Нямя сведение за тази таблица"_cp);
  run("COPYCONTAINS");
  EXPECT_EQ(clipboard(), "1.20 ");
  headless::expect_message("Нямя сведение за тази таблица"_cp);
  run("EXPORTCONTAINS");

  // A text that would pass 149 million characters is not built.
  headless::expect_message("Твърде голям текст - повече от 150 мб"_cp);
  EXPECT_FALSE(admin::BuildTableText(kTable, {1, 1, 2'000'000'000, 3}, false, false));
  // A block reaching beyond the table ends with the table's last cell.
  EXPECT_EQ(admin::BuildTableText(kTable, {4, 2, 99, 9}, false, false),
            "\"a;b \"\"c\"\"\r\nd\"\t3\r\nмляко,1\t0.5 "_cp);
}

// The table the browser holds open is read as it stands, and stays open.
TEST_F(CopyExportTest, TheTableTheBrowserHoldsOpenIsReadAsItStands) {
  start_as(data::InitialAdminKey());
  make_small_table();
  browse(kTable);
  ASSERT_TRUE(data::PushTable(kTable));
  data::BaseFObj* shown = data::CurrentTable();
  const int32_t open_tables = data::OpenTableCount;
  run("COPYALLTABLE");
  EXPECT_TRUE(clipboard().ends_with("\r\n3\tмляко,1\t0.5 "_cp));
  EXPECT_EQ(data::CurrentTable(), shown);
  EXPECT_EQ(data::OpenTableCount, open_tables);
  data::PopTable();

  // A change of the in-memory working copy that is not written back yet.
  browse(data::table_descriptions::kFile);
  ASSERT_TRUE(data::VDiskOpenTable(data::table_descriptions::kFile));
  data::VTableObj* working = data::CurrentVTable;
  ASSERT_TRUE(working->SetCell(3, data::table_descriptions::kDescription, "НЕЗАПИСАНО"_cp));
  mainwindow::GridViewState.CurrentRow = 3;
  mainwindow::GridViewState.CurrentColumn = data::table_descriptions::kDescription;
  run("COPYCELL");
  EXPECT_EQ(clipboard(), "НЕЗАПИСАНО "_cp);
  EXPECT_EQ(data::CurrentVTable, working);
  data::VDiskPopCurrent();
}

TEST_F(CopyExportTest, StopInTheProgressWindowDeliversNothing) {
  start_as(data::InitialAdminKey());
  data::testing::Rows rows;
  for (int i = 0; i < 60; ++i) rows.push_back({std::to_string(i)});
  data::testing::make_disk_table("LONG.TLK", "4", "n", rows);
  browse("LONG.TLK");
  ui::CopyToClipboard("преди"_cp);
  for (const std::string word : {"COPYALLTABLE", "EXPORTALLTABLE"}) {
    headless::clear_shown_dialogs();
    headless::post([] {
      if (mainwindow::ProgressForm) headless::click(*mainwindow::ProgressForm->CancelBtn);
    });
    run(word);
    EXPECT_EQ(data::CancelFlag, 1) << word;
    EXPECT_EQ(mainwindow::ProgressForm, nullptr);
    EXPECT_EQ(clipboard(), "преди"_cp) << word;
    for (const auto& shown : headless::shown_dialogs())
      EXPECT_NE(shown.kind, headless::ShownDialog::Kind::kSaveDialog) << word;
  }
  // Without a stop the same copy is whole.
  run("COPYALLTABLE");
  EXPECT_TRUE(clipboard().ends_with("\r\n59 "));
}

TEST_F(CopyExportTest, TheTableCopyKeepsOutOfTheProgramsTables) {
  start_as(data::InitialAdminKey());
  make_small_table();
  browse(kTable);
  ASSERT_TRUE(platform::make_dir("out"));
  struct Refusal {
    std::string target;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {kTable, "върху себе си"_cp},
      {"COPY", "таблиците на програмата"_cp},
      {"REPORTS/X.TLK", "таблиците на програмата"_cp},
      {"REGS/R.TLK", "таблиците на програмата"_cp},
      {"out/" + std::string(data::stock::kFile), "таблиците на програмата"_cp},
      {"out/" + data::BareTableName(data::cash_operators::kFile), "таблиците на програмата"_cp},
  };
  for (const Refusal& r : refusals) {
    headless::expect_save_dialog(r.target);
    headless::expect_message(r.message);
    run("EXPORTTILK");
  }
  EXPECT_FALSE(platform::file_exists("COPY.TLK"));
  EXPECT_FALSE(platform::file_exists("out/" + std::string(data::stock::kFile)));

  // A folder of the user's with the case of its name as written: the same
  // widths, no flags, records 0 .. last.
  headless::expect_save_dialog("out/Kopie");
  run("EXPORTTILK");
  EXPECT_EQ(testing::read_file("out/Kopie.TLK"), testing::read_file(kTable));
  EXPECT_EQ(testing::read_file("out/Kopie.FMT"), "4\r\n12\r\n8\r\n");

  // An in-memory table is copied from its memory content.
  browse(data::table_descriptions::kFile);
  ASSERT_TRUE(data::VDiskContains(data::table_descriptions::kFile));
  headless::expect_save_dialog("out/OPISCOPY.TLK");
  run("EXPORTTILK");
  EXPECT_FALSE(platform::file_exists("TEMPFILE_3.TLK"));
  std::string first;
  ASSERT_TRUE(data::VDiskGetCell(data::table_descriptions::kFile, 3, data::table_descriptions::kPath, first));
  ASSERT_TRUE(fs::exists("out/OPISCOPY.TLK"));
  data::VTableObj* opis = nullptr;
  int32_t index = -1;
  data::VDiskFind(data::table_descriptions::kFile, opis, index);
  ASSERT_NE(opis, nullptr);
  EXPECT_EQ(fs::file_size("out/OPISCOPY.TLK"),
            static_cast<std::uintmax_t>(opis->record_length()) * (opis->LastRecord + 1));
  EXPECT_NE(testing::read_file("out/OPISCOPY.TLK").find(first), std::string::npos);
}

// The numbering word's hash is a row of the general settings table: a table
// copy or CSV file of it, and of the entry-key table, is its owner's alone
// whatever the umask; the files of other tables are as the umask makes them.
TEST_F(CopyExportTest, CopiesOfTheTablesHoldingKeyHashesAreTheOwnersAlone) {
  start_as(data::InitialAdminKey());
  const testing::UmaskSet permissive(0);
  ASSERT_TRUE(platform::make_dir("out"));
  browse(data::general_settings::kFile);
  headless::expect_save_dialog("out/SETTINGS");
  run("EXPORTTILK");
  EXPECT_EQ(testing::permission_bits("out/SETTINGS.TLK"), 0600);

  answer_folder("out");
  run("EXPORTALLTABLES1");
  for (const std::string& file :
       {csv_of("out", data::general_settings::kFile), csv_of("out", data::cash_operators::kFile)})
    EXPECT_EQ(testing::permission_bits(file), 0600) << file;
  EXPECT_EQ(testing::permission_bits(csv_of("out", data::table_descriptions::kFile)), 0666);
}

TEST_F(CopyExportTest, TheAuditorMakesNoTableCopy) {
  start_as(data::InitialAuditorKey());
  ASSERT_EQ(CurrentDocument.ScreenMode, 3);
  make_small_table();
  browse(kTable);
  headless::clear_shown_dialogs();
  headless::expect_message("само за четене"_cp);
  run("EXPORTTILK");
  for (const auto& shown : headless::shown_dialogs())
    EXPECT_NE(shown.kind, headless::ShownDialog::Kind::kSaveDialog);
}

// The accounting set of the month's sales, built whatever the browser's
// filters and view, which stay as they were.
TEST_F(CopyExportTest, TheAccountingSetIsTheWholePeriodWithoutFilters) {
  start_as(data::InitialAdminKey());
  testing::RegisterMonths wanted;
  const std::string today = data::TodayStr();
  wanted.last_period = today.substr(8, 2) + today.substr(3, 2);
  wanted.months = 1;
  wanted.documents_per_day = 5;
  wanted.max_lines = 4;
  wanted.items = 5;
  wanted.card_every = 2;
  wanted.storno_every = 3;
  testing::GeneratedRegisters made;
  ASSERT_TRUE(testing::generate_registers(wanted, made));
  ASSERT_GT(made.annulled_rows, 0);
  ASSERT_GT(made.invoice_rows, 0);
  admin::SetPeriodToday(2);
  admin::SetReportPeriod("", "");
  admin::ReportPeriod.PaymentFilter = "КАРТА"_cp;
  admin::ReportPaymentFilter = "D";
  admin::ReportSerialFilter = "XX999999";
  mainwindow::BrowserViewId = 1;

  ASSERT_TRUE(platform::make_dir("acc"));
  answer_folder("acc");
  run("EXPORTREGCOMPLECT");

  auto lines = [](const std::string& file) {
    const std::string text = testing::read_file(file);
    return text.empty() ? 0 : static_cast<int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  };
  EXPECT_EQ(lines("acc/R18_1.CSV"), 2 + made.documents);
  EXPECT_EQ(lines("acc/R18_3.CSV"), 2 + made.item_rows);
  EXPECT_EQ(lines("acc/R18_4.CSV"), 2 + made.storno_rows);
  EXPECT_EQ(lines("acc/R18_5.CSV"), 2 + made.annulled_rows);
  EXPECT_EQ(lines("acc/F.CSV"), 2 + made.invoice_rows);
  EXPECT_TRUE(platform::file_exists("acc/R18_2.CSV"));
  EXPECT_TRUE(platform::file_exists(csv_of("acc", data::clients::kFile)));
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(testing::read_file("acc/R18_" + std::to_string(k) + ".CSV").find(" реда"_cp), std::string::npos);
  // The view the browser showed is built again from its own filters.
  EXPECT_TRUE(platform::file_exists("REPORTS/R18_1.TLK"));
  EXPECT_EQ(data::BrowserTableName, "REPORTS\\R18_1.TLK");
  EXPECT_EQ(admin::ReportPaymentFilter, "D");
  EXPECT_EQ(admin::ReportSerialFilter, "XX999999");
  EXPECT_EQ(admin::ReportPeriod.PaymentFilter, "КАРТА"_cp);
  EXPECT_EQ(mainwindow::BrowserViewId, 1);
  // The folder is the default of the next whole-set export.
  headless::expect_form("TAddPFrm", [](ui::Form& f) {
    auto& d = dynamic_cast<mainwindow::TAddPFrm&>(f);
    EXPECT_EQ(d.Edit1->Text(), "acc");
    headless::click(*d.CancelBtn);
  });
  run("EXPORTALLTABLES1");

  // A folder that is not there exports nothing.
  answer_folder("nowhere");
  headless::expect_message("Няма такава директория (nowhere)"_cp);
  run("EXPORTREGCOMPLECT");
  answer_folder("nowhere\\");
  headless::expect_message("Няма такава пътека: nowhere"_cp);
  run("EXPORTALLTABLES1");
  EXPECT_EQ(admin::CsvExportDir, "acc");
}

TEST_F(CopyExportTest, TheWholeSetExportOffersAFolderThatIsThere) {
  start_as(data::InitialAdminKey());
  admin::CsvExportDir = admin::kDefaultCsvExportDir;
  ASSERT_FALSE(platform::dir_exists(admin::kDefaultCsvExportDir));
  // The question's two lines, each whole on its own label; "Да" takes the offer.
  headless::expect_form("TAddPFrm", [](ui::Form& f) {
    auto& d = dynamic_cast<mainwindow::TAddPFrm&>(f);
    EXPECT_EQ(d.Label1->Caption, "Пътека за Износ (CSV-текстове)"_cp);
    EXPECT_EQ(d.Label2->Caption, "в коя директория:"_cp);
    EXPECT_TRUE(d.Label2->Visible);
    EXPECT_LT(d.Label2->Top, d.Edit1->Top);
    EXPECT_EQ(d.Edit1->Text(), admin::kDefaultCsvExportDir);
    headless::click(*d.OkBtn);
  });
  run("EXPORTALLTABLES1");
  EXPECT_TRUE(platform::file_exists(csv_of(admin::kDefaultCsvExportDir, data::stock::kFile)));
}

// Every copy and export path, by role: no output holds an entry key, a key
// hash, a device password or the numbering access word's hash.
class SecretWalkTest : public CopyExportTest, public ::testing::WithParamInterface<int> {};

TEST_P(SecretWalkTest, NoOutputCarriesASecret) {
  const bool admin = GetParam() == 2;
  start_as(admin ? data::InitialAdminKey() : data::InitialAuditorKey());
  ASSERT_EQ(CurrentDocument.ScreenMode, GetParam());
  std::vector<std::string> secrets = {secret_operator().key, secret_operator().device_password};
  {
    data::VTableObj* keys = nullptr;
    int32_t index = -1;
    data::VDiskFind(data::cash_operators::kFile, keys, index);
    ASSERT_NE(keys, nullptr);
    for (int32_t r = 3; r <= keys->LastRecord; ++r) {
      std::string hash;
      keys->GetCell(r, data::cash_operators::kKeyHash, hash);
      if (!data::TrimStr(hash).empty()) secrets.push_back(data::TrimStr(hash));
    }
  }
  ASSERT_GE(secrets.size(), 4u);
  {
    std::string word_hash;
    int32_t row = 0;
    ASSERT_TRUE(data::VDiskLookup(data::kNumberingWordKey, data::general_settings::kFile,
                                  data::general_settings::kName, data::general_settings::kValue, row, word_hash));
    ASSERT_FALSE(data::TrimStr(word_hash).empty());
    secrets.push_back(data::TrimStr(word_hash));
  }

  std::vector<std::string> outputs;
  ASSERT_TRUE(platform::make_dir("out"));
  int file = 0;
  for (const std::string table : {data::cash_operators::kFile, data::operators::kFile, data::general_settings::kFile}) {
    browse(table);
    // The store replaces its entry when a working copy is written back: the
    // size is taken once.
    int32_t columns = 0, last = 0;
    {
      data::VTableObj* t = nullptr;
      int32_t index = -1;
      data::VDiskFind(table, t, index);
      ASSERT_NE(t, nullptr);
      columns = t->column_count();
      last = t->LastRecord;
    }
    for (int32_t col = 1; col <= columns; ++col)
      for (int32_t row = 1; row <= last; ++row) {
        mainwindow::GridViewState.CurrentRow = row;
        mainwindow::GridViewState.CurrentColumn = col;
        run("COPYCELL");
        outputs.push_back(clipboard());
      }
    mainwindow::SelectionRange = {1, 1, last, columns};
    for (const std::string word : {"COPYALLTABLE", "COPYCONTAINS"})
      for (const std::string separator : {"#9", "F"}) {
        run(word, separator);
        outputs.push_back(clipboard());
      }
    for (const std::string word : {"EXPORTALLTABLE", "EXPORTCONTAINS"})
      for (const std::string separator : {"#9", ";", ",", "F"})
        exported(word, separator, "out/t" + std::to_string(++file) + ".txt");
    if (admin)
      headless::expect_save_dialog("out/COPY" + std::to_string(++file));
    else
      headless::expect_message("само за четене"_cp);
    run("EXPORTTILK");
  }
  for (const std::string folder : {"all1", "all2", "acc"}) ASSERT_TRUE(platform::make_dir(folder));
  answer_folder("all1");
  run("EXPORTALLTABLES1");
  answer_folder("all2");
  run("EXPORTALLTABLES2");
  answer_folder("acc");
  run("EXPORTREGCOMPLECT");

  int files = 0;
  for (const std::string folder : {"out", "all1", "all2", "acc"})
    for (const auto& entry : fs::directory_iterator(folder)) {
      outputs.push_back(testing::read_file(entry.path().string()));
      ++files;
    }
  EXPECT_GE(files, admin ? 20 : 16);
  EXPECT_TRUE(platform::file_exists(csv_of("all1", data::cash_operators::kFile)));
  EXPECT_TRUE(platform::file_exists(csv_of("all2", data::operators::kFile)));
  EXPECT_TRUE(platform::file_exists(csv_of("acc", data::clients::kFile)));
  if (admin) {
    EXPECT_TRUE(platform::file_exists("out/COPY" + std::to_string(file) + ".TLK"));
  }
  // The copies hold the rest of the secret rows: the walk saw them.
  EXPECT_NE(testing::read_file(csv_of("all1", data::cash_operators::kFile)).find(secret_operator().name),
            std::string::npos);
  for (const std::string& output : outputs)
    for (const std::string& secret : secrets) EXPECT_EQ(output.find(secret), std::string::npos) << secret;
}

INSTANTIATE_TEST_SUITE_P(Roles, SecretWalkTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 2 ? std::string("Administrator") : std::string("Auditor");
                         });

}  // namespace
}  // namespace orvel
