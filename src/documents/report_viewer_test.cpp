#include "documents/report_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/strings.h"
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

}  // namespace
}  // namespace orvel::documents
