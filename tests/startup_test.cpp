// The start-up and shut-down of the whole program on the headless backend: the
// data-directory key, the new-data-set question, the table check, and what the
// main window looks like once the start has passed.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_dirs.h"
#include "data/dataset.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_file.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/hooks.h"
#include "documents/install_hooks.h"
#include "mainwindow/hooks.h"
#include "mainwindow/dialogs/temp_message.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "support/ended_process.h"
#include "support/program_fixture.h"
#include "support/table_builder.h"
#include "support/test_files.h"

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

  void set_command_line(const std::vector<std::string>& params) { command_line_.set(params); }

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

  // The closed data set in dir with its workplace no longer active.
  static void make_workplace_inactive(const fs::path& dir) {
    ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
    data::VDiskInit();
    ASSERT_TRUE(data::VDiskLoadState());
    ASSERT_TRUE(data::VDiskSetCell(data::workplaces::kFile, 3, data::workplaces::kActive, "0"));
    data::VDiskSaveState(data::kVDiskStateFile);
    data::VDiskDone();
  }

  static std::vector<std::vector<std::string>> rows(const std::string& table) {
    return data::testing::disk_table_rows(table);
  }

  static std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }

  static std::string cwd() { return fs::current_path().string(); }

  fs::path root_;
  testing::TestCommandLine command_line_;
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

// A missing file ends the start with its name. The tables of the in-memory
// store come from the state file: without it, the state file is what is
// missing (not the first of its tables), and the message says where the
// image of the store the register folder keeps is, when it is there.
struct MissingFileCase {
  const char* what;
  std::vector<const char*> removed;
  const char* message;  // UTF-8
};

class MissingFileTest : public StartupTest, public ::testing::WithParamInterface<MissingFileCase> {};

TEST_P(MissingFileTest, EndsTheStartNamingTheFile) {
  const MissingFileCase& c = GetParam();
  const fs::path dir = make_data_set("set");
  for (const char* name : c.removed) ASSERT_TRUE(fs::remove(dir / name)) << name;
  set_command_line({"P:" + dir.string()});
  const std::string message = platform::utf8_to_cp1251(c.message);
  headless::expect_message(message);

  try {
    Form1 = new TForm1();
    FAIL() << "the start went on";
  } catch (const platform::ProcessExit& e) {
    EXPECT_EQ(e.status, 1);
    Form1 = nullptr;  // the constructor did not finish: the form is gone
  }
  EXPECT_EQ(data::LastErrorMessage, message);
  for (const char* name : c.removed) EXPECT_FALSE(fs::exists(dir / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingFileTest,
    ::testing::Values(
        MissingFileCase{"Stock", {data::stock::kFile}, "File Not Found 11 STOKI.TLK"},
        MissingFileCase{"StateFile",
                        {"DStack.set"},
                        "File Not Found DStack.set: липсва файлът с таблиците в паметта; последният им образ "
                        "(от началото на последното пускане) е в REGS\\ZDSTACK.DOU"},
        MissingFileCase{"StateFileAndItsImage",
                        {"DStack.set", "REGS/ZDSTACK.DOU"},
                        "File Not Found DStack.set: липсва файлът с таблиците в паметта"}),
    [](const ::testing::TestParamInfo<MissingFileCase>& info) { return std::string(info.param.what); });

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

// After a start as the program entry makes it (the documents layer's hooks
// first, then the main window), every hook that the running program needs is
// installed: the data layer's (data/hooks.h), the device layer's
// (device/hooks.h) and the main window's (mainwindow/hooks.h).
TEST_F(StartupTest, EveryHookTheProgramNeedsIsInstalledAfterTheStart) {
  const fs::path dir = root_ / "hooks";
  fs::create_directory(dir);
  documents::InstallDocumentHooks();
  start(dir, true);
  ASSERT_EQ(data::LastErrorCode, 0);
  EXPECT_EQ(data::MissingHooks(), std::vector<std::string>{});
  EXPECT_EQ(device::MissingHooks(), std::vector<std::string>{});
  EXPECT_EQ(mainwindow::MissingHooks(), std::vector<std::string>{});
}

TEST_F(StartupTest, ANewDataSetGetsItsFoldersTablesDefaultRowsAndLog) {
  const fs::path dir = root_ / "new";
  fs::create_directory(dir);
  start(dir, true);
  ASSERT_EQ(data::LastErrorCode, 0);

  for (const char* name : {"D", "REGS", "ACCOUNTEXPORT"}) EXPECT_TRUE(fs::is_directory(dir / name)) << name;
  for (const char* name : {data::stock::kFile, data::clients::kFile, "DStack.set", "REGS/ZDSTACK.DOU"})
    EXPECT_TRUE(fs::exists(dir / name)) << name;

  // The stock table's three service items and their codes.
  const auto stock = rows(data::stock::kFile);
  ASSERT_EQ(stock.size(), 3u);
  EXPECT_EQ(stock[0][data::stock::kCode - 1], "000001");
  EXPECT_EQ(stock[0][data::stock::kPrice - 1], "1.00");
  EXPECT_EQ(data::ServicesItemCode, "000001");
  EXPECT_EQ(data::PaymentItemCode, "000002");
  EXPECT_EQ(data::ServiceCashItemCode, "000003");
  const auto clients = rows(data::clients::kFile);
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0][data::clients::kName - 1], "КЛИЕНТ БЕЗ ИМЕ"_cp);
  EXPECT_EQ(clients[1][data::clients::kBulstat - 1], "999999999");

  // The in-memory lists and the settings.
  std::string cell;
  int32_t row = 0;
  namespace payment_kinds = data::payment_kinds;
  namespace units = data::units;
  namespace general_settings = data::general_settings;
  namespace cash_operators = data::cash_operators;
  EXPECT_TRUE(
      data::VDiskLookup("ВСИЧКИ"_cp, payment_kinds::kFile, payment_kinds::kName, payment_kinds::kCode, row, cell));
  EXPECT_EQ(cell, ".");
  EXPECT_TRUE(data::VDiskLookup("НР"_cp, units::kFile, units::kCode, units::kName, row, cell));
  EXPECT_EQ(cell, "НЯМА РАЗМЕРНОСТ"_cp);
  EXPECT_TRUE(data::VDiskLookup("работно място код"_cp, general_settings::kFile, general_settings::kName,
                                general_settings::kValue, row, cell));
  EXPECT_EQ(cell, "0001");
  // Entry keys are stored hashed, never in the clear.
  EXPECT_TRUE(
      data::VDiskLookup("101", cash_operators::kFile, cash_operators::kCode, cash_operators::kKeyHash, row, cell));
  EXPECT_EQ(cell.size(), 15u);
  EXPECT_EQ(cell.find(data::InitialAdminKey()), std::string::npos);

  // The month's event log holds the start, and after the close the end.
  const std::string log = data::CurrentLogFileName();
  auto events = rows(log);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0][data::event_register::kEvent - 1], "21");
  EXPECT_EQ(events[0][data::event_register::kDescription - 1], "включване"_cp);
  close_and_forget();
  events = rows(log);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1][data::event_register::kEvent - 1], "22");

  // A second start finds every table, the in-memory ones in the state file.
  start(dir);
  EXPECT_EQ(data::LastErrorCode, 0);
  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_EQ(rows(data::stock::kFile).size(), 3u);
  EXPECT_TRUE(
      data::VDiskLookup("ВСИЧКИ"_cp, payment_kinds::kFile, payment_kinds::kName, payment_kinds::kCode, row, cell));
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
  EXPECT_NE(shown.back().find(data::stock::kFile), std::string::npos);
}

// Whoever reads the salt and a stored hash can try entry keys offline, so the
// files that hold them are their owner's alone, and so is every folder the
// program makes, whatever the umask: in a new data set, in a run that writes
// control copies, and over the wider files an earlier version left.
TEST_F(StartupTest, TheKeysHashesAndTheirSaltAreTheOwnersAlone) {
  const testing::UmaskSet permissive(0);
  const fs::path dir = make_data_set("set");
  auto expect_owner_only = [&](const std::vector<std::string>& files) {
    for (const std::string& file : files) EXPECT_EQ(testing::permission_bits((dir / file).string()), 0600) << file;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_directory()) continue;
      EXPECT_EQ(testing::permission_bits(entry.path().string()), 0700) << entry.path();
    }
  };
  expect_owner_only({"ENTRYKEY.SLT", "DStack.set", "REGS/ZDSTACK.DOU"});

  // Control copies on: every start writes them under D.
  ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
  data::VDiskInit();
  ASSERT_TRUE(data::VDiskLoadState());
  int32_t row = 0;
  std::string value;
  namespace general_settings = data::general_settings;
  ASSERT_TRUE(data::VDiskLookup("контролен запис в d"_cp, general_settings::kFile, general_settings::kName,
                                general_settings::kValue, row, value));
  ASSERT_TRUE(data::VDiskSetCell(general_settings::kFile, row, general_settings::kValue, "1"));
  data::VDiskSaveState(data::kVDiskStateFile);
  data::VDiskDone();
  start(dir);
  ASSERT_EQ(data::LastErrorCode, 0);
  close_and_forget();
  const std::vector<std::string> saved = {"DStack.set", "REGS/ZDSTACK.DOU",
                                          std::string("D/") + data::cash_operators::kFile,
                                          std::string("D/") + general_settings::kFile};
  expect_owner_only(saved);

  for (const std::string& file : saved) fs::permissions(dir / file, fs::perms(0644));
  start(dir);
  ASSERT_EQ(data::LastErrorCode, 0);
  close_and_forget();
  expect_owner_only(saved);
  data::ControlRecordFlag = 0;
}

TEST_F(StartupTest, AnInactiveWorkplaceEndsTheRunWithItsMessageInErrorTxt) {
  const fs::path dir = make_data_set("set");
  ASSERT_NO_FATAL_FAILURE(make_workplace_inactive(dir));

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

// The start of an order's run that stops, here at an inactive workplace,
// answers the order at once: its rows with the key blanked and BAD
// WORKPLACE.
TEST_F(StartupTest, AStartThatStopsAnswersTheOrderItWasGiven) {
  const fs::path dir = make_data_set("set");
  ASSERT_NO_FATAL_FAILURE(make_workplace_inactive(dir));
  const std::string order = (root_ / "ORDER.TXT").string();
  testing::write_file(order, "\tОПЕР\t=5Q7\r\n\tЗАПИСИ\t1\r\n\t=======\r\n\t000004\t\t1\r\n"_cp);

  set_command_line({"P:" + dir.string(), "FN:" + order});
  documents::InstallDocumentHooks();
  Form1 = new TForm1();

  EXPECT_EQ(data::LastErrorCode, 1);
  EXPECT_EQ(testing::read_file(order),
            "\tОПЕР\t\r\n\tЗАПИСИ\t1\r\n\t=======\r\n\t000004\t\t1\r\nBAD WORKPLACE\r\n"_cp);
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
  testing::write_file("REPORT_.TXT", "x");
  testing::write_file("LASTPROCESSID.TXT", std::to_string(::getpid()) + "\r\n");

  Form1 = new TForm1();
  ASSERT_EQ(data::LastErrorCode, 0);
  Form1->Close();

  EXPECT_FALSE(fs::exists(dir / "REPORT_TABLE_1.TLK"));
  EXPECT_FALSE(fs::exists(dir / "REPORT_TABLE_1.FMT"));
  EXPECT_FALSE(fs::exists(dir / "REPORT_.TXT"));
  EXPECT_FALSE(fs::exists(dir / "LASTPROCESSID.TXT"));
  EXPECT_TRUE(fs::exists(dir / data::stock::kFile));
}

// The marker names another process (the running copy's own is always its
// pid): the close leaves it.
TEST_F(StartupTest, ACloseLeavesAnotherCopysMarker) {
  const fs::path dir = make_data_set("set");
  ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
  set_command_line({});

  Form1 = new TForm1();
  testing::write_file("LASTPROCESSID.TXT", std::to_string(::getpid() + 1) + "\r\n");
  Form1->Close();

  EXPECT_TRUE(fs::exists(dir / "LASTPROCESSID.TXT"));
}

// A message names a path the system cannot find, and the box of a long one
// keeps to the screen with its text wrapped (the headless backend lays boxes
// out as the real window does).
TEST_F(StartupTest, TheBoxOfAVeryLongPathKeepsToTheScreen) {
  headless::set_screen_size(1280, 1024);
  const std::string long_name(5000, 'd');
  const fs::path missing = root_ / long_name;
  set_command_line({"P:" + missing.string()});
  headless::expect_message("Зададена е невалидна пътека "_cp);

  Form1 = new TForm1();

  ASSERT_FALSE(headless::shown_dialogs().empty());
  const headless::ShownDialog& box = headless::shown_dialogs().back();
  EXPECT_LE(box.width, 1280);
  EXPECT_LE(box.height, 1024);
  EXPECT_GT(box.lines.size(), 10u);
  std::string shown;
  for (const std::string& line : box.lines) shown += line;
  EXPECT_NE(shown.find(missing.string()), std::string::npos);  // all of it, as it was given
}

// The state file holds copies that must never come back from it: a register
// and a disk table. A start reads the disk's rows, and the copy the register
// folder keeps of the store holds neither.
TEST_F(StartupTest, StaleCopiesInTheStateFileNeverComeBack) {
  const fs::path dir = make_data_set("set");
  ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
  data::CreateDefinitionRegistries();
  data::VDiskInit();
  ASSERT_TRUE(data::VDiskLoadState());
  ASSERT_TRUE(data::VDiskLoadTable(data::clients::kFile));
  ASSERT_TRUE(data::VDiskSetCell(data::clients::kFile, 4, data::clients::kName, "СТАР КЛИЕНТ"_cp));
  data::VDiskCreateTableFromWidthStr("REGS\\R18_1_2401.TLK", "10,10");
  data::VDiskSaveState(data::kVDiskStateFile);
  data::VDiskDone();
  data::RegisterRegistry.reset();
  data::TableRegistry.reset();

  start(dir);

  ASSERT_EQ(data::LastErrorCode, 0);
  std::string name;
  int32_t row = 0;
  data::LookupCellAny("2", data::clients::kFile, data::clients::kCode, data::clients::kName, row, name);
  EXPECT_EQ(name, "СЛУЖЕБЕН ВНОС"_cp);
  EXPECT_FALSE(data::VDiskContains(data::clients::kFile));
  EXPECT_FALSE(data::VDiskContains("REGS\\R18_1_2401.TLK"));
  std::string image;
  ASSERT_TRUE(platform::read_whole_file("REGS\\ZDSTACK.DOU", image));
  ASSERT_GT(image.size(), 8u);
  data::ScrambleBuffer(image.data() + 8, 0, static_cast<int64_t>(image.size() - 8), -1, 0);
  // The image names each table it holds after a byte with the name's length.
  const auto named = [](std::string_view name) { return static_cast<char>(name.size()) + std::string(name); };
  EXPECT_EQ(image.find(named(data::clients::kFile)), std::string::npos);
  EXPECT_EQ(image.find("\x13REGS\\R18_1_2401.TLK"), std::string::npos);
  EXPECT_NE(image.find(named(data::operators::kFile)), std::string::npos);  // what belongs there is
}

// A workplace or trading site that is missing ends the run with the message of
// an inactive one, in the self-closing box and in ERROR.TXT.
struct MissingSettingCase {
  const char* what;
  const char* table;
  int32_t row, col;
  const char* value;
  const char* message;  // UTF-8
};

class MissingSettingTest : public StartupTest, public ::testing::WithParamInterface<MissingSettingCase> {};

TEST_P(MissingSettingTest, EndsTheRunWithItsMessage) {
  const MissingSettingCase& c = GetParam();
  const fs::path dir = make_data_set("set");
  ASSERT_TRUE(platform::set_current_dir_system(dir.string()));
  data::VDiskInit();
  ASSERT_TRUE(data::VDiskLoadState());
  ASSERT_TRUE(data::VDiskSetCell(c.table, c.row, c.col, c.value));
  data::VDiskSaveState(data::kVDiskStateFile);
  data::VDiskDone();

  start(dir);

  const std::string message = platform::utf8_to_cp1251(c.message);
  EXPECT_EQ(data::LastErrorCode, 1);
  EXPECT_TRUE(platform::ui::Application.Terminated());
  EXPECT_NE(mainwindow::ProgramExitStatus(), 0);
  ASSERT_NE(mainwindow::TempDlg, nullptr);
  EXPECT_TRUE(mainwindow::TempMessageVisible());
  EXPECT_EQ(mainwindow::TempDlg->Caption, "Невалиден"_cp);
  EXPECT_EQ(mainwindow::TempDlg->MsgLabel->Caption, message);
  std::string error_txt;
  ASSERT_TRUE(platform::read_whole_file("ERROR.TXT", error_txt));
  EXPECT_EQ(error_txt, "Невалиден - "_cp + message + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingSettingTest,
    ::testing::Values(
        // Row 3 of the general settings is the workplace code; no workplace 0007.
        MissingSettingCase{"workplace", data::general_settings::kFile, 3, data::general_settings::kValue, "0007",
                           "Работното място 0007 не е действуващо"},
        // The workplace's trading site names no site.
        MissingSettingCase{"site", data::workplaces::kFile, 3, data::workplaces::kSite, "0009",
                           "Търговският обект 0009 не е действуващ"}),
    [](const ::testing::TestParamInfo<MissingSettingCase>& info) { return std::string(info.param.what); });

// The disk tables and registers as a crash or a disk fault may have left them.
// An empty one or one shorter than its header is refused with its name and
// left as it was, one that holds anything but a table of its kind (bytes of a
// whole number of its records) too, and a last record cut short is reported
// and left alone (nothing at the start writes into it).
struct DamagedTableCase {
  const char* what;
  const char* table;  // "LOG": this month's event log
  int length;         // of its records
  // The damaged file from the whole one and its record length.
  std::string (*damage)(const std::string& whole, std::size_t length);
  const char* fatal;  // a part of the fatal message (UTF-8), or nullptr: the start passes
};

class DamagedTableTest : public StartupTest, public ::testing::WithParamInterface<DamagedTableCase> {
 protected:
  // The table's data file under dir, as the system names it.
  static fs::path file_of(const fs::path& dir, const DamagedTableCase& c) {
    std::string name = std::string(c.table) == "LOG" ? data::CurrentLogFileName() : c.table;
    std::replace(name.begin(), name.end(), '\\', '/');
    return dir / name;
  }
};

// Bytes of no table at all, as many as the whole file has.
std::string noise(const std::string& whole, std::size_t) { return testing::noise_bytes(whole.size()); }

TEST_P(DamagedTableTest, IsRefusedOrReportedAndNeverChanged) {
  const DamagedTableCase& c = GetParam();
  const fs::path dir = make_data_set("set");
  const fs::path file = file_of(dir, c);
  std::string whole;
  ASSERT_TRUE(platform::read_whole_file(file.string(), whole));
  ASSERT_EQ(whole.size() % static_cast<std::size_t>(c.length), 0u);
  const std::string damaged = c.damage(whole, static_cast<std::size_t>(c.length));
  testing::write_file(file.string(), damaged);
  if (c.fatal) headless::expect_message(platform::utf8_to_cp1251(c.fatal));

  try {
    start(dir);
    EXPECT_EQ(c.fatal, nullptr) << "the start went on";
    EXPECT_EQ(data::LastErrorCode, 0);
    std::string error_txt;
    ASSERT_TRUE(platform::read_whole_file("ERROR.TXT", error_txt));
    EXPECT_NE(error_txt.find(c.table), std::string::npos) << error_txt;
  } catch (const platform::ProcessExit& e) {
    EXPECT_NE(c.fatal, nullptr) << data::LastErrorMessage;
    EXPECT_NE(e.status, 0);
    Form1 = nullptr;  // the constructor did not finish: the form is gone
  }
  std::string after;
  ASSERT_TRUE(platform::read_whole_file(file.string(), after));
  EXPECT_EQ(after, damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTableTest,
    ::testing::Values(
        DamagedTableCase{"EmptyStock", data::stock::kFile, 126,
                         [](const std::string&, std::size_t) { return std::string(); },
                         "File Read error STOKI.TLK: файлът е празен (0 байта)"},
        DamagedTableCase{"ClientsShorterThanTheirFirstRecords", data::clients::kFile, 236,
                         [](const std::string& w, std::size_t l) { return w.substr(0, l + l / 2); },
                         "File Read error KLIENTI.TLK"},
        DamagedTableCase{"StockWithoutItsRule", data::stock::kFile, 126,
                         [](const std::string& w, std::size_t l) { return w.substr(0, 2 * l); },
                         "File Read error STOKI.TLK"},
        DamagedTableCase{"StockOfRandomBytes", data::stock::kFile, 126, noise,
                         "Bad format STOKI.TLK: повреден файл - заглавията на колоните в ред 1 не са на таблицата"},
        DamagedTableCase{"ClientsOfRandomBytes", data::clients::kFile, 236, noise,
                         "Bad format KLIENTI.TLK: повреден файл - заглавията на колоните в ред 1 не са на таблицата"},
        DamagedTableCase{"EventLogOfRandomBytes", "LOG", 83, noise,
                         "повреден файл - заглавията на колоните в ред 1 не са на таблицата"},
        DamagedTableCase{"StockWithALastRecordCutShort", data::stock::kFile, 126,
                         [](const std::string& w, std::size_t l) { return w + w.substr(3 * l, l / 2); }, nullptr},
        DamagedTableCase{"ClientsWithALastRecordCutShort", data::clients::kFile, 236,
                         [](const std::string& w, std::size_t l) { return w + w.substr(3 * l, 7); }, nullptr}),
    [](const ::testing::TestParamInfo<DamagedTableCase>& info) { return std::string(info.param.what); });

// A format file left beside a table whose widths are built in (here one of
// its first two columns) is said by name and never used: the start reads the
// table with its own widths, and nothing of it is reported cut short or cut.
TEST_F(StartupTest, AStrayFormatFileOfATableWithBuiltInWidthsIsReportedAndNeverUsed) {
  const fs::path dir = make_data_set("set");
  const std::string stock = testing::read_file((dir / data::stock::kFile).string());
  const std::string stray = data::BareTableName(data::stock::kFile) + ".FMT";
  testing::write_file((dir / stray).string(), "7\r\n43\r\n");

  start(dir);

  ASSERT_EQ(data::LastErrorCode, 0);
  ASSERT_TRUE(mainwindow::StockFormat);
  EXPECT_EQ(mainwindow::StockFormat->ColumnCount, 8);
  EXPECT_EQ(mainwindow::StockFormat->RecordLength, 126);
  std::string error_txt;
  ASSERT_TRUE(platform::read_whole_file("ERROR.TXT", error_txt));
  EXPECT_NE(error_txt.find(stray), std::string::npos) << error_txt;
  EXPECT_EQ(error_txt.find("непълен"_cp), std::string::npos) << error_txt;
  // A row appended to it lands after the last whole one.
  ASSERT_TRUE(data::PushTable(data::stock::kFile));
  data::BaseFObj& t = *data::CurrentTable();
  EXPECT_EQ(t.TailBytes, 0);
  t.FillBuffer(' ');
  t.PutCell(data::stock::kCode, "000099");
  ASSERT_TRUE(t.WriteRecord(t.LastRecord + 1));
  data::PopTable();
  const std::string after = testing::read_file(data::stock::kFile);
  ASSERT_EQ(after.size(), stock.size() + 126);
  EXPECT_EQ(after.substr(0, stock.size()), stock);
}

// A start clears away what interrupted atomic replaces of ended runs left
// (their process id is in the name), and a conversion copy nobody works on,
// but never the files of a process that runs.
TEST_F(StartupTest, AStartRemovesWhatInterruptedWritesOfEndedRunsLeft) {
  const fs::path dir = make_data_set("set");
  const std::string dead = std::to_string(testing::ended_process_id());
  const std::string live = std::to_string(::getppid());
  const std::vector<std::string> stale = {"DStack.set.~" + dead + ".3", "REGS/ZDSTACK.DOU.~" + dead + ".0",
                                          std::string("D/") + data::events::kFile + ".~" + dead + ".7",
                                          "XTEMP.TLK", "XTEMP.FMT", "XTEMP.~" + dead};
  const std::vector<std::string> kept = {"DStack.set.~" + live + ".0", "REGS/ZDSTACK.DOU.~" + live + ".1",
                                         "NOTES.~" + dead};
  for (const auto& name : stale) testing::write_file((dir / name).string(), "x");
  for (const auto& name : kept) testing::write_file((dir / name).string(), "x");

  start(dir);

  ASSERT_EQ(data::LastErrorCode, 0);
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST_F(StartupTest, AConversionCopyARunningProgramWorksOnIsLeftAlone) {
  const fs::path dir = make_data_set("set");
  const std::vector<std::string> names = {"XTEMP.TLK", "XTEMP.FMT", "XTEMP.~" + std::to_string(::getppid())};
  for (const auto& name : names) testing::write_file((dir / name).string(), "x");

  start(dir);

  ASSERT_EQ(data::LastErrorCode, 0);
  for (const auto& name : names) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// A data set whose creation never ended: REGS is there, the state file is not,
// and the creation's marker names a process that is gone (or, in the last case,
// one that runs).
struct InterruptedCreationCase {
  const char* what;
  bool running;  // the marker's process runs
  bool yes;      // the answer to the offer
};

class InterruptedCreationTest : public StartupTest,
                                public ::testing::WithParamInterface<InterruptedCreationCase> {};

TEST_P(InterruptedCreationTest, IsOfferedAgainOrLeftToItsProcess) {
  const InterruptedCreationCase& c = GetParam();
  const fs::path dir = make_data_set("set");
  fs::remove(dir / "DStack.set");
  testing::write_file((dir / "NOTES.TXT").string(), "the user's own file");
  const int pid = c.running ? ::getppid() : testing::ended_process_id();
  const std::string marker = std::to_string(pid) + " " + platform::process_start_stamp(::getppid()) + "\r\n";
  testing::write_file((dir / data::kCreationMarkerFile).string(), marker);
  const auto before = entries(dir);
  set_command_line({"P:" + dir.string()});

  if (c.running) {
    headless::expect_message("се създава от друга работеща програма"_cp);
    Form1 = new TForm1();
    EXPECT_NE(mainwindow::ProgramExitStatus(), 0);
    EXPECT_EQ(entries(dir).size(), before.size());
    EXPECT_FALSE(fs::exists(dir / "DStack.set"));
    return;
  }
  headless::expect_confirm("Създаването на комплекта данни в "_cp + dir.string() + " е прекъснато"_cp, c.yes);
  if (!c.yes) {
    headless::expect_message("File Not Found");
    try {
      Form1 = new TForm1();
      FAIL() << "the start went on";
    } catch (const platform::ProcessExit& e) {
      EXPECT_NE(e.status, 0);
      Form1 = nullptr;
    }
    EXPECT_TRUE(fs::exists(dir / data::kCreationMarkerFile));  // offered again next time
    EXPECT_EQ(entries(dir).size(), before.size());
    return;
  }
  Form1 = new TForm1();
  ASSERT_EQ(data::LastErrorCode, 0);
  EXPECT_FALSE(fs::exists(dir / data::kCreationMarkerFile));
  EXPECT_TRUE(fs::exists(dir / "DStack.set"));
  EXPECT_TRUE(fs::exists(dir / "NOTES.TXT"));
  EXPECT_EQ(rows(data::stock::kFile).size(), 3u);
  EXPECT_EQ(rows(data::clients::kFile).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedCreationTest,
                         ::testing::Values(InterruptedCreationCase{"CreatedAgain", false, true},
                                           InterruptedCreationCase{"Declined", false, false},
                                           InterruptedCreationCase{"StillRunning", true, false}),
                         [](const ::testing::TestParamInfo<InterruptedCreationCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace orvel
