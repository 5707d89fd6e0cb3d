/*
 * Drives ShowProgress with a series of percents and checks the window, its bar and the two flags
 * after each report. The window and data::CancelFlag are globals that carry over from one report
 * to the next, and each test needs the flag clear at its start, since no window is created
 * otherwise.
 */
#include "mainwindow/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include "data/hooks.h"
#include "data/progress.h"
#include "data/schema.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::mainwindow {
namespace {

namespace headless = platform::ui::headless;

TEST(ProgressWindowTest, StopSetsCancelFlagAndKeepsTheWindowAwayUntilCleared) {
  data::ProgressCallback = ShowProgress;
  // This report goes through the data layer's callback; the later ones call ShowProgress directly.
  data::ReportProgress("Сортиране"_cp, data::stock::kFile, 10);
  ASSERT_NE(ProgressForm, nullptr);
  EXPECT_TRUE(ProgressForm->Visible);
  EXPECT_EQ(ProgressForm->Caption, "Сортиране"_cp);
  EXPECT_EQ(ProgressForm->TitLabel->Caption, data::stock::kFile);
  EXPECT_EQ(ProgressForm->CancelBtn->Caption, "Стоп"_cp);
  EXPECT_EQ(ProgressForm->ProgressBar1->Position(), 10);

  // Empty texts keep what is shown.
  ShowProgress("", "", 40);
  EXPECT_EQ(ProgressForm->Caption, "Сортиране"_cp);
  EXPECT_EQ(ProgressForm->TitLabel->Caption, data::stock::kFile);
  EXPECT_EQ(ProgressForm->ProgressBar1->Position(), 40);

  headless::click(*ProgressForm->CancelBtn);
  EXPECT_EQ(data::CancelFlag, 1);
  // The window is hidden but not yet freed, so it can still be read here.
  EXPECT_FALSE(ProgressForm->Visible);
  // The next report frees the window; later ones bring none back.
  ShowProgress("t", "x", 50);
  EXPECT_EQ(ProgressForm, nullptr);
  ShowProgress("t", "x", 60);
  EXPECT_EQ(ProgressForm, nullptr);
  EXPECT_EQ(data::CancelFlag, 1);

  data::CancelFlag = 0;
  ShowProgress("t", "x", 5);
  ASSERT_NE(ProgressForm, nullptr);
  EXPECT_TRUE(ProgressForm->Visible);
}

// "Стоп" pressed while the report handles window messages stops at once.
TEST(ProgressWindowTest, StopPressedDuringAReportFreesTheWindowInThatReport) {
  ShowProgress("t", "x", 10);
  ASSERT_NE(ProgressForm, nullptr);
  // The click is only queued. It runs when the report of 20 handles its messages, after the bar
  // was updated and before the window is freed.
  headless::post([] { headless::click(*ProgressForm->CancelBtn); });
  ShowProgress("t", "x", 20);
  EXPECT_EQ(data::CancelFlag, 1);
  EXPECT_EQ(ProgressForm, nullptr);
}

TEST(ProgressWindowTest, ClosingTheWindowCountsAsStop) {
  ShowProgress("t", "x", 10);
  ASSERT_NE(ProgressForm, nullptr);
  headless::close_window(*ProgressForm);
  EXPECT_EQ(data::CancelFlag, 1);
  ShowProgress("t", "x", 20);
  EXPECT_EQ(ProgressForm, nullptr);
}

TEST(ProgressWindowTest, OneHundredPercentClosesTheWindow) {
  struct Case {
    double percent;
    bool open;      // the window is there after the report
    int32_t shown;  // the bar then
  };
  // The limit lies at the rounding: 99.4 becomes 99 and stays open, 99.5 becomes 100 and closes.
  // The bar value is not looked at when the window is gone.
  const Case cases[] = {
      {-5, true, 0}, {99.4, true, 99}, {99.5, false, 0}, {100, false, 0}, {250, false, 0},
  };
  for (const Case& c : cases) {
    // Each case starts with an open window, whatever the one before left.
    ShowProgress("t", "x", 50);
    ASSERT_NE(ProgressForm, nullptr);
    ShowProgress("t", "x", c.percent);
    EXPECT_EQ(ProgressForm != nullptr, c.open) << c.percent;
    EXPECT_EQ(ProgressDone, c.open ? 0 : 1) << c.percent;
    if (ProgressForm) {
      EXPECT_EQ(ProgressForm->ProgressBar1->Position(), c.shown) << c.percent;
    }
  }
  // Reaching the end must not look like a stop to the operation.
  EXPECT_EQ(data::CancelFlag, 0);

  // A report that starts at 100 % shows no window at all.
  const size_t forms = ui::Application.Forms().size();
  ShowProgress("t", "x", 100);
  EXPECT_EQ(ProgressForm, nullptr);
  EXPECT_EQ(ui::Application.Forms().size(), forms);
  EXPECT_EQ(ProgressDone, 1);
}

}  // namespace
}  // namespace orvel::mainwindow
