// The command-line keys and the start-up automation on the whole program (the
// headless backend, the receipt emulator as the device): what each key sets,
// that PASS and SUM are applied once, that an entry key is taken only for a
// cashier (also from the environment or an owner-only file), and the runs of
// UAP with UOC: today's reports, the daily closure, a service sum and a
// credit note, each with what it leaves in RESULT.TXT.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/operator_report_menu.h"
#include "admin/report_state.h"
#include "data/dates.h"
#include "data/lookups.h"
#include "data/client_record.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/strings.h"
#include "device/operations.h"
#include "documents/document_state.h"
#include "documents/report_viewer.h"
#include "documents/save_dialog.h"
#include "platform/shell.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/command_line.h"
#include "mainwindow/dialogs/temp_message.h"
#include "mainwindow/main_form.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/keys.h"
#include "support/finish_fixture.h"
#include "support/program_fixture.h"
#include "support/table_builder.h"
#include "support/sale_screen_fixture.h"
#include "support/sale_session.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
namespace headless = platform::ui::headless;
namespace ui = platform::ui;
using data::CurrentDocument;
using mainwindow::CommandLineKeys;
using mainwindow::ReadCommandLineKeys;
using testing::TestOperator;

// ---- The reading of the parameters ----

TEST(CommandLineKeysTest, EachParameterSetsWhatItsKeyAsks) {
  struct Case {
    std::vector<std::string> params;
    CommandLineKeys expected;
  };
  auto keys = [](auto set) {
    CommandLineKeys k;
    set(k);
    return k;
  };
  const std::vector<Case> cases = {
      {{"SUM:12.50"}, keys([](CommandLineKeys& k) { k.HasSum = true, k.Total = 12.5; })},
      {{"SUM:БРОЙ:30;КАРТА:70.5"_cp}, keys([](CommandLineKeys& k) {
         k.HasSum = true, k.SumHasParts = true, k.PaymentParts = "БРОЙ:30 КАРТА:70.5"_cp, k.Total = 100.5;
       })},
      // The parameter after PASS is the key, never a key word.
      {{"PASS:", "TD:7", "TD:2"}, keys([](CommandLineKeys& k) { k.HasPass = true, k.PassKey = "TD:7", k.TD = 2; })},
      {{"PASS:"}, keys([](CommandLineKeys& k) { k.HasPass = true; })},
      {{"UAP:="}, keys([](CommandLineKeys& k) { k.HasUAP = true, k.UAP = "="; })},
      {{"UAP:=5q7"}, keys([](CommandLineKeys& k) { k.HasUAP = true, k.UAP = "5Q7", k.UAPFlag = 1; })},
      {{"uap: abc "}, keys([](CommandLineKeys& k) { k.HasUAP = true, k.UAP = "ABC"; })},
      {{"fn:order.txt"}, keys([](CommandLineKeys& k) { k.OrderFile = "order.txt"; })},
      {{"FN:a.txt", "FN:b.txt"}, keys([](CommandLineKeys& k) { k.OrderFile = "b.txt"; })},
      {{"FN:"}, CommandLineKeys{}},
      {{"TD:3", "TD:x"}, keys([](CommandLineKeys& k) { k.TD = 3; })},
      {{"UOC:cn,101,15.03.2025,77"}, keys([](CommandLineKeys& k) { k.HasUOC = true, k.UOC = "CN,101,15.03.2025,77"; })},
      // Accepted without a use, the start-up's own key, unknown keys.
      {{"S1:a", "S2:b", "S3:c", "C1:d", "C2:e", "OP:f", "TN:g", "WM:h", "HA:i", "CO:j", "PM:k", "P:/tmp", "XYZ", ":"},
       CommandLineKeys{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::cp1251_to_utf8(c.params.front()));
    const CommandLineKeys k = ReadCommandLineKeys(c.params);
    const CommandLineKeys& e = c.expected;
    EXPECT_EQ(k.HasSum, e.HasSum);
    EXPECT_DOUBLE_EQ(k.Total, e.Total);
    EXPECT_EQ(k.SumHasParts, e.SumHasParts);
    EXPECT_EQ(k.PaymentParts, e.PaymentParts);
    EXPECT_EQ(k.HasPass, e.HasPass);
    EXPECT_EQ(k.PassKey, e.PassKey);
    EXPECT_EQ(k.OrderFile, e.OrderFile);
    EXPECT_EQ(k.TD, e.TD);
    EXPECT_EQ(k.HasUAP, e.HasUAP);
    EXPECT_EQ(k.UAP, e.UAP);
    EXPECT_EQ(k.UAPFlag, e.UAPFlag);
    EXPECT_EQ(k.HasUOC, e.HasUOC);
    EXPECT_EQ(k.UOC, e.UOC);
  }
}

// ---- The whole program ----

// "OK " date/time, the device's document number, the "S" and invoice
// counters and the last УНП sequence, with their leading zeros.
const std::regex kResultLine(R"(OK \d\d\.\d\d\.\d{4}/\d\d:\d\d:\d\d D\d{7} S\d{7} F\d{10} U\d{7})");

class CommandLineRunTest : public testing::ProgramTest {
 protected:
  TestOperator cashier_;
  bool open_ = false;  // the program of the last run still open
  TestOperator admin_ = [] {
    TestOperator op;
    op.code = "9";
    op.name = "АДМИН"_cp;
    op.key = "246";
    op.role = "2";
    return op;
  }();

  void TearDown() override {
    for (const char* v : {"ORVEL_PASS", "ORVEL_PASS_FILE", "ORVEL_UAP", "ORVEL_UAP_FILE"}) unsetenv(v);
    ProgramTest::TearDown();
  }

  static void idle() {
    bool done = true;
    ui::Application.OnIdle(done);
  }

  // The program of the run before is gone (closed first when the run left it
  // open), and the next run starts in the same process on the same data set.
  void next_run(const std::vector<std::string>& params, bool close_first = false) {
    ui::Application.MainForm = nullptr;
    if (close_first) form().Close();
    delete mainwindow::Form1;
    mainwindow::Form1 = nullptr;
    data::TerminateFlag = false;
    data::LastErrorCode = 0;
    mainwindow::HiddenEntryFlag = 0;
    documents::UAPFlag = 0;
    documents::ServiceSumRequested = 0;
    start(params);
    ASSERT_EQ(data::LastErrorCode, 0);
  }

  // A data set with the operators, and the program started on it (its window
  // left open for the first of the runs).
  void first_start(const std::vector<TestOperator>& operators) {
    make_data_set();
    add_operators(operators);
    start();
    open_ = true;
  }
  // The next run of an automation, which closes the program itself.
  void next_automated_run(const std::vector<std::string>& params) {
    next_run(params, open_);
    open_ = false;
  }

  // An entry key from the environment: the variable, its value (the key, or
  // the key file's name), the key file's mode, the operator logged in by it
  // (0: none) and whether the key file is refused.
  struct KeySource {
    const char* what;
    const char* variable;
    std::string value;
    mode_t mode;
    int32_t operator_code;
    bool refused = false;
  };
  // The data set with the cashier, the program started on it, and a key file
  // holding the cashier's key; its name.
  std::string start_with_key_file() {
    make_data_set();
    add_operators({cashier_});
    start();
    const std::string key_file = (fs::current_path() / "key.txt").string();
    std::ofstream out(key_file);
    out << "5Q7\n";
    return key_file;
  }

  static std::vector<std::string> file_lines(const std::string& name) {
    std::string bytes;
    std::vector<std::string> lines;
    if (!platform::read_whole_file(name, bytes)) return lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(bytes.substr(start, end - start));
    return lines;
  }
  static std::vector<std::string> results() { return file_lines(mainwindow::kAutomationResultFile); }
  static std::vector<std::string> errors() { return file_lines(mainwindow::kAutomationErrorFile); }

  // The program closed in order at the end of its run (event "22" last).
  void expect_closed() {
    const std::vector<std::string> events = logged_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "22");
  }

  // The emulator's tape of a produced document, confirmed with "Печат" or not.
  static void expect_tape(bool print) {
    headless::expect_form("TtilkwReportFrm", [print](ui::Form& form) {
      auto& viewer = dynamic_cast<documents::TtilkwReportFrm&>(form);
      headless::click(print ? *viewer.PrintBtn : *viewer.CancelBtn);
    });
  }
};

// SUM sets the document's total and payment parts once: the second reading at
// the first idle moment does not set them again.
TEST_F(CommandLineRunTest, SumIsAppliedAtTheStartOnly) {
  start_with({cashier_}, {"SUM:БРОЙ:3;КАРТА:2"});
  ASSERT_EQ(mainwindow::InteractiveMode, 1);
  EXPECT_DOUBLE_EQ(CurrentDocument.Total, 5);
  EXPECT_EQ(CurrentDocument.PaymentParts, "БРОЙ:3 КАРТА:2"_cp);
  EXPECT_EQ(data::CurrentClient.PaymentCode, 'X');

  CurrentDocument.Total = 0;
  CurrentDocument.PaymentParts.clear();
  idle();
  EXPECT_EQ(mainwindow::HiddenEntryFlag, 1);
  EXPECT_TRUE(form().Enabled);
  EXPECT_TRUE(form().CodeEdit->Visible);
  EXPECT_DOUBLE_EQ(CurrentDocument.Total, 0);
  EXPECT_EQ(CurrentDocument.PaymentParts, "");
}

// PASS logs a cashier in once, while the window is created; a key of another
// role, or no key, logs nobody in. The key is nowhere afterwards.
TEST_F(CommandLineRunTest, PassLogsACashierInOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> params;
    int32_t operator_code;
  };
  const std::vector<Case> cases = {
      {"the cashier's key", {"PASS:", "5Q7"}, 7},
      {"an administrator's key", {"PASS:", "246"}, 0},
      {"an unknown key", {"PASS:", "999"}, 0},
      {"a key word after PASS", {"PASS:", "TD:1", "FN:"}, 0},
  };
  make_data_set();
  add_operators({cashier_, admin_});
  start();
  const auto logins = [this] {
    const std::vector<std::string> events = logged_events();
    return std::count(events.begin(), events.end(), "1");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto logins_before = logins();
    next_run(c.params, true);
    EXPECT_EQ(CurrentDocument.OperatorCode, c.operator_code);
    EXPECT_EQ(form().CodeEdit->Text(), "");
    idle();  // the keys' run: no UAP, so the run goes on interactively
    EXPECT_EQ(mainwindow::InteractiveMode, 1);
    EXPECT_EQ(CurrentDocument.OperatorCode, c.operator_code);
    EXPECT_EQ(logins() - logins_before, c.operator_code != 0 ? 1 : 0);
    data::SaveVDiskOnExit();
    EXPECT_EQ(files_holding("5Q7"), std::vector<std::string>{});
    for (const std::string& shown : headless::shown_messages()) EXPECT_EQ(shown.find("5Q7"), std::string::npos);
  }
}

// PASS from the environment or from a file only its owner may read; a file
// others may read or write is refused and nobody is logged in.
TEST_F(CommandLineRunTest, PassComesFromTheEnvironmentOrAnOwnerOnlyFile) {
  const std::string key_file = start_with_key_file();
  const std::vector<KeySource> cases = {
      {"a file of its owner", "ORVEL_PASS_FILE", key_file, 0600, 7},
      {"a file others may read", "ORVEL_PASS_FILE", key_file, 0644, 0},
      {"a file the group may write", "ORVEL_PASS_FILE", key_file, 0620, 0},
      {"a missing file", "ORVEL_PASS_FILE", key_file + ".none", 0600, 0},
      {"the variable", "ORVEL_PASS", "5Q7", 0600, 7},
  };
  for (const KeySource& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(key_file.c_str(), c.mode), 0);
    setenv(c.variable, c.value.c_str(), 1);
    next_run({"A:1", "B:2"}, true);
    EXPECT_EQ(CurrentDocument.OperatorCode, c.operator_code);
    unsetenv(c.variable);
  }
}

// A key from the environment stands for the parameter UAP it replaces: with
// only the data directory on the command line, the first idle moment logs the
// cashier in by it. A key file that others may read is refused, and the window
// says so in Bulgarian (a program started from a desktop icon has no standard
// error to show).
TEST_F(CommandLineRunTest, UapFromTheEnvironmentStandsForItsParameter) {
  const std::string key_file = start_with_key_file();
  const std::vector<KeySource> cases = {
      {"the variable", "ORVEL_UAP", "5Q7", 0600, 7, false},
      {"a file of its owner", "ORVEL_UAP_FILE", key_file, 0600, 7, false},
      {"a file others may read", "ORVEL_UAP_FILE", key_file, 0644, 0, true},
  };
  for (const KeySource& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(key_file.c_str(), c.mode), 0);
    setenv(c.variable, c.value.c_str(), 1);
    next_run({"P:" + fs::current_path().string()}, true);
    idle();
    EXPECT_EQ(CurrentDocument.OperatorCode, c.operator_code);
    EXPECT_EQ(mainwindow::InteractiveMode, 1);
    ASSERT_EQ(mainwindow::TempMessageVisible(), c.refused);
    if (c.refused) {
      EXPECT_EQ(mainwindow::TempDlg->Caption, "Ключът за вход не е приет"_cp);
      const std::string& shown = mainwindow::TempDlg->MsgLabel->Caption;
      EXPECT_NE(shown.find(platform::utf8_to_cp1251(key_file)), std::string::npos);
      EXPECT_NE(shown.find("може да се чете или променя и от други потребители"_cp), std::string::npos);
    }
    unsetenv(c.variable);
  }
}

// FN names the order file and makes the run one without interaction; an empty
// FN does not. TD reaches the report menu.
TEST_F(CommandLineRunTest, OrderFileAndReportMenuKeys) {
  start_with({cashier_}, {"FN:Order 1.txt", "TD:1"});
  EXPECT_EQ(mainwindow::InteractiveMode, 0);
  EXPECT_EQ(mainwindow::CommandLineOrderFile, "Order 1.txt");
  EXPECT_EQ(documents::OrderFileName, "Order 1.txt");
  EXPECT_EQ(admin::CommandLineTD, 1);

  documents::OrderFileName.clear();
  next_run({"fn:"}, true);
  EXPECT_EQ(mainwindow::InteractiveMode, 1);
  EXPECT_EQ(documents::OrderFileName, "");
  EXPECT_EQ(admin::CommandLineTD, 0);
}

// UAP with a "*" command: the cashier is logged in, the report of the word is
// shown (or the report menu, or nothing for an unknown word), and the program
// closes.
TEST_F(CommandLineRunTest, TodaysReportsRunAndTheProgramCloses) {
  struct Case {
    const char* uoc;
    const char* form;  // the dialog expected, "" for none
    int32_t code;      // the viewer's report
  };
  const std::vector<Case> cases = {
      {"UOC:*,fr", "TtilkwReportFrm", documents::kReportPaymentSums},
      {"UOC:*,FA", "TtilkwReportFrm", documents::kReportInvoices},
      {"UOC:*,FD", "TtilkwReportFrm", documents::kReportSoldPositions},
      {"UOC:*,FS", "TtilkwReportFrm", documents::kReportStorno},
      // The goods sold: nothing was sold, so the summary has no table to show.
      {"UOC:*,FN", "", 0},
      {"UOC:*", "TMenuSellDlg", 0},
      {"UOC:*,QQ", "", 0},
  };
  first_start({cashier_});
  std::string all_kinds;
  data::PaymentKindName('.', all_kinds);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uoc);
    next_automated_run({"UAP:5q7", c.uoc});
    ASSERT_EQ(mainwindow::InteractiveMode, 0);
    admin::ReportPeriod = {};
    if (*c.form != 0)
      headless::expect_form(c.form, [&](ui::Form& f) {
        EXPECT_EQ(CurrentDocument.OperatorCode, 7);
        if (c.code != 0) {
          EXPECT_EQ(documents::ViewerReportCode, c.code);
        }
        f.ModalResult = ui::mrCancel;
      });
    idle();
    headless::verify_script_done();
    // The period is today, over every payment kind.
    EXPECT_EQ(admin::ReportPeriod.FromDate, data::NthWord(data::TodayStr(), 1));
    EXPECT_EQ(admin::ReportPeriod.ToDate, data::NthWord(data::TodayStr(), 1));
    if (c.code != 0) {
      EXPECT_EQ(admin::ReportPeriod.PaymentFilter, all_kinds);
    }
    expect_closed();
    EXPECT_TRUE(results().empty());
  }
}

// Z goes the report menu's way of the daily closure: the device's report, then
// the event "100" with its closure row in the TURN register; ZD (the device's
// department report) logs no closure.
TEST_F(CommandLineRunTest, TheDailyClosureIsLoggedAsTheMenuLogsIt) {
  struct Case {
    const char* uoc;
    int closures;  // events "100" and TURN rows after the run
  };
  const std::vector<Case> cases = {{"UOC:*,ZD", 0}, {"UOC:*,z", 1}};
  first_start({cashier_});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uoc);
    next_automated_run({"UAP:5Q7", c.uoc});
    headless::answer_unscripted(headless::UnscriptedAnswers{
        .confirm = [](const std::string&, const std::string&) { return true; },
        .form = [](ui::Form& f) { f.ModalResult = ui::mrCancel; },
        .save_dialog = {}});
    idle();
    headless::answer_unscripted(std::nullopt);
    const std::vector<std::string> events = logged_events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "100"), c.closures);
    EXPECT_EQ(testing::register_rows(data::CurrentRegisterFileName(data::cash_register::kKind)).size(),
              static_cast<std::size_t>(c.closures));
    expect_closed();
  }
}

// SV: a service cash deposit finished without the save dialog (UAP with "="),
// whose result is "OK ..." once it is committed, and "-1" for every run that
// did not commit one.
TEST_F(CommandLineRunTest, AServiceSumIsFinishedAndItsResultWritten) {
  struct Case {
    const char* what;
    std::vector<std::string> params;
    int tape;  // -1 none, 0 cancelled, 1 printed
    bool ok;   // the amount then in the service register
    bool error_line;
  };
  const std::vector<Case> cases = {
      {"a deposit", {"UAP:=5Q7", "UOC:SV,50"}, 1, true, false},
      {"a withdrawal", {"UAP:=5Q7", "UOC:SV,-20.5"}, 1, true, false},
      {"the tape not printed", {"UAP:=5Q7", "UOC:SV,50"}, 0, false, false},
      {"an amount that is no number", {"UAP:=5Q7", "UOC:SV,5O"}, -1, false, true},
      {"no amount", {"UAP:=5Q7", "UOC:SV"}, -1, false, true},
      {"an administrator's key", {"UAP:=246", "UOC:SV,50"}, -1, false, true},
      {"an unknown key", {"UAP:=1", "UOC:SV,50"}, -1, false, true},
  };
  const auto service_rows = [] {
    return testing::register_rows(data::CurrentRegisterFileName(data::service_register::kKind));
  };
  first_start({cashier_, admin_});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    next_automated_run(c.params);
    platform::delete_file(mainwindow::kAutomationResultFile);
    platform::delete_file(mainwindow::kAutomationErrorFile);
    const auto rows_before = service_rows().size();
    if (c.tape >= 0) expect_tape(c.tape == 1);
    idle();
    headless::verify_script_done();
    const std::vector<std::string> lines = results();
    ASSERT_EQ(lines.size(), 1u);
    if (c.ok) {
      EXPECT_TRUE(std::regex_match(lines[0], kResultLine)) << lines[0];
      EXPECT_NE(lines[0].find(" U" + device::UNPNumberText), std::string::npos);
      const auto rows = service_rows();
      ASSERT_EQ(rows.size(), rows_before + 1);
      EXPECT_DOUBLE_EQ(data::NumberOrZero(rows.back()[data::service_register::kAmount - 1]),
                       data::NumberOrZero(data::NthField(c.params[1], 2, ',')));
    } else {
      EXPECT_EQ(lines[0], "-1");
      EXPECT_EQ(service_rows().size(), rows_before);
    }
    EXPECT_EQ(errors().size(), c.error_line ? 1u : 0u);
    // The result and error files are their owner's alone.
    for (const char* file : {mainwindow::kAutomationResultFile, mainwindow::kAutomationErrorFile}) {
      struct stat st {};
      if (::stat(file, &st) == 0) {
        EXPECT_EQ(st.st_mode & 077, 0u) << file;
      }
    }
    expect_closed();
    EXPECT_EQ(files_holding("5Q7"), std::vector<std::string>{});
  }
}

// A document the log-in restores with its lines is never reset for SV or CN:
// the command is refused with "-1" and a line in ERROR.TXT, and the sale is
// kept for the cashier.
TEST_F(CommandLineRunTest, ARestoredSaleRefusesServiceSumAndCreditNote) {
  start_with({cashier_});
  ASSERT_TRUE(testing::add_stock_items(testing::test_stock()));
  ASSERT_TRUE(testing::log_in_by_key(cashier_.key));
  headless::type_text(*mainwindow::Form1, "4");
  headless::press_key(*mainwindow::Form1, ui::VK_RETURN);
  ASSERT_EQ(CurrentDocument.LineCount, 1);

  open_ = true;
  for (const char* uoc : {"UOC:SV,50", "UOC:CN,101,15.03.2025,77"}) {
    SCOPED_TRACE(uoc);
    next_automated_run({"UAP:=5Q7", uoc});
    idle();
    headless::verify_script_done();
    EXPECT_EQ(results(), std::vector<std::string>{"-1"});
    EXPECT_EQ(errors().size(), 1u);
    expect_closed();
    platform::delete_file(mainwindow::kAutomationResultFile);
    platform::delete_file(mainwindow::kAutomationErrorFile);
  }
  // Logged in again by hand, the cashier finds the sale as it was.
  next_run({});
  ASSERT_TRUE(testing::log_in_by_key(cashier_.key));
  EXPECT_EQ(CurrentDocument.LineCount, 1);
}

// CN without its credit-note number, reference or invoice does nothing; an
// invoice the list of its day does not hold is named in a message and gives
// "-1"; a number that is no whole number above 0 is refused.
TEST_F(CommandLineRunTest, CreditNoteRefusalsAndTheirResults) {
  struct Case {
    const char* uoc;
    const char* message;  // "" for none
    std::vector<std::string> result;
    bool error_line;
  };
  const std::vector<Case> cases = {
      {"UOC:CN,101,,77", "", {}, false},
      {"UOC:CN,,15.03.2025,77", "", {}, false},
      {"UOC:CN,101,15.03.2025", "", {}, false},
      {"UOC:CN,101,15.03.2025,77", "Не е намерен документа (ф.77)", {"-1"}, false},
      {"UOC:CN,101,15.03.2025,77,16.03.2025", "Не е намерен документа (ф.77)", {"-1"}, false},
      {"UOC:CN,1O1,15.03.2025,77", "", {"-1"}, true},
      {"UOC:CN,0,15.03.2025,77", "", {"-1"}, true},
  };
  first_start({cashier_});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uoc);
    next_automated_run({"UAP:=5Q7", c.uoc});
    platform::delete_file(mainwindow::kAutomationResultFile);
    platform::delete_file(mainwindow::kAutomationErrorFile);
    if (*c.message != 0) headless::expect_message(platform::utf8_to_cp1251(c.message));
    idle();
    headless::verify_script_done();
    EXPECT_EQ(results(), c.result);
    EXPECT_EQ(errors().size(), c.error_line ? 1u : 0u);
    expect_closed();
  }
}

// CN against today's A4 invoice: the invoice is found in the list of its day
// (its number given without the list's leading zeros), the credit note takes
// the caller's number, is finished through its save dialog and committed, and
// RESULT.TXT gets "OK ..." with the invoice counter raised to that number. A
// second CN against the credited invoice is refused with "-1".
TEST_F(CommandLineRunTest, ACreditNoteTakesTheCallersNumber) {
  start_with({cashier_});
  ASSERT_TRUE(testing::add_stock_items(testing::test_stock()));
  {
    data::BaseFObj t;
    ASSERT_TRUE(t.Open(data::clients::kFile));
    ASSERT_NO_FATAL_FAILURE(data::testing::append_rows(
        t, {{"58", "ФИРМА ООД"_cp, "BG121212121", "121212121", "", "ВАРНА"_cp, "", "", "", "", "", "", "1"}}));
  }
  // No program opens the A4 page here.
  platform::set_shell_open_handler([](const std::string&) { return false; });
  const auto recipient = [](const std::string& caption) {
    headless::expect_form(caption, [](ui::Form& f) { headless::click(*dynamic_cast<mainwindow::TAddPFrm&>(f).OkBtn); });
  };
  ASSERT_TRUE(testing::log_in_by_key(cashier_.key));
  headless::type_text(*mainwindow::Form1, "4");
  headless::press_key(*mainwindow::Form1, ui::VK_RETURN);
  ASSERT_TRUE(data::FindClient("158", data::CurrentClient));
  CurrentDocument.ClientCode = "58";
  CurrentDocument.ClientRef = "B121212121";
  headless::expect_form("TSaveSellDlg", [&](ui::Form& form) {
    auto& f = dynamic_cast<documents::TSaveSellDlg&>(form);
    recipient("Получател по фактурата"_cp);
    headless::click(*f.SuptoInvBtn);
    expect_tape(true);
    headless::click(*f.FiscBtn);
  });
  headless::press_key(*mainwindow::Form1, ui::VK_RETURN);
  headless::verify_script_done();
  const auto invoice_rows = [] { return testing::month_rows(data::invoice_register::kKind); };
  ASSERT_EQ(invoice_rows().size(), 1u);
  ASSERT_EQ(invoice_rows().back()[0], "ф.0000000001"_cp);

  const std::string today = data::NthWord(data::TodayStr(), 1);
  const std::string uoc = "UOC:CN,101," + today + ",1";
  next_run({"UAP:5Q7", uoc}, true);
  headless::expect_form("TSaveSellDlg", [&](ui::Form& form) {
    auto& f = dynamic_cast<documents::TSaveSellDlg&>(form);
    EXPECT_EQ(CurrentDocument.DocType, "6");
    recipient("Получател по кредитното известие"_cp);
    headless::click(*f.SuptoInvBtn);
    EXPECT_EQ(CurrentDocument.InvoiceNumberText, "к.0000000101"_cp);
    testing::expect_add_p(std::nullopt);  // the storno's reason
    expect_tape(true);
    headless::click(*f.FiscBtn);
  });
  idle();
  headless::verify_script_done();
  const std::vector<std::string> lines = results();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 3), "OK ");
  EXPECT_NE(lines[0].find(" F0000000101 U"), std::string::npos) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[0], kResultLine)) << lines[0];
  ASSERT_EQ(invoice_rows().size(), 2u);
  EXPECT_EQ(invoice_rows().back()[0], "к.0000000101"_cp);
  EXPECT_EQ(invoice_rows().back()[data::invoice_register::kSourceKey - 1], "ф.0000000001"_cp);
  expect_closed();

  // Credited already: the list's row is refused, nothing is finished.
  next_run({"UAP:5Q7", uoc});
  headless::expect_message("не може да бъде върнат/сторниран"_cp);
  idle();
  headless::verify_script_done();
  EXPECT_EQ(results(), (std::vector<std::string>{lines[0], "-1"}));
  EXPECT_EQ(invoice_rows().size(), 2u);
  platform::set_shell_open_handler({});
}

// UAP without UOC logs the cashier in and the run goes on interactively.
TEST_F(CommandLineRunTest, UapWithoutACommandStaysInteractive) {
  start_with({cashier_}, {"UAP:5Q7", "S1:x"});
  idle();
  EXPECT_EQ(mainwindow::InteractiveMode, 1);
  EXPECT_EQ(CurrentDocument.OperatorCode, 7);
  EXPECT_EQ(mainwindow::CommandLineUAP, "");  // the key is not kept
  const std::vector<std::string> events = logged_events();
  EXPECT_NE(events.back(), "22");
  idle();
  EXPECT_EQ(mainwindow::BrowseF11Flag, 1);
}

}  // namespace
}  // namespace orvel
