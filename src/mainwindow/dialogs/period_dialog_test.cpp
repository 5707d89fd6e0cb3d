/*
 * Checks the period dialog through its real controls on a headless screen, so typing, the enabled
 * state of OK and the dates handed back are tested together. Two ways are used: some tests build a
 * TRepSDlg and fill it with SetUpRepDialog, without a modal loop, to look at its state after each
 * change. The others register a handler with expect_form and then call PeriodDialog, where the
 * handler plays the user and has to close the dialog. The clock and DialogHook are shared by the
 * whole process, so a test that sets one puts it back at its end.
 */
#include "mainwindow/dialogs/period_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mainwindow/hooks.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/ui/headless/headless.h"

namespace orvel::mainwindow {
namespace {

namespace headless = platform::ui::headless;

// A cast to a reference throws std::bad_cast when the form is of another class, so a wrong dialog
// fails the test at once.
TRepSDlg& dlg(ui::Form& form) { return dynamic_cast<TRepSDlg&>(form); }

// The dialog answered by typing the two dates and pressing OK when it is
// enabled (Cancel otherwise); what it gave back, or nullopt when it could not
// be confirmed.
std::optional<std::pair<std::string, std::string>> ask(const std::string& typed1, const std::string& typed2) {
  std::string d1 = "01.01.2000", d2 = "02.01.2000";
  bool enabled = false;
  // The handler is registered before PeriodDialog is called, because that call returns only after
  // the dialog has closed. It captures the locals by reference, which is sound as they outlive the
  // call.
  headless::expect_form("TRepSDlg", [&](ui::Form& form) {
    TRepSDlg& d = dlg(form);
    // The edit cuts its text to ten characters here too, so a longer typed date would be tested in
    // its cut form. " 5.3.2024 " with its two blanks just fits.
    d.LE_Date1->user_changed_text(typed1);
    d.LE_Date2->user_changed_text(typed2);
    enabled = d.OkBtn->Enabled;
    headless::click(enabled ? *d.OkBtn : *d.CancelBtn);
  });
  const bool ok = PeriodDialog(d1, d2);
  // The result must agree with the button pressed: OK gives true, Cancel false.
  EXPECT_EQ(ok, enabled);
  if (!ok) {
    EXPECT_EQ(d1, "01.01.2000");  // Cancel leaves the caller's dates
    EXPECT_EQ(d2, "02.01.2000");
    return std::nullopt;
  }
  return std::make_pair(d1, d2);
}

TEST(PeriodDialog, TakesTwoDatesInOrderAndGivesThemAsDdMmYyyy) {
  using Period = std::pair<std::string, std::string>;
  struct Case {
    const char* what;
    std::string from, to;
    std::optional<Period> period;  // nullopt: OK stays disabled
  };
  // The expected dates are the padded ones, so a row with "1.3.2024" also checks the rewriting to
  // "01.03.2024". The pair "1.3.2024" and "28.2.2024" tells the two ways of comparing apart: as
  // texts "1" sorts before "2" and the pair would pass, as dates 1 March comes after 28 February
  // and it is refused.
  const std::vector<Case> cases = {
      {"a month", "01.03.2024", "31.03.2024", Period{"01.03.2024", "31.03.2024"}},
      {"one day", "15.03.2024", "15.03.2024", Period{"15.03.2024", "15.03.2024"}},
      {"the second before the first", "16.03.2024", "15.03.2024", std::nullopt},
      {"without leading zeros", "1.3.2024", "15.03.2024", Period{"01.03.2024", "15.03.2024"}},
      {"without leading zeros, compared as dates", "1.3.2024", "28.2.2024", std::nullopt},
      {"across a year", "31.12.2023", "1.1.2024", Period{"31.12.2023", "01.01.2024"}},
      {"blanks around", " 5.3.2024 ", "5.03.2024", Period{"05.03.2024", "05.03.2024"}},
      {"a leap day", "29.02.2024", "1.3.2024", Period{"29.02.2024", "01.03.2024"}},
      {"no leap day in 2023", "29.02.2023", "01.03.2023", std::nullopt},
      {"31 April", "01.04.2024", "31.04.2024", std::nullopt},
      {"a year before 1900", "01.01.1899", "01.01.2024", std::nullopt},
      {"a year beyond four digits", "1.1.2024", "1.1.99999", std::nullopt},
      {"text after the year", "1.3.2024x", "15.03.2024", std::nullopt},
      {"a fourth field", "1.3.2024.", "15.03.2024", std::nullopt},
      {"another separator", "01/03/2024", "15.03.2024", std::nullopt},
      {"a sign", "+1.3.2024", "15.03.2024", std::nullopt},
      {"empty", "", "15.03.2024", std::nullopt},
      {"month 13", "01.13.2024", "15.03.2024", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ask(c.from, c.to), c.period);
  }
}

TEST(PeriodDialog, OkFollowsEveryKeystrokeAndStartsFromTheDatesGiven) {
  TRepSDlg d;
  SetUpRepDialog(d, "01.03.2024", "31.03.2024");
  EXPECT_TRUE(d.OkBtn->Enabled);
  // The same form is set up a second time: OK must go off again, not keep the state of the first
  // pair.
  SetUpRepDialog(d, "", "");
  EXPECT_FALSE(d.OkBtn->Enabled);
  EXPECT_EQ(d.Caption, "Период"_cp);
  EXPECT_EQ(d.LE_Date1Label->Caption, "От Дата (дд.мм.гггг) : "_cp);

  // The second date is made good first, so that from here on the first edit alone decides whether
  // OK is enabled.
  d.LE_Date2->user_changed_text("15.03.2024");
  std::vector<bool> enabled;
  for (char c : std::string("1.3.2024")) {
    // One character per call, so the change handler runs for each and the state can be recorded
    // after it.
    headless::type_text(*d.LE_Date1, std::string(1, c));
    enabled.push_back(d.OkBtn->Enabled);
  }
  // "1", "1.", "1.3", "1.3.", "1.3.2", "1.3.20", "1.3.202" are no dates.
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false, false, false, true}));
  // Eleven characters are given and the last is dropped, which leaves the year 202412. Six digits
  // do not fit dd.mm.yyyy, so OK goes off.
  d.LE_Date1->user_changed_text("1.3.2024123");  // ten characters at most
  EXPECT_EQ(d.LE_Date1->Text(), "1.3.202412");
  EXPECT_FALSE(d.OkBtn->Enabled);
}

// Beside the dates the dialog says why "Да" is off, after every keystroke and
// from the dates it opens with; nothing when the period is good.
TEST(PeriodDialog, SaysWhyOkIsOff) {
  struct Case {
    const char* what;
    std::string from, to, reason;
  };
  // One reason is shown at a time and the first date is looked at first: with both empty only "От
  // Дата" is asked for. The single blank counts as empty, not as an invalid date.
  const std::vector<Case> cases = {
      {"a day the month has not", "31.02.2024", "15.03.2024", "Невалидна От Дата: 31.02.2024"},
      {"a second date that is no date", "01.03.2024", "1.1.99999", "Невалидна До Дата: 1.1.99999"},
      {"reversed", "16.03.2024", "15.03.2024", "До Дата е преди От Дата"},
      {"no second date", "01.03.2024", " ", "Въведете До Дата"},
      {"no dates", "", "", "Въведете От Дата"},
      {"a period", "1.3.2024", "15.03.2024", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRepSDlg d;
    SetUpRepDialog(d, c.from, c.to);
    // Captions are held in code page 1251 while the expected texts are UTF-8 literals, so the
    // caption is converted before comparing.
    EXPECT_EQ(platform::cp1251_to_utf8(d.ReasonLabel->Caption), c.reason);
    EXPECT_EQ(d.OkBtn->Enabled, c.reason.empty());
    // A good period in between clears the reason, so what is checked below comes from the edits'
    // change handlers and is not left over from the opening.
    SetUpRepDialog(d, "01.03.2024", "31.03.2024");
    EXPECT_EQ(d.ReasonLabel->Caption, "");
    d.LE_Date1->user_changed_text(c.from);
    d.LE_Date2->user_changed_text(c.to);
    EXPECT_EQ(platform::cp1251_to_utf8(d.ReasonLabel->Caption), c.reason);
    EXPECT_EQ(d.OkBtn->Enabled, c.reason.empty());
  }
}

TEST(PeriodDialog, TodayAndThisMonthAreTheLocalDate) {
  // Half past midnight on 1 February: the UTC date may still be 31 January.
  const platform::SYSTEMTIME now{2024, 2, 4, 1, 0, 30, 0, 0};
  platform::set_fixed_clock(&now);
  TRepSDlg d;
  SetUpRepDialog(d, "", "");
  d.MonthBtn->Click();
  EXPECT_EQ(d.LE_Date1->Text(), "01.02.2024");
  EXPECT_EQ(d.LE_Date2->Text(), "29.02.2024");
  EXPECT_TRUE(d.OkBtn->Enabled);
  d.TodayBtn->Click();
  EXPECT_EQ(d.LE_Date1->Text(), "01.02.2024");
  EXPECT_EQ(d.LE_Date2->Text(), "01.02.2024");
  EXPECT_EQ(d.ModalResult, ui::mrNone);  // neither button closes the dialog
  // The fixed time is taken away again, or later tests would run on this date.
  platform::set_fixed_clock(nullptr);
}

TEST(PeriodDialog, OpensOnTheFirstDateAndEnterAccepts) {
  struct Case {
    const char* what;
    std::string given1, given2;
    const char* typed;  // typed into the focused edit before Enter
    bool ok;
    std::string date1, date2;  // what the caller holds afterwards
  };
  const std::vector<Case> cases = {
      {"the dates given", "01.03.2024", "31.03.2024", "", true, "01.03.2024", "31.03.2024"},
      {"a date typed over", "", "15.03.2024", "1.3.2024", true, "01.03.2024", "15.03.2024"},
      {"no dates: Enter does not close", "", "", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool still_open = false;
    headless::expect_form("TRepSDlg", [&](ui::Form& form) {
      TRepSDlg& d = dlg(form);
      EXPECT_TRUE(d.LE_Date1->Focused());
      // The text goes to the form, not to a named edit, so it lands in whichever control has the
      // focus; a wrong first focus would fail the second case.
      headless::type_text(form, c.typed);
      headless::press_key(form, ui::VK_RETURN);
      still_open = d.ModalResult == ui::mrNone;
      // With OK disabled Enter leaves the dialog open, and without this Escape the modal call
      // would not return. The state is read before it, since Escape sets ModalResult as well.
      if (still_open) headless::press_key(form, ui::VK_ESCAPE);
    });
    std::string d1 = c.given1, d2 = c.given2;
    EXPECT_EQ(PeriodDialog(d1, d2), c.ok);
    EXPECT_EQ(still_open, !c.ok);
    EXPECT_EQ(d1, c.date1);
    EXPECT_EQ(d2, c.date2);
  }
}

TEST(PeriodDialog, TheStateHelpIsRefreshedBeforeAndAfter) {
  int runs = 0;
  DialogHook = [&runs] { ++runs; };
  headless::expect_form("TRepSDlg", [&](ui::Form& form) {
    EXPECT_EQ(runs, 1);
    headless::press_key(*dlg(form).LE_Date1, ui::VK_ESCAPE);
  });
  // Neither text is in the form the dialog gives back, so the checks below also show that Cancel
  // does not normalise the caller's strings.
  std::string d1 = "1.3.2024", d2 = "x";
  EXPECT_FALSE(PeriodDialog(d1, d2));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(d1, "1.3.2024");
  EXPECT_EQ(d2, "x");
  // The hook holds a reference to the local counter and must be gone before the counter is.
  DialogHook = nullptr;
}

}  // namespace
}  // namespace orvel::mainwindow
