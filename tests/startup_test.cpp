// The start-up and shut-down of the whole program on the headless backend: the
// data-directory key, the new-data-set question, the table check, and what the
// main window looks like once the start has passed.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_dirs.h"
#include "data/dataset.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/vdisk.h"
#include "mainwindow/temp_message.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
namespace headless = platform::ui::headless;
using mainwindow::Form1;
using mainwindow::TForm1;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "orvel_start_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::path(pattern);
    fs::create_directory(root_ / "start");
    ASSERT_TRUE(platform::set_current_dir_system((root_ / "start").string()));
  }
  void TearDown() override {
    delete Form1;
    Form1 = nullptr;
    std::error_code ec;
    fs::current_path(root_.parent_path(), ec);
    fs::remove_all(root_, ec);
  }

  void set_command_line(const std::vector<std::string>& params) {
    args_ = {"orvel"};
    args_.insert(args_.end(), params.begin(), params.end());
    argv_.clear();
    for (auto& a : args_) argv_.push_back(a.data());
    platform::set_command_line(static_cast<int>(argv_.size()), argv_.data());
  }

  // Starts the program on the directory (the data-directory key), creating a new
  // data set there when it has none, and closes it again in an orderly way.
  void start(const fs::path& dir, bool expect_new_set = false) {
    set_command_line({"P:" + dir.string()});
    if (expect_new_set)
      headless::expect_confirm("Ще бъде създаден нов комплект данни "_cp, true);
    Form1 = new TForm1();
  }
  void close_and_forget() {
    Form1->Close();
    delete Form1;
    Form1 = nullptr;
    // What a new process would start with.
    data::TerminateFlag = false;
    data::LastErrorCode = 0;
  }

  // A data set made by the program itself in the folder name, left closed.
  fs::path make_data_set(const std::string& name) {
    fs::path dir = root_ / name;
    fs::create_directory(dir);
    start(dir, true);
    EXPECT_EQ(data::LastErrorCode, 0);
    close_and_forget();
    return dir;
  }

  // The rows of a table from record 3 on, each cell trimmed, as the disk table
  // layer reads them.
  static std::vector<std::vector<std::string>> rows(const std::string& table) {
    std::vector<std::vector<std::string>> out;
    data::BaseFObj t;
    if (!t.Open(table)) return out;
    for (int r = 3; r <= t.LastRecord; ++r) {
      std::vector<std::string> row;
      for (int c = 1; c <= t.column_count(); ++c) {
        std::string cell;
        t.GetCell(r, c, cell);
        row.push_back(data::TrimStr(cell));
      }
      out.push_back(row);
    }
    return out;
  }

  static std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }

  static std::string cwd() { return fs::current_path().string(); }

  fs::path root_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

TEST_F(StartupTest, MissingDataDirectoryIsRefusedAndNothingIsTouched) {
  // The message names the path as the system spells it: upper-cased it would
  // name another folder.
  const fs::path missing = root_ / "No_Such_Dir";
  set_command_line({"p:" + missing.string()});
  headless::expect_message("Зададена е невалидна пътека "_cp + missing.string());

  Form1 = new TForm1();

  EXPECT_EQ(data::LastErrorCode, 1);
  EXPECT_TRUE(platform::ui::Application.Terminated());
  EXPECT_NE(mainwindow::ProgramExitStatus(), 0);
  EXPECT_EQ(cwd(), (root_ / "start").string());
  EXPECT_TRUE(entries(root_ / "start").empty());
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(StartupTest, DecliningANewDataSetEndsWithFileNotFound) {
  const fs::path empty = root_ / "Empty";
  fs::create_directory(empty);
  set_command_line({"P:" + empty.string()});
  headless::expect_confirm("Ще бъде създаден нов комплект данни "_cp + empty.string(), false);
  headless::expect_message("File Not Found "_cp + empty.string());

  try {
    Form1 = new TForm1();
    FAIL() << "the start went on";
  } catch (const platform::ProcessExit& e) {
    EXPECT_EQ(e.status, 1);
    Form1 = nullptr;  // the constructor did not finish: the form is gone
  }
  EXPECT_EQ(cwd(), empty.string());
  EXPECT_TRUE(entries(empty).empty());
}

TEST_F(StartupTest, AMissingTableEndsTheStartNamingTheTable) {
  const fs::path dir = make_data_set("set");
  fs::remove(dir / "STOKI.TLK");
  set_command_line({"P:" + dir.string()});
  headless::expect_message("File Not Found 11 STOKI.TLK");

  try {
    Form1 = new TForm1();
    FAIL() << "the start went on";
  } catch (const platform::ProcessExit& e) {
    EXPECT_EQ(e.status, 1);
    Form1 = nullptr;  // the constructor did not finish: the form is gone
  }
}

TEST_F(StartupTest, AWholeDataSetStartsTheMainWindow) {
  const fs::path dir = make_data_set("set");
  start(dir);

  EXPECT_EQ(data::LastErrorCode, 0);
  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_EQ(cwd(), dir.string());
  EXPECT_EQ(data::CurrentDir, platform::upper_cp1251(dir.string()));
  EXPECT_EQ(data::CurrentDirSystem, dir.string());
  EXPECT_EQ(Form1->Caption, "Orvel - СУПТО"_cp);
  EXPECT_EQ(platform::ui::Application.Title, "Orvel - СУПТО"_cp);
  EXPECT_EQ(Form1->CodeEdit->PasswordChar, '*');
  EXPECT_EQ(mainwindow::InputState, 1);
  EXPECT_EQ(mainwindow::InteractiveMode, 1);
  EXPECT_TRUE(Form1->UserLabel->Caption.empty());
  EXPECT_TRUE(Form1->DocLabel->Caption.empty());
  ASSERT_TRUE(mainwindow::BasketFormat);
  EXPECT_EQ(mainwindow::BasketFormat->ColumnCount, 7);
  EXPECT_EQ(mainwindow::BasketFormat->RecordLength, 94);
  ASSERT_TRUE(mainwindow::StockFormat);
  EXPECT_EQ(mainwindow::StockFormat->ColumnCount, 8);
  EXPECT_EQ(mainwindow::StockFormat->Flags & (data::kFlagScrambled | data::kFlagProtected),
            data::kFlagScrambled | data::kFlagProtected);
  EXPECT_EQ(mainwindow::ProgramExitStatus(), 0);
}

TEST_F(StartupTest, ANewDataSetGetsItsFoldersTablesDefaultRowsAndLog) {
  const fs::path dir = root_ / "new";
  fs::create_directory(dir);
  start(dir, true);
  ASSERT_EQ(data::LastErrorCode, 0);

  for (const char* name : {"D", "REGS", "ACCOUNTEXPORT"}) EXPECT_TRUE(fs::is_directory(dir / name)) << name;
  for (const char* name : {"STOKI.TLK", "KLIENTI.TLK", "DStack.set", "REGS/ZDSTACK.DOU"})
    EXPECT_TRUE(fs::exists(dir / name)) << name;

  // The stock table's three service items and their codes.
  const auto stock = rows("STOKI.TLK");
  ASSERT_EQ(stock.size(), 3u);
  EXPECT_EQ(stock[0][0], "000001");
  EXPECT_EQ(stock[0][2], "1.00");
  EXPECT_EQ(data::ServicesItemCode, "000001");
  EXPECT_EQ(data::PaymentItemCode, "000002");
  EXPECT_EQ(data::ServiceCashItemCode, "000003");
  const auto clients = rows("KLIENTI.TLK");
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0][1], "КЛИЕНТ БЕЗ ИМЕ"_cp);
  EXPECT_EQ(clients[1][3], "999999999");

  // The in-memory lists and the settings.
  std::string cell;
  int32_t row = 0;
  EXPECT_TRUE(data::VDiskLookup("ВСИЧКИ"_cp, "VIDOVE_PLASHTANIA.TLK", 1, 2, row, cell));
  EXPECT_EQ(cell, ".");
  EXPECT_TRUE(data::VDiskLookup("НР"_cp, "NOM_MERKI.TLK", 1, 3, row, cell));
  EXPECT_EQ(cell, "НЯМА РАЗМЕРНОСТ"_cp);
  EXPECT_TRUE(data::VDiskLookup("работно място код"_cp, "TABLICA_NASTROIKI.TLK", 1, 2, row, cell));
  EXPECT_EQ(cell, "0001");
  // Entry keys are stored hashed, never in the clear.
  EXPECT_TRUE(data::VDiskLookup("101", "KASI_OPERATORI.TLK", 1, 3, row, cell));
  EXPECT_EQ(cell.size(), 15u);
  EXPECT_EQ(cell.find(data::InitialAdminKey()), std::string::npos);

  // The month's event log holds the start, and after the close the end.
  const std::string log = data::CurrentLogFileName();
  auto events = rows(log);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0][4], "21");
  EXPECT_EQ(events[0][6], "включване"_cp);
  close_and_forget();
  events = rows(log);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1][4], "22");

  // A second start finds every table, the in-memory ones in the state file.
  start(dir);
  EXPECT_EQ(data::LastErrorCode, 0);
  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_EQ(rows("STOKI.TLK").size(), 3u);
  EXPECT_TRUE(data::VDiskLookup("ВСИЧКИ"_cp, "VIDOVE_PLASHTANIA.TLK", 1, 2, row, cell));
}

TEST_F(StartupTest, ANewDataSetIsNeverMadeOverTheFilesOfAnEarlierOne) {
  const fs::path dir = make_data_set("set");
  fs::remove_all(dir / "REGS");
  const auto before = entries(dir);
  set_command_line({"P:" + dir.string()});
  headless::expect_message("Нов комплект не е създаден"_cp);

  Form1 = new TForm1();

  EXPECT_NE(mainwindow::ProgramExitStatus(), 0);
  EXPECT_TRUE(platform::ui::Application.Terminated());
  EXPECT_FALSE(fs::exists(dir / "REGS"));
  EXPECT_EQ(entries(dir).size(), before.size());
  const auto shown = headless::shown_messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.back().find("DStack.set"), std::string::npos);
  EXPECT_NE(shown.back().find("STOKI.TLK"), std::string::npos);
}

TEST_F(StartupTest, AnInactiveWorkplaceEndsTheRunWithItsMessageInErrorTxt) {
  const fs::path dir = make_data_set("set");
  ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
  data::VDiskInit();
  ASSERT_TRUE(data::VDiskLoadState());
  ASSERT_TRUE(data::VDiskSetCell("RABOTNI_MESTA.TLK", 3, 5, "0"));
  data::VDiskSaveState(data::kVDiskStateFile);
  data::VDiskDone();

  start(dir);

  EXPECT_EQ(data::LastErrorCode, 1);
  EXPECT_TRUE(platform::ui::Application.Terminated());
  std::string error_txt;
  ASSERT_TRUE(platform::read_whole_file("ERROR.TXT", error_txt));
  EXPECT_NE(error_txt.find("0001"), std::string::npos) << error_txt;
  data::LastErrorCode = 0;  // to read the log back
  const auto events = rows(data::CurrentLogFileName());
  EXPECT_EQ(events.size(), 2u);  // the first run's start and end, nothing from this one
}

TEST_F(StartupTest, TheDataDirectoryKeyComparesCanonicalPaths) {
  const fs::path dir = make_data_set("set");
  fs::create_directory_symlink(dir, root_ / "link");
  // Already in the data directory: every spelling of it changes nothing.
  for (const fs::path& spelling : {dir, dir / ".", root_ / "link", root_ / "start" / ".." / "set"}) {
    SCOPED_TRACE(spelling.string());
    ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
    data::LastErrorCode = 0;
    data::TerminateFlag = false;
    set_command_line({"P:" + spelling.string()});
    EXPECT_FALSE(mainwindow::ApplyDataDirectoryKey().empty());
    EXPECT_FALSE(data::TerminateFlag);
    EXPECT_EQ(cwd(), dir.string());
  }
}

TEST_F(StartupTest, TwoParametersMakeTheRunNonInteractive) {
  const fs::path dir = make_data_set("set");
  ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
  set_command_line({"UAP:123", "UOC:1"});

  Form1 = new TForm1();

  EXPECT_EQ(data::LastErrorCode, 0);
  EXPECT_EQ(mainwindow::InteractiveMode, 0);
  EXPECT_EQ(cwd(), dir.string());
}

TEST_F(StartupTest, AnOrderlyCloseRemovesTheRunsTemporaryFilesAndItsOwnMarker) {
  const fs::path dir = make_data_set("set");
  ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
  set_command_line({});
  data::CreateTableFromWidthStr2("REPORT_TABLE_1.TLK", "10,10");
  ASSERT_TRUE(platform::write_file_atomic("REPORT_.TXT", "x"));
  ASSERT_TRUE(platform::write_file_atomic("LASTPROCESSID.TXT", std::to_string(::getpid()) + "\r\n"));

  Form1 = new TForm1();
  ASSERT_EQ(data::LastErrorCode, 0);
  Form1->Close();

  EXPECT_FALSE(fs::exists(dir / "REPORT_TABLE_1.TLK"));
  EXPECT_FALSE(fs::exists(dir / "REPORT_TABLE_1.FMT"));
  EXPECT_FALSE(fs::exists(dir / "REPORT_.TXT"));
  EXPECT_FALSE(fs::exists(dir / "LASTPROCESSID.TXT"));
  EXPECT_TRUE(fs::exists(dir / "STOKI.TLK"));
}

TEST_F(StartupTest, ACloseLeavesAnotherCopysMarker) {
  const fs::path dir = make_data_set("set");
  ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
  set_command_line({});
  ASSERT_TRUE(platform::write_file_atomic("LASTPROCESSID.TXT", std::to_string(::getpid() + 1) + "\r\n"));

  Form1 = new TForm1();
  Form1->Close();

  EXPECT_TRUE(fs::exists(dir / "LASTPROCESSID.TXT"));
}

}  // namespace
}  // namespace orvel
