// The operator's log-in, session and log-out of the whole program on the
// headless backend, with the receipt emulator as the device: which keys are
// taken, what an accepted one starts on the sale screen and in the browser,
// what ends the run, and what the log-out leaves.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/browser_state.h"
#include "data/dataset.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/event_log.h"
#include "data/registers.h"
#include "data/registers_lock.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/dialogs/busy_form.h"
#include "mainwindow/device_checks.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/main_form.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "support/ended_process.h"
#include "support/program_fixture.h"
#include "support/registers_wait.h"
#include "support/temp_dir.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
namespace headless = platform::ui::headless;
using data::CurrentDocument;
using mainwindow::InputState;
using mainwindow::OperatorLogin;
using testing::TestOperator;

class LoginTest : public testing::ProgramTest {
 protected:
  TestOperator cashier_;

  // Nobody is logged in and the window waits for a key.
  void expect_password_state() {
    EXPECT_EQ(CurrentDocument.OperatorCode, 0);
    EXPECT_EQ(CurrentDocument.ScreenMode, 0);
    EXPECT_EQ(InputState, 1);
    EXPECT_EQ(form().CodeEdit->PasswordChar, '*');
    EXPECT_EQ(form().CodeEdit->Text(), "");
  }
};

TEST_F(LoginTest, TheCashiersKeyOpensTheSaleScreen) {
  cashier_.key = "7Q4K9";
  start_with({cashier_});
  ASSERT_NE(mainwindow::FindOperatorIndex(7), 0);

  OperatorLogin("7Q4K9");

  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_EQ(CurrentDocument.OperatorCode, 7);
  EXPECT_EQ(CurrentDocument.ScreenMode, 1);
  EXPECT_EQ(InputState, 2);
  EXPECT_EQ(form().CodeEdit->Text(), "");
  EXPECT_EQ(form().CodeEdit->PasswordChar, 0);
  EXPECT_FALSE(form().EntryLabel->Visible);
  EXPECT_EQ(form().UserLabel->Caption, "ОПЕРАТОР 1/оператор"_cp);
  EXPECT_EQ(form().UserLabel->Left, form().CodeEdit->Left);
  EXPECT_EQ(form().PrinterShape->Brush.Color, platform::ui::clRed);  // the emulator
  EXPECT_FALSE(form().GridBox->Visible);
  EXPECT_NE(form().FGrid, nullptr);
  // The session keeps the stock table open, and the document has its УНП.
  ASSERT_NE(data::CurrentTable(), nullptr);
  EXPECT_EQ(data::CurrentTable()->TableName, data::stock::kFile);
  EXPECT_EQ(CurrentDocument.UNP, data::FDSerial + "-0007-" + device::UNPNumberText);
  EXPECT_EQ(data::ReportOperatorFilter, "0007");
  EXPECT_EQ(data::BrowserTableName, data::CurrentRegisterFileName(data::sales_register::kKind));
  // The log-in is recorded: the operator's screen state row and event "1".
  int32_t row = 0;
  std::string last_login;
  ASSERT_TRUE(data::VDiskLookup("7", data::operator_state::kFile, data::operator_state::kCode,
                                data::operator_state::kLastLogin, row, last_login));
  EXPECT_GE(row, 3);
  EXPECT_EQ(data::NthWord(last_login, 1), data::NthWord(data::TodayStr(), 1));
  EXPECT_EQ(logged_events(), (std::vector<std::string>{"21", "22", "21", "1"}));
  // The key itself is nowhere: no file, no message holds it.
  data::SaveVDiskOnExit();
  EXPECT_EQ(files_holding("7Q4K9"), std::vector<std::string>{});
  for (const std::string& shown : headless::shown_messages()) EXPECT_EQ(shown.find("7Q4K9"), std::string::npos);
}

// A start on the registers lock of a workplace that is gone (killed during a
// commit: a process of this machine that has ended, or one of another machine
// on a shared folder; nobody holds the file's system lock) takes it over
// without any window, and the cashier's first key logs in. The event log says
// whose lock was broken.
TEST_F(LoginTest, AStartOnTheRegistersLockOfAWorkplaceThatIsGoneReachesTheLogInWithoutAKey) {
  make_data_set();
  add_operators({cashier_});
  const int dead = testing::ended_process_id();
  struct Case {
    const char* what;
    std::string host;
    int pid;
  } cases[] = {
      {"a process of this machine that has ended", platform::host_name(), dead},
      {"a process of another machine", "kasa2", 4711},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::write_file_atomic(data::RegistersLockFileName(),
                                            "1\r\nhost=" + c.host + "\r\npid=" + std::to_string(c.pid) +
                                                "\r\nstart=1\r\ntaken=05.03.2024 14:07:09\r\nutc=1709647629\r\nend\r\n"));
    static bool window_shown = false;
    window_shown = false;
    // Were the waiting window shown, its break button would be clicked, so
    // that the start does not wait for ever.
    testing::break_gone_registers_lock_when_offered(window_shown);
    start();
    ASSERT_EQ(data::LastErrorCode, 0);
    form().Show();
    bool done = true;
    platform::ui::Application.OnIdle(done);
    headless::type_text(form(), cashier_.key);
    headless::press_key(form(), platform::ui::VK_RETURN);
    EXPECT_FALSE(window_shown);
    EXPECT_EQ(mainwindow::BusyForm, nullptr);
    EXPECT_EQ(CurrentDocument.ScreenMode, 1);
    EXPECT_EQ(CurrentDocument.OperatorCode, 7);
    EXPECT_FALSE(platform::file_exists(data::RegistersLockFileName()));
    std::vector<std::string> broken;
    for (const std::vector<std::string>& row : disk_rows(data::CurrentLogFileName()))
      if (row.size() >= 7 && row[data::event_register::kEvent - 1] == data::kEventRegistersLockBroken)
        broken.push_back(row[data::event_register::kDescription - 1]);
    ASSERT_EQ(broken.size(), static_cast<size_t>(&c - cases + 1));
    EXPECT_EQ(broken.back(), data::CutStr(std::to_string(c.pid) + "@" + c.host, 21));
    // The next start of the case begins from a closed program.
    platform::ui::Application.MainForm = nullptr;
    form().Close();
    delete mainwindow::Form1;
    mainwindow::Form1 = nullptr;
    data::TerminateFlag = false;
    data::LastErrorCode = 0;
  }
}

// Which keys log in: the key is compared upper-cased, and only an active
// row of an active operator and role counts; every other key leaves the
// password state silently.
TEST_F(LoginTest, OnlyTheKeyOfAnActiveRowIsTakenWhateverItsCase) {
  TestOperator letters = cashier_;
  letters.code = "8";
  letters.key = "ABC12";
  TestOperator disabled_key = cashier_;
  disabled_key.code = "9";
  disabled_key.key = "KEY9";
  disabled_key.key_active = "0";
  TestOperator without_role = cashier_;
  without_role.code = "10";
  without_role.key = "KEY10";
  without_role.role = "5";  // no such role
  start_with({cashier_, letters, disabled_key, without_role});
  const std::size_t messages = headless::shown_messages().size();
  struct Case {
    const char* key;
    int32_t logged_in;  // operator, 0 refused
  } cases[] = {{"ABC12", 8}, {"abc12", 8}, {" AbC12 ", 8}, {"ABC1", 0}, {"KEY9", 0}, {"KEY10", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    InputState = 25;  // as the input line sets it before the log-in
    OperatorLogin(c.key);
    EXPECT_FALSE(data::TerminateFlag);
    EXPECT_EQ(CurrentDocument.OperatorCode, c.logged_in);
    if (c.logged_in == 0) expect_password_state();
    mainwindow::EndOperatorSession();
  }
  EXPECT_EQ(headless::shown_messages().size(), messages);
  // Refused keys record nothing.
  int32_t row = 0;
  std::string cell;
  EXPECT_FALSE(data::VDiskLookup("9", data::operator_state::kFile, data::operator_state::kCode,
                                 data::operator_state::kCode, row, cell));
  EXPECT_FALSE(data::VDiskLookup("0", data::operator_state::kFile, data::operator_state::kCode,
                                 data::operator_state::kCode, row, cell));
}

// An inactive operator or role ends the run: the box says why, and its OK
// (or its time running out) ends the application.
struct InactiveCase {
  const char* what;
  bool role;        // the role is inactive, else the operator
  bool time_out;    // the box runs out, else OK is pressed
  const char* text;  // UTF-8
};

class InactiveLoginTest : public LoginTest, public ::testing::WithParamInterface<InactiveCase> {};

TEST_P(InactiveLoginTest, EndsTheRunWithTheReasonOnTheScreen) {
  const InactiveCase& c = GetParam();
  if (!c.role) cashier_.active = "0";
  make_data_set();
  add_operators({cashier_});
  if (c.role) change_store([] { ASSERT_TRUE(data::VDiskSetCell(data::roles::kFile, 3, data::roles::kActive, "0")); });
  start();

  OperatorLogin(cashier_.key);

  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_EQ(CurrentDocument.OperatorCode, 0);
  ASSERT_TRUE(mainwindow::TempMessageVisible());
  EXPECT_EQ(mainwindow::TempDlg->Caption, "Невалиден"_cp);
  EXPECT_EQ(mainwindow::TempDlg->MsgLabel->Caption, platform::utf8_to_cp1251(c.text));
  EXPECT_EQ(mainwindow::TempDlg->TicksAllowed, 30);
  EXPECT_FALSE(platform::ui::Application.Terminated());
  if (c.time_out) {
    for (int i = 0; i <= 30; ++i) headless::fire_timer(*mainwindow::TempDlg->Timer1);
  } else {
    headless::click(*mainwindow::TempDlg->OkBtn);
  }
  EXPECT_TRUE(platform::ui::Application.Terminated());
}

INSTANTIATE_TEST_SUITE_P(Cases, InactiveLoginTest,
                         ::testing::Values(InactiveCase{"Operator", false, false, "Този участник не е активен"},
                                           InactiveCase{"Role", true, true, "Ролята на този участник не е активна"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The administrator and the auditor work in the browser: no device work, the
// sums view, the user label right of the input line, the yellow indicator.
TEST_F(LoginTest, AdministratorAndAuditorGetTheBrowser) {
  start_with({cashier_});
  struct Case {
    std::string key;
    int32_t role;
    std::string label;
  } cases[] = {{data::InitialAdminKey(), 2, "начален администратор / администратор"_cp},
               {data::InitialAuditorKey(), 3, "нап одиторски профил / одитор"_cp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    const int32_t depth = device::InitFPDepth;
    OperatorLogin(c.key);
    EXPECT_FALSE(data::TerminateFlag);
    EXPECT_EQ(CurrentDocument.ScreenMode, c.role);
    EXPECT_EQ(mainwindow::BrowserViewId, 102);
    EXPECT_EQ(mainwindow::BrowserViewMode, 1);
    EXPECT_EQ(form().UserLabel->Caption, c.label);
    EXPECT_EQ(form().UserLabel->Left, form().CodeEdit->Right() + data::ScaleSize(10));
    EXPECT_EQ(form().PrinterShape->Brush.Color, platform::ui::clYellow);
    EXPECT_EQ(device::InitFPDepth, depth);
    EXPECT_EQ(data::RoleCanEdit(c.role), c.role == 2);
    mainwindow::EndOperatorSession();
    EXPECT_EQ(mainwindow::BrowserViewId, 0);
  }
}

// The operator's screen state: a row is made at the first log-in; the help
// flag, the look-back days and the grid's font size are taken only within
// their limits.
TEST_F(LoginTest, TheOperatorsScreenStateIsTakenWithinItsLimits) {
  make_data_set();
  add_operators({cashier_});
  struct Case {
    const char* help;
    const char* font;
    uint8_t memo;
    int32_t days, spacing, size;
  } cases[] = {{"0 370", "06", 0, 3, 0, 20},  {"1 30", "114", 1, 30, 1, 14}, {"1 0", "050", 1, 3, 0, 20},
               {"0 369", "149", 0, 369, 1, 49}, {"", "", 0, 3, 0, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.help) + " / " + c.font);
    change_store([&] {
      data::VDiskCloseTable(data::operator_state::kFile);
      data::VDiskCreateTableFromWidthStr(data::operator_state::kFile, "5,5,5,20");
      ASSERT_TRUE(data::VDiskOpenTable(data::operator_state::kFile));
      data::CurrentVTable->InitHeader("код,help,font,последен лог"_cp, 1);
      data::VDiskPopCurrent();
      if (*c.help || *c.font) append_row(data::operator_state::kFile, {{"7", c.help, c.font}});
    });
    data::ReceiptDaysBack = 3;
    mainwindow::GridRowSpacing = 0;
    mainwindow::GridFontSize = 20;
    start();
    OperatorLogin(cashier_.key);
    EXPECT_EQ(CurrentDocument.HelpMemoVisible, c.memo);
    EXPECT_EQ(data::ReceiptDaysBack, c.days);
    EXPECT_EQ(mainwindow::GridRowSpacing, c.spacing);
    EXPECT_EQ(mainwindow::GridFontSize, c.size);
    // Exactly one row for the operator, with the date of this log-in.
    data::VDiskOpenTable(data::operator_state::kFile);
    EXPECT_EQ(data::CurrentVTable->LastRecord, 3);
    data::VDiskPopCurrent();
    EXPECT_EQ(data::NthWord(store_cell(data::operator_state::kFile, 3, data::operator_state::kLastLogin), 1),
              data::NthWord(data::TodayStr(), 1));
    form().Close();
    delete mainwindow::Form1;
    mainwindow::Form1 = nullptr;
    data::TerminateFlag = false;
    // The log-in saved the store: its state file holds the row.
    change_store([] {
      EXPECT_EQ(data::NthWord(store_cell(data::operator_state::kFile, 3, data::operator_state::kLastLogin), 1),
                data::NthWord(data::TodayStr(), 1));
    });
  }
}

// An operator who logs out in the middle of a sale finds it again at the next
// log-in of the run, also after another operator's session; the log-out
// itself returns the window to the password state.
TEST_F(LoginTest, LoggingOutParksTheDocumentAndTheNextLoginRestoresIt) {
  TestOperator second = cashier_;
  second.code = "8";
  second.key = "KEY8";
  second.name = "ОПЕРАТОР 2"_cp;
  start_with({cashier_, second});
  OperatorLogin(cashier_.key);
  CurrentDocument.LineCount = 2;
  CurrentDocument.Total = 12.5;
  CurrentDocument.DocType = "0";

  mainwindow::EndOperatorSession();
  expect_password_state();
  EXPECT_TRUE(form().EntryLabel->Visible);
  EXPECT_EQ(form().UserLabel->Caption, "");
  EXPECT_EQ(form().PrinterShape->Brush.Color, mainwindow::IndicatorIdleColor);
  EXPECT_EQ(mainwindow::BrowseF11Flag, 0);
  EXPECT_EQ(data::OpenTableCount, 0);  // the stock table closed
  EXPECT_FALSE(form().GridBox->Visible || form().SumPanel->Visible || form().StockBox->Visible ||
               form().ShowPanel->Visible);
  ASSERT_NE(form().FGrid, nullptr);
  EXPECT_EQ(form().FGrid->RowCount, 0);

  OperatorLogin("KEY8");
  EXPECT_EQ(CurrentDocument.OperatorCode, 8);
  EXPECT_EQ(CurrentDocument.LineCount, 0);
  mainwindow::EndOperatorSession();

  OperatorLogin(cashier_.key);
  EXPECT_EQ(CurrentDocument.OperatorCode, 7);
  EXPECT_EQ(CurrentDocument.LineCount, 2);
  // (The total is recomputed from the basket's rows in the working tables,
  // which this made-up document has none of.)
  EXPECT_TRUE(form().GridBox->Visible);
  EXPECT_TRUE(form().SumPanel->Visible);
  EXPECT_EQ(InputState, 3);
}

TEST_F(LoginTest, AKeyBeginningWithAPointClosesTheProgram) {
  start_with({cashier_});
  OperatorLogin(".5Q7");
  EXPECT_TRUE(platform::ui::Application.Terminated());
  EXPECT_EQ(CurrentDocument.OperatorCode, 0);
  EXPECT_EQ(logged_events().back(), "22");
}

// No log-in starts while a device conversation is open.
TEST_F(LoginTest, NoLoginWhileTheDeviceIsBusy) {
  start_with({cashier_});
  device::InitFPDepth = 1;
  OperatorLogin(cashier_.key);
  EXPECT_EQ(CurrentDocument.OperatorCode, 0);
  device::InitFPDepth = 0;
  OperatorLogin(cashier_.key);
  EXPECT_EQ(CurrentDocument.OperatorCode, 7);
}

// The first idle moment makes the window usable; in an interactive run every
// log-in is followed by one more layout.
TEST_F(LoginTest, TheFirstIdleMomentOpensTheWindowAndALoginIsLaidOutOnce) {
  start_with({cashier_}, {"A:1", "B:2"});
  ASSERT_EQ(mainwindow::InteractiveMode, 0);
  EXPECT_TRUE(static_cast<bool>(platform::ui::Application.OnIdle));
  EXPECT_TRUE(static_cast<bool>(mainwindow::DialogHook));
  form().Show();
  form().Enabled = false;
  form().CodeEdit->Hide();

  bool done = true;
  platform::ui::Application.OnIdle(done);
  EXPECT_EQ(mainwindow::HiddenEntryFlag, 1);
  EXPECT_EQ(mainwindow::InteractiveMode, 1);
  EXPECT_TRUE(form().Enabled);
  EXPECT_TRUE(form().CodeEdit->Visible);
  EXPECT_TRUE(form().CodeEdit->Focused());
  EXPECT_EQ(mainwindow::BrowseF11Flag, 0);

  OperatorLogin(cashier_.key);
  platform::ui::Application.OnIdle(done);
  EXPECT_EQ(mainwindow::BrowseF11Flag, 1);
  mainwindow::EndOperatorSession();
  EXPECT_EQ(mainwindow::BrowseF11Flag, 0);
}

// The session cannot start without the counters of the documents layer: an
// empty hook is the fatal error that names it, never a session without them.
TEST_F(LoginTest, ASessionWithoutTheCountersHookIsAFatalError) {
  start_with({cashier_});
  mainwindow::Documents.LoadCountersAndLockWorkplaceHook = nullptr;
  data::testing::expect_fatal(data::kErrBadProcedureEntry,
                              data::ErrorText(data::kErrBadProcedureEntry) + " LoadCountersAndLockWorkplaceHook",
                              [] { OperatorLogin(TestOperator{}.key); });
}

// The close of the window logs the operator out, so the document is parked
// and the close logged for the operator.
TEST_F(LoginTest, TheShutDownLogsTheOperatorOut) {
  start_with({cashier_});
  OperatorLogin(cashier_.key);
  CurrentDocument.Total = 3;
  form().Close();
  EXPECT_EQ(CurrentDocument.OperatorCode, 0);
  EXPECT_DOUBLE_EQ(data::OperatorSessions[mainwindow::FindOperatorIndex(7)].Total, 3);
  const auto rows = disk_rows(data::CurrentLogFileName());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back()[data::event_register::kEvent - 1], "22");
  EXPECT_EQ(rows.back()[data::event_register::kOperator - 1], "0007");
}

}  // namespace
}  // namespace orvel
