/*
 * Tests the discount dialog mostly through AskDiscount, with a script queued beforehand that edits
 * the fields and presses a button. A case that is to be refused also queues the message box that
 * follows OK. DiscountBasePrice is a global that AskDiscount does not set, so tests that enter or
 * keep a sum set it themselves. One test calls CheckValues directly to see the texts it writes.
 */
#include "mainwindow/dialogs/discount_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/settings.h"
#include "data/strings.h"
#include "mainwindow/hooks.h"
#include "mainwindow/startup.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"
#include "platform/ui/headless/headless.h"

namespace orvel::mainwindow {
namespace {

namespace headless = platform::ui::headless;

// Throws if the form shown is not the discount dialog.
TDisDlg& dis(ui::Form& form) { return dynamic_cast<TDisDlg&>(form); }

// The expected percent and amount are what the caller gets back, in refused cases too: 101 percent
// comes back as 101 together with false.
TEST(DiscountDialog, TheCheckTurnsTheFieldsIntoAPercentOrAWholeCentSum) {
  struct Case {
    const char* what;
    double base;
    // An empty string differs from nullopt: it empties the field, as in the last case, where a
    // stored 10 percent is removed.
    std::optional<std::string> per, abs;  // typed; nullopt: left as shown
    bool ok;
    double percent, amount;
    double percent_in = 0, amount_in = 0;  // the line's discount before
  };
  // Some results come from the way the fields work. 100.01 is cut to the 5 characters 100.0 and
  // passes as 100. A sum of 1 on a line of 3 becomes 0.9999, is shown as 1.00 and so is returned
  // as exactly 1. A stored value of the other kind comes back as 0, because typing empties its
  // field.
  const std::vector<Case> cases = {
      {"percent to 2 decimals", 10, "1.005", std::nullopt, true, 1.01, 0},
      {"percent 100", 10, "100", std::nullopt, true, 100, 0},
      {"percent above 100", 10, "101", std::nullopt, false, 101, 0},
      {"percent of 5 characters at most", 10, "100.01", std::nullopt, true, 100, 0},
      {"negative percent", 10, "-1", std::nullopt, false, -1, 0},
      {"percent not a number", 10, "x", std::nullopt, false, 0, 0},
      {"sum of a third", 3, std::nullopt, "1", true, 0, 1},
      {"sum equal to the value", 3, std::nullopt, "3", true, 0, 3},
      {"sum above the value", 3, std::nullopt, "3.5", false, 0, 3.5},
      {"sum 0", 3, std::nullopt, "0", false, 0, 0},
      {"sum not a number", 3, std::nullopt, "abc", false, 0, 0},
      {"sum on a line of value 0", 0, std::nullopt, "1", false, 0, 1},
      {"sum on a negative line", -5, std::nullopt, "1", false, 0, 1},
      {"a sum typed over a stored percent", 3, std::nullopt, "1.5", true, 0, 1.5, 10, 0},
      {"a percent typed over a stored sum", 3, "20", std::nullopt, true, 20, 0, 0, 1.5},
      {"both emptied: no discount", 10, "", std::nullopt, true, 0, 0, 10, 0},
  };
  for (const Case& c : cases) {
    DiscountBasePrice = c.base;
    double percent = c.percent_in, amount = c.amount_in;
    headless::expect_form("TDisDlg", [&c](ui::Form& form) {
      TDisDlg& d = dis(form);
      // Typing in one field empties the other, so this order would matter for a case that typed
      // both; none here does.
      if (c.abs) d.LE_abs->user_changed_text(*c.abs);
      if (c.per) d.LE_Per->user_changed_text(*c.per);
      headless::click(*d.OkBtn);
    });
    // A refused discount is told, with the range that would pass.
    if (!c.ok)
      headless::expect_message(c.per ? "процентът е число от 0 до 100"_cp
                                     : "сумата е над 0 и до стойността на реда "_cp +
                                           data::FloatToDecimalsStr(c.base, 2) + " лв."_cp);
    EXPECT_EQ(AskDiscount("000004 ХЛЯБ"_cp, percent, amount), c.ok) << c.what;
    // Checked within the loop, so that a scripted form or message that never came shows in its own
    // case and not in a later one.
    headless::verify_script_done();
    EXPECT_DOUBLE_EQ(percent, c.percent) << c.what;
    EXPECT_DOUBLE_EQ(amount, c.amount) << c.what;
  }
}

TEST(DiscountDialog, TheCheckWritesTheCorrectedTexts) {
  // Neither shown nor set up: the constructor already connects the change handlers, which is all
  // that CheckValues and the typing below need.
  TDisDlg d;
  DiscountBasePrice = 3;
  d.LE_abs->user_changed_text("1");
  EXPECT_TRUE(d.CheckValues());
  EXPECT_EQ(d.LE_abs->Text(), "1.00");  // 3 x 33.33 / 100 = 0.9999
  // As a double 2.675 lies slightly under the half, yet it has to round up to 2.68. It also fills
  // the 5 characters the field takes.
  d.LE_Per->user_changed_text("2.675");
  EXPECT_EQ(d.LE_abs->Text(), "");
  EXPECT_TRUE(d.CheckValues());
  EXPECT_EQ(d.LE_Per->Text(), "2.68");
}

TEST(DiscountDialog, AStoredDiscountIsShownSoThatOkKeepsIt) {
  struct Case {
    const char* family;
    double percent, amount;
    std::string per_text, abs_text;
  };
  DiscountBasePrice = 3;
  for (const Case& c : {Case{"TREMOL", 10, 0, "10", ""}, Case{"DATECS FP-2000", 10, 0, "10", ""},
                        Case{"DAISY", 12.5, 0, "12.5", ""}, Case{"TREMOL", 33.33, 0, "33.33", ""},
                        Case{"ELTRADE", 0, 1.5, "", "1.50"}}) {
    // A stored 10 percent reads 10 under two different values of this setting, so the shown text
    // does not depend on it.
    data::PrinterFamily = c.family;
    double percent = c.percent, amount = c.amount;
    headless::expect_form("TDisDlg", [&c](ui::Form& form) {
      TDisDlg& d = dis(form);
      EXPECT_EQ(d.LE_Per->Text(), c.per_text) << c.family;
      EXPECT_EQ(d.LE_abs->Text(), c.abs_text) << c.family;
      // A stored sum moves the focus to its field; otherwise the percent has it.
      EXPECT_EQ((c.amount != 0 ? d.LE_abs : d.LE_Per)->Focused(), true) << c.family;
      headless::click(*d.OkBtn);
    });
    EXPECT_TRUE(AskDiscount("x", percent, amount)) << c.family;
    EXPECT_DOUBLE_EQ(percent, c.percent) << c.family;
    EXPECT_DOUBLE_EQ(amount, c.amount) << c.family;
  }
}

TEST(DiscountDialog, LooksAsDesignedAndTypingInOneFieldEmptiesTheOther) {
  double percent = 10, amount = 0;
  headless::expect_form("TDisDlg", [](ui::Form& form) {
    TDisDlg& d = dis(form);
    EXPECT_EQ(d.Caption, "Отстъпки"_cp);
    EXPECT_EQ(d.HeadLabel->Caption, "Въведете нова отстъпка за"_cp);
    EXPECT_EQ(d.StockLabel->Caption, "000004 ХЛЯБ"_cp);
    EXPECT_EQ(d.LE_PerLabel->Caption, "Като процент  (0..99)    : "_cp);
    EXPECT_EQ(d.LE_absLabel->Caption, "Като абсолютна сума (лв) : "_cp);
    EXPECT_EQ(d.LE_Per->MaxLength, 5);
    EXPECT_EQ(d.LE_abs->MaxLength, 7);
    EXPECT_EQ(d.HeadLabel->Font.Size, NormalFontSize);
    EXPECT_EQ(d.OkBtn->Font.Size, SmallFontSize);
    EXPECT_EQ(d.OkBtn->Caption, "Да"_cp);
    EXPECT_EQ(d.CancelBtn->Caption, "Отказ"_cp);
    // The percent field starts with the stored 10, which the first key in the other field removes.
    headless::type_text(*d.LE_abs, "2");
    EXPECT_EQ(d.LE_Per->Text(), "");
    headless::type_text(*d.LE_Per, "7");
    EXPECT_EQ(d.LE_abs->Text(), "");
    headless::click(*d.CancelBtn);
  });
  // Cancel leaves the line's values.
  EXPECT_FALSE(AskDiscount("000004 ХЛЯБ"_cp, percent, amount));
  // The 7 typed before Cancel does not reach the caller.
  EXPECT_EQ(percent, 10);
  EXPECT_EQ(amount, 0);
}

TEST(DiscountDialog, TheInputStateIsFifteenWhileAskedAndRestoredAfter) {
  InputState = 3;
  std::vector<int32_t> states;
  // Three entries are expected: the hook before the dialog, the script while it is shown, and the
  // hook after the restore. Starting from 3 makes the restored value distinct from 15.
  DialogHook = [&states] { states.push_back(InputState); };
  double percent = 0, amount = 0;
  headless::expect_form("TDisDlg", [&states](ui::Form& form) {
    states.push_back(InputState);
    headless::click(*dis(form).OkBtn);
  });
  EXPECT_TRUE(AskDiscount("x", percent, amount));
  EXPECT_EQ(states, (std::vector<int32_t>{15, 15, 3}));
  EXPECT_EQ(InputState, 3);
}

}  // namespace
}  // namespace orvel::mainwindow
