#include "mainwindow/dialogs/temp_message.h"

#include <gtest/gtest.h>

#include "data/errors.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "support/temp_dir.h"

namespace orvel::mainwindow {
namespace {

namespace headless = platform::ui::headless;
using data::testing::TempDirTest;

using TempMessageTest = TempDirTest;

void tick(int times) {
  for (int i = 0; i < times; ++i) headless::fire_timer(*TempDlg->Timer1);
}

TEST_F(TempMessageTest, ShowsTheMessageAndWritesTheWholeLineToErrorTxt) {
  ShowTempMessage("Невалиден"_cp, "код 7##Този участник не е активен"_cp, false, 3);

  ASSERT_NE(TempDlg, nullptr);
  EXPECT_TRUE(TempDlg->Visible);
  EXPECT_EQ(TempDlg->Caption, "Невалиден"_cp);
  EXPECT_EQ(TempDlg->HeadLabel->Caption, "Невалиден"_cp);
  // Only what follows the first "##" is shown; the file gets everything.
  EXPECT_EQ(TempDlg->MsgLabel->Caption, "Този участник не е активен"_cp);
  EXPECT_EQ(TempDlg->HeadLabel->Font.Size, NormalFontSize);
  EXPECT_EQ(TempDlg->MsgLabel->Font.Size, NormalFontSize);
  EXPECT_EQ(data::testing::read_file("ERROR.TXT"), "Невалиден - код 7##Този участник не е активен\r\n"_cp);

  // A second message rewrites the file and reuses the box.
  TTempDlg* first = TempDlg;
  ShowTempMessage("Грешка"_cp, "a##b##c", false, 2);
  EXPECT_EQ(TempDlg, first);
  EXPECT_EQ(TempDlg->MsgLabel->Caption, "b##c");
  EXPECT_EQ(TempDlg->TicksAllowed, 20);
  EXPECT_EQ(TempDlg->ProgressBar1->Position(), 0);
  EXPECT_EQ(data::testing::read_file("ERROR.TXT"), "Грешка - a##b##c\r\n"_cp);
}

// A one-line message is never cut: the box grows to hold it (within the
// screen) and goes back to its own width for a short one.
TEST_F(TempMessageTest, AOneLineMessageWidensTheBoxToHoldItWhole) {
  const std::string long_text(80, 'x');
  ShowTempMessage("Грешка"_cp, long_text, false, 2);
  ASSERT_NE(TempDlg, nullptr);
  EXPECT_GE(TempDlg->MsgLabel->Width, TempDlg->Canvas->TextWidth(long_text));
  EXPECT_LE(TempDlg->MsgLabel->Right(), TempDlg->Width);
  EXPECT_LE(TempDlg->Width, platform::ui::Application.ScreenWidth());

  ShowTempMessage("Грешка"_cp, "кратко"_cp, false, 2);
  EXPECT_EQ(TempDlg->Width, 420);
  EXPECT_EQ(TempDlg->MsgLabel->Width, 388);
}

TEST_F(TempMessageTest, HidesOnTheTickAfterItsTime) {
  struct Case {
    double seconds;
    int32_t ticks;
  };
  for (Case c : {Case{3, 30}, Case{0.04, 0}, Case{-1, 0}, Case{3000, 30000}}) {
    ShowTempMessage("h", "t", false, c.seconds);
    EXPECT_EQ(TempDlg->TicksAllowed, c.ticks) << c.seconds << " s";
    tick(c.ticks);
    EXPECT_TRUE(TempDlg->Visible) << c.seconds << " s";
    EXPECT_EQ(TempDlg->ProgressBar1->Position(), c.ticks);
    tick(1);
    EXPECT_FALSE(TempDlg->Visible) << c.seconds << " s";
    EXPECT_FALSE(TempDlg->Timer1->Enabled);
  }
  EXPECT_FALSE(ui::Application.Terminated());
}

// How the box is closed, and whether the run is to end.
struct CloseCase {
  const char* name;
  bool terminate;
  void (*close)();
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class TempMessageCloseTest : public TempDirTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(TempMessageCloseTest, ClosingEndsTheApplicationOnlyWhenTerminating) {
  data::TerminateFlag = GetParam().terminate;
  ShowTempMessage("Няма отговор от ФУ"_cp, "текст"_cp, false, 3000);
  GetParam().close();
  EXPECT_FALSE(TempDlg->Visible);
  EXPECT_FALSE(TempMessageVisible());
  EXPECT_EQ(ui::Application.Terminated(), GetParam().terminate);
  EXPECT_EQ(data::testing::read_file("ERROR.TXT"), "Няма отговор от ФУ - текст\r\n"_cp);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TempMessageCloseTest,
    ::testing::Values(
        CloseCase{"OkTerminating", true, [] { headless::click(*TempDlg->OkBtn); }},
        CloseCase{"OkOnly", false, [] { headless::click(*TempDlg->OkBtn); }},
        CloseCase{"EscapeTerminating", true, [] { headless::press_key(*TempDlg, ui::VK_ESCAPE); }},
        CloseCase{"TimerTerminating", true, [] { tick(30001); }},
        CloseCase{"TimerOnly", false, [] { tick(30001); }},
        CloseCase{"CloseButtonTerminating", true, [] { headless::close_window(*TempDlg); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// Decision: the test for not stacking messages is whether the box is on the
// screen now, not whether one was ever shown.
TEST_F(TempMessageTest, VisibleOnlyWhileAMessageIsShown) {
  EXPECT_FALSE(TempMessageVisible());
  ShowTempMessage("h", "first", false, 1);
  EXPECT_TRUE(TempMessageVisible());
  headless::click(*TempDlg->OkBtn);
  EXPECT_NE(TempDlg, nullptr);
  EXPECT_FALSE(TempMessageVisible());
  // The timer runs out unseen and changes nothing.
  tick(11);
  EXPECT_FALSE(TempMessageVisible());

  ShowTempMessage("h", "second", false, 1);
  EXPECT_TRUE(TempMessageVisible());
  EXPECT_TRUE(TempDlg->Timer1->Enabled);
}

TEST_F(TempMessageTest, WrapsTheMessageOnlyWhenAsked) {
  // The label is 388 pixels wide: 48 characters of the headless metric.
  const std::string text = "думи "_cp + std::string(60, 'x') + " и още думи за втори ред"_cp;
  for (bool wrap : {false, true}) {
    ShowTempMessage("h", text, wrap, 1);
    headless::paint(*TempDlg->MsgLabel);
    std::vector<std::string> lines;
    for (const auto& op : headless::drawn(*TempDlg->MsgLabel))
      if (op.kind == headless::DrawOp::Kind::kTextOut) lines.push_back(op.text);
    const std::vector<std::string> expected =
        wrap ? std::vector<std::string>{"думи"_cp, std::string(60, 'x'), "и още думи за втори ред"_cp}
             : std::vector<std::string>{text};
    EXPECT_EQ(lines, expected) << (wrap ? "wrapped" : "one line");
  }
}

}  // namespace
}  // namespace orvel::mainwindow
