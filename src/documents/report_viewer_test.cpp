#include "documents/report_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/disk_table.h"
#include "data/hooks.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "device/emulator.h"
#include "device/operations.h"
#include "documents/documents_test_fixture.h"
#include "mainwindow/hooks.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::documents {
namespace {

namespace headless = platform::ui::headless;
using data::CurrentDocument;

class ReportViewerTest : public testing::DocumentsTest {
 protected:
  void SetUp() override {
    testing::DocumentsTest::SetUp();
    CurrentDocument.DeviceOperatorCode = 3;
    mainwindow::InputState = 3;
    // The viewer closes the progress window of the report it built.
    data::ProgressCallback = [](const std::string&, const std::string&, double) {};
    headless::clear_shown_dialogs();
  }

  // The emulator prints a service receipt of the lines: its tape is the
  // report.
  static std::vector<std::string> print_tape(const std::vector<std::string>& lines) {
    device::initfp();
    uint8_t status = 0;
    device::opennonfidcalcheck(device::ReceiptCounter, status);
    for (const std::string& line : lines) device::printnonfiscaltext(line);
    int32_t number = 0;
    device::closenonfiscalcheck(number);
    device::donefp();
    std::vector<std::string> tape;
    platform::TextFileReader reader;
    EXPECT_TRUE(reader.open(kReportTextFile));
    std::string line;
    while (reader.read_line(line)) tape.push_back(line);
    return tape;
  }

  void TearDown() override {
    BuildReportHook = nullptr;
    ReportRowCallback = nullptr;
    LastReportCode = 0;
    LastSelectedIndex = -1;
    testing::DocumentsTest::TearDown();
  }

  // A report engine that writes the lines as the report of any code.
  static void build_reports_of(const std::vector<std::string>& lines) {
    BuildReportHook = [lines](int32_t code) {
      ReportTableName = data::ReportTableFile(code);
      data::CreateTableFromWidthStr2(ReportTableName, "80");
      std::string text;
      for (const std::string& line : lines) text += line + "\r\n";
      platform::write_file_atomic(kReportTextFile, text);
    };
  }

  // Shows the report of code and runs action in its viewer.
  static bool show(int32_t code, std::function<void(TtilkwReportFrm&)> action) {
    headless::expect_form("TtilkwReportFrm", [action](ui::Form& form) { action(dynamic_cast<TtilkwReportFrm&>(form)); });
    bool printed = false;
    ShowReportForm(code, printed);
    headless::verify_script_done();
    return printed;
  }

  static void choose_line(TtilkwReportFrm& f, int32_t i) {
    f.rBox->ItemIndex = i;
    f.rBoxClick();
  }

  static bool show_tape(std::function<void(TtilkwReportFrm&)> action) {
    headless::expect_form("TtilkwReportFrm", [action](ui::Form& form) {
      EXPECT_EQ(mainwindow::InputState, 14);
      action(dynamic_cast<TtilkwReportFrm&>(form));
    });
    bool printed = false;
    ShowReportForm(kReportEmulatorTape, printed);
    headless::verify_script_done();
    return printed;
  }
};

// The emulated receipt tape is shown; only its "ОК" counts the document as
// printed. The tape and its table are gone afterwards.
TEST_F(ReportViewerTest, ShowsTheEmulatedTapeAndItsButtonDecides) {
  struct Case {
    const char* what;
    std::function<void(TtilkwReportFrm&)> leave;
    bool printed;
  };
  const std::vector<Case> cases = {
      {"its button", [](TtilkwReportFrm& f) { headless::click(*f.PrintBtn); }, true},
      {"Enter", [](TtilkwReportFrm& f) { headless::press_key(f, ui::VK_RETURN); }, true},
      {"the cancel button", [](TtilkwReportFrm& f) { headless::click(*f.CancelBtn); }, false},
      {"Esc", [](TtilkwReportFrm& f) { headless::press_key(f, ui::VK_ESCAPE); }, false},
      {"keypad slash", [](TtilkwReportFrm& f) { headless::press_key(f, ui::VK_DIVIDE); }, false},
      {"keypad star", [](TtilkwReportFrm& f) { headless::press_key(f, ui::VK_MULTIPLY); }, false},
      {"keypad minus", [](TtilkwReportFrm& f) { headless::press_key(f, ui::VK_SUBTRACT); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> tape = print_tape({"ХЛЯБ"_cp, "МЛЯКО"_cp});
    ASSERT_FALSE(tape.empty());
    const bool printed = show_tape([&](TtilkwReportFrm& f) {
      EXPECT_EQ(f.Caption, "Бон - емулация"_cp);
      EXPECT_EQ(f.PrintBtn->Caption, "ОК"_cp);
      EXPECT_EQ(f.CancelBtn->Caption, "Отказ"_cp);
      EXPECT_TRUE(f.PrintBtn->Enabled);
      EXPECT_EQ(f.rBox->Items.items(), tape);
      EXPECT_EQ(f.rBox->Color, 0xE0FFF8);
      // The tape is taken off the disk as soon as it is shown.
      EXPECT_FALSE(platform::file_exists(kReportTextFile));
      c.leave(f);
    });
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(mainwindow::InputState, 3);
    EXPECT_FALSE(platform::file_exists(kReportTextFile));
    EXPECT_FALSE(platform::file_exists("REPORT_TABLE_1.TLK"));
    EXPECT_FALSE(platform::file_exists("REPORT_TABLE_1.FMT"));
    EXPECT_EQ(ReportForm, nullptr);
  }
}

TEST_F(ReportViewerTest, TheMainKeyboardsSlashDoesNotClose) {
  print_tape({"ХЛЯБ"_cp});
  EXPECT_TRUE(show_tape([](TtilkwReportFrm& f) {
    headless::press_key(f, ui::VK_OEM_2);
    EXPECT_EQ(f.ModalResult, ui::mrNone);
    headless::click(*f.PrintBtn);
  }));
}

TEST_F(ReportViewerTest, TheSameReportComesBackToTheLineChosen) {
  print_tape({"ХЛЯБ"_cp, "МЛЯКО"_cp});
  show_tape([](TtilkwReportFrm& f) {
    EXPECT_EQ(f.rBox->ItemIndex, -1);
    f.rBox->ItemIndex = 3;
    headless::press_key(f, ui::VK_ESCAPE);
  });
  EXPECT_EQ(LastSelectedIndex, 3);
  print_tape({"ХЛЯБ"_cp, "МЛЯКО"_cp});
  show_tape([](TtilkwReportFrm& f) {
    EXPECT_EQ(f.rBox->ItemIndex, 3);
    headless::press_key(f, ui::VK_ESCAPE);
  });
}

// Without a device operator nothing is shown and the answer stays as it was;
// a report no report engine builds shows nothing and answers "not printed".
TEST_F(ReportViewerTest, ShowsNothingWithoutAnOperatorOrAReport) {
  print_tape({"ХЛЯБ"_cp});
  CurrentDocument.DeviceOperatorCode = 0;
  bool printed = true;
  ShowReportForm(kReportEmulatorTape, printed);
  EXPECT_TRUE(printed);
  EXPECT_TRUE(platform::file_exists(kReportTextFile));

  CurrentDocument.DeviceOperatorCode = 3;
  ShowReportForm(1, printed);
  EXPECT_FALSE(printed);
  EXPECT_FALSE(platform::file_exists(kReportTextFile));
  EXPECT_TRUE(headless::shown_dialogs().empty());
}

// The register reports' captions, and where their button acts: the receipt
// list once a line is chosen, the sums at once, the invoices on a line
// between the two heading and the two closing lines and only with a callback
// to hand it to; the other reports have nothing for it to do.
TEST_F(ReportViewerTest, ThePrintButtonActsWhereTheReportHasAnAction) {
  const std::vector<std::string> lines = {"head 1", "head 2", "1 a", "2 b", "3 c", "====", "3 rows"};
  build_reports_of(lines);
  struct Case {
    int32_t code;
    const char* caption;
    const char* button;
    bool callback;
    bool at_start;
    std::vector<std::pair<int32_t, bool>> after_choosing;  // line, enabled
  };
  const std::vector<Case> cases = {
      {1, "Списък бонове", "Печат", false, false, {{0, true}, {6, true}}},
      {11, "Суми по вид плащане", "От принтера", false, true, {{3, true}}},
      {601, "Фактури", "Покажи", true, false, {{0, false}, {1, false}, {2, true}, {4, true}, {5, false}, {6, false}}},
      {601, "Фактури", "Покажи", false, false, {{2, false}}},
      {21, "Продадени позиции", "Печат", false, false, {{2, false}}},
      {4, "Сторнирани бонове", "Печат", false, false, {{2, false}}},
      {5, "Анулирани бонове", "Печат", false, false, {{2, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.callback) ReportRowCallback = [](const std::string&) {};
    else ReportRowCallback = nullptr;
    show(c.code, [&](TtilkwReportFrm& f) {
      EXPECT_EQ(f.Caption, platform::utf8_to_cp1251(c.caption));
      EXPECT_EQ(f.PrintBtn->Caption, platform::utf8_to_cp1251(c.button));
      EXPECT_EQ(f.rBox->Items.items(), lines);
      EXPECT_EQ(f.PrintBtn->Enabled, c.at_start);
      for (const auto& [line, enabled] : c.after_choosing) {
        choose_line(f, line);
        EXPECT_EQ(f.PrintBtn->Enabled, enabled) << "line " << line;
      }
      headless::click(*f.CancelBtn);
    });
    EXPECT_FALSE(platform::file_exists(kReportTextFile));
    EXPECT_FALSE(data::TableExists(data::ReportTableFile(c.code)));
  }
}

TEST_F(ReportViewerTest, TheInvoiceReportHandsTheChosenNumberOn) {
  build_reports_of({"head 1", "head 2", "Ф.0000000012 01.03.2024"_cp, "к.0000000013 02.03.2024"_cp, "====", "2 rows"});
  std::vector<std::string> handed;
  ReportRowCallback = [&handed](const std::string& word) { handed.push_back(word); };
  EXPECT_TRUE(show(601, [](TtilkwReportFrm& f) {
    choose_line(f, 3);
    headless::click(*f.PrintBtn);
  }));
  EXPECT_EQ(handed, std::vector<std::string>{"к.0000000013"_cp});
}

// On the emulator the receipt list is printed as a service receipt: the
// cash register and operator line, then every line of the list; the device
// bracket is closed again.
TEST_F(ReportViewerTest, TheReceiptListIsPrintedAsAServiceReceipt) {
  data::CashRegisterNumber = 2;
  CurrentDocument.OperatorName = "Иван Петров"_cp;
  const std::vector<std::string> lines = {"Бонове"_cp, "0000041 05.03.2024 14:07 12.50"_cp, "1 реда"_cp};
  build_reports_of(lines);
  std::vector<std::string> tape;
  EXPECT_TRUE(show(1, [&tape](TtilkwReportFrm& f) {
    choose_line(f, 1);
    headless::click(*f.PrintBtn);
    // The emulator's tape of the service receipt, before the viewer goes.
    platform::TextFileReader reader;
    ASSERT_TRUE(reader.open(kReportTextFile));
    std::string line;
    // The emulator marks the service receipt's text lines with "#".
    while (reader.read_line(line))
      if (line.rfind('#', 0) == 0) tape.push_back(data::TrimStr(line.substr(1)));
    EXPECT_EQ(f.ModalResult, ui::mrOk);
  }));
  EXPECT_EQ(device::InitFPDepth, 0);
  std::vector<std::string> expected = {"Каса  2 Оператор Иван Петров 7"_cp};
  expected.insert(expected.end(), lines.begin(), lines.end());
  EXPECT_EQ(tape, expected);
}

// The sums read from the device: whose sums they are by family, the five
// payment kinds, the departments when there are any, and the cash; the
// message box takes at most 255 characters.
TEST_F(ReportViewerTest, TheSumsMessageSaysWhoseSumsItShows) {
  build_reports_of({"sums"});
  struct Case {
    const char* family;
    int32_t departments;
    const char* whose;
  };
  for (const Case& c : std::vector<Case>{{"TREMOL", 0, "за оператора"}, {"DAISY", 0, "за всички оператори"},
                                         {"DAISY", 4, "за всички оператори"}}) {
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.departments));
    data::PrinterFamily = c.family;
    data::FiscalMemoryRecordCount = c.departments;
    for (int32_t i = 1; i <= c.departments; ++i)
      data::DepartmentRecords[static_cast<std::size_t>(i)] = {i, std::string(60, 'D'), 'A', 0, 1.5};
    show(11, [](TtilkwReportFrm& f) {
      headless::expect_message("Суми прочетени"_cp);
      headless::click(*f.PrintBtn);
    });
    const std::vector<std::string> messages = headless::shown_messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages[0];
    EXPECT_EQ(text.rfind("Суми прочетени от фискалния принтер\r\n"_cp + platform::utf8_to_cp1251(c.whose) +
                             "\r\nслед последното приключване\r\n\r\nБРОЙ   0\r\nКРЕДИТ 0\r\nКАРТА  0\r\n"_cp,
                         0),
              0u)
        << platform::cp1251_to_utf8(text);
    if (c.departments == 0) {
      EXPECT_NE(text.find("pay1   0\r\n\r\nНалични: "_cp), std::string::npos);
    } else {
      EXPECT_EQ(text.size(), 255u);
      EXPECT_NE(text.find("pay1   0\r\n--------\r\n"_cp + std::string(60, 'D') + " 1.5000\r\n"), std::string::npos);
    }
    headless::clear_shown_dialogs();
    EXPECT_EQ(device::InitFPDepth, 0);
  }
  data::FiscalMemoryRecordCount = 0;
}

}  // namespace
}  // namespace orvel::documents
