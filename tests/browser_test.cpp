// The administrator's browser in the whole program on the headless backend:
// the view of today at the log-in with its status bar, master tables opened
// by the menu with their view kind, the period button and the filter lists
// rebuilding the view, the wheel and the scroll bars kept in range, the cell
// menu, the entry keys never painted, and table files chosen on disk.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin/browser.h"
#include "admin/report_state.h"
#include "data/browser_state.h"
#include "data/dataset.h"
#include "data/dates.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/numbering_word.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/grid.h"
#include "mainwindow/main_form.h"
#include "mainwindow/menu_commands.h"
#include "mainwindow/dialogs/period_dialog.h"
#include "mainwindow/session.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "support/program_fixture.h"
#include "support/table_builder.h"

namespace orvel {
namespace {

namespace headless = platform::ui::headless;
namespace ui = platform::ui;
using mainwindow::GridViewState;

// Gives the expected value for both ends of the report period at log-in. The call fills two
// strings, but a period of one day has the same date at both ends, so the first is enough.
std::string today() {
  std::string from, to;
  data::PeriodBoundaryStr(platform::GetLocalTime(), from, to, 1);
  return from;
}

// Copies the texts out of the combo. The tests keep iterators and indexes into this copy while the
// combo itself is cleared and filled again, which would not work on the live list.
std::vector<std::string> items_of(const ui::ComboBox& combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo.Items.Count(); ++i) items.push_back(combo.Items[i]);
  return items;
}

// The texts the grid drew on the browser's paint box at its last paint.
std::vector<std::string> painted_texts() {
  std::vector<std::string> texts;
  // The paint has to come first, because the drawing operations read below are those it leaves
  // behind. It also runs the browser's own paint handling, and the last test calls this helper for
  // that effect alone.
  headless::paint(*mainwindow::Form1->ShowPBox);
  for (const headless::DrawOp& op : headless::drawn(*mainwindow::Form1->ShowPBox))
    if (op.kind == headless::DrawOp::Kind::kTextOut) texts.push_back(op.text);
  return texts;
}

// Each test starts from the same state: the program runs with a cashier and an inactive operator,
// the initial administrator is logged in, and view 102 for today is open. The tests then drive the
// menu, the controls and the paint box, and compare the shared view state with what the status bar
// and the paint show.
class BrowserTest : public testing::ProgramTest {
 protected:
  testing::TestOperator cashier_;
  // Marked inactive so that the operator list has somebody to leave out; its code 9 is what the
  // filter "0009" refers to further down.
  testing::TestOperator inactive_{.code = "9", .name = "СТАР"_cp, .key = "9Z9", .active = "0"};

  void SetUp() override {
    testing::ProgramTest::SetUp();
    start_with({cashier_, inactive_});
    form().Show();
    idle();
    // The log-in comes after one idle pass and is followed by another. The flag for the opened
    // browser is asserted only after the second pass, so leaving that one out would make the
    // set-up stop here.
    mainwindow::OperatorLogin(data::InitialAdminKey());
    ASSERT_EQ(data::CurrentDocument.ScreenMode, 2);
    idle();
    ASSERT_EQ(mainwindow::BrowseF11Flag, 1);
  }
  void TearDown() override {
    // Scripted dialogs that a failed test did not use up are dropped before the base class takes
    // the program down, so they cannot answer anything that happens during or after it.
    headless::clear_script();
    testing::ProgramTest::TearDown();
  }
  // Runs one idle moment by calling the application's handler directly. The handler may change
  // done through the reference; the tests have no use for its answer.
  static void idle() {
    bool done = true;
    ui::Application.OnIdle(done);
  }
  // Panels count from 0. The access through at() throws for a panel that does not exist, so a
  // wrong index ends the test instead of reading past the end.
  static std::string status(int panel) { return form().StatusBar1->Panels.at(static_cast<std::size_t>(panel)).Text; }
};

TEST_F(BrowserTest, TheLogInShowsTodaysSumsWithThePeriodTheFiltersAndTheStatusBar) {
  EXPECT_EQ(mainwindow::BrowserViewId, 102);
  EXPECT_EQ(data::BrowserTableName, data::ReportCopyName(102));
  EXPECT_EQ(admin::ReportPeriod.FromDate, today());
  EXPECT_EQ(admin::ReportPeriod.ToDate, today());
  EXPECT_TRUE(form().ShowPanel->Visible);
  EXPECT_FALSE(form().GridBox->Visible);
  ASSERT_NE(form().FGrid, nullptr);
  // The element type is spelled out because the controls are of different classes; a plain braced
  // list of their pointers would have no common type to deduce.
  for (ui::Control* c : std::initializer_list<ui::Control*>{form().DtBtn, form().OpCombo, form().PayCombo,
                                                            form().VScrollBar, form().HScrollBar, form().FontLabel2})
    EXPECT_TRUE(c->Visible);
  EXPECT_EQ(form().DtBtn->Caption, "Период: "_cp + today() + " - " + today());

  // The grid fills the panel above its horizontal bar and the status bar, the
  // vertical bar beside it; the filters stand in one row right of the button.
  const ui::PaintBox& box = *form().ShowPBox;
  EXPECT_EQ(form().VScrollBar->Left, box.Right());
  EXPECT_EQ(form().HScrollBar->Top, box.Bottom());
  EXPECT_LE(form().HScrollBar->Bottom(), form().StatusBar1->Top);
  EXPECT_EQ(form().StatusBar1->Bottom(), form().ShowPanel->Height);
  EXPECT_GT(form().OpCombo->Left, form().DtBtn->Right());
  EXPECT_GT(form().PayCombo->Left, form().OpCombo->Right());
  EXPECT_GT(form().ScrollBar2->Left, form().PayCombo->Right());

  // The status bar: the cursor, the table's size, its name and the data rows.
  ASSERT_EQ(form().StatusBar1->Panels.size(), 4u);
  EXPECT_EQ(status(0), " 1 / 1 ");
  EXPECT_EQ(status(1), " " + std::to_string(form().FGrid->RowCount) + " / 6 ");
  // A day without sales has no data rows between the title page and the totals.
  EXPECT_EQ(status(2), "REPORTS/PAYMENT_REPORT");  // as this system writes a path
  // Just the beginning and the "/F=0" part are compared, and the count between them is left open.
  // The full text is printed when a check fails.
  EXPECT_TRUE(status(3).starts_with("C=")) << status(3);
  EXPECT_NE(status(3).find("/F=0"), std::string::npos) << status(3);
  // The title page is painted.
  const std::vector<std::string> texts = painted_texts();
  EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                         [](const std::string& t) { return t.find("Видове плащане"_cp) != std::string::npos; }),
            texts.end());
}

// All the cases run in one program, so each command also has to replace the view that the case
// before it left open.
TEST_F(BrowserTest, EveryRegisterViewOfTheMenuOpensItsCopyWithItsTitlePage) {
  struct Case {
    const char* word;
    int32_t kind;
    const char* title;
  };
  const Case cases[] = {
      {"LOADR1", 1, "Издадени бонове"},   {"LOADR2", 2, "Плащания"},      {"LOADR3", 3, "Продадени позиции"},
      {"LOADR4", 4, "Сторнирани бонове"}, {"LOADR5", 5, "Анулирани бонове"}, {"LOADR101", 101, "Служебни суми"},
      {"LOADR200", 200, "Събития"},       {"LOADR300", 300, "Приключвания"},  {"LOADR301", 301, "Външни поръчки"},
      {"LOADR601", 601, "Фактури"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    mainwindow::ExecuteMenuCommand(c.word);
    EXPECT_EQ(mainwindow::BrowserViewId, c.kind);
    EXPECT_EQ(data::BrowserTableName, data::ReportCopyName(c.kind));
    EXPECT_EQ(data::LastErrorCode, 0);
    // The browser has to close each table it opened to build and show the view. A count above 0
    // would mean that a table stayed open and would carry over into the next case.
    EXPECT_EQ(data::OpenTableCount, 0);
    const std::vector<std::string> texts = painted_texts();
    // The titles in the cases are plain UTF-8 literals, while the grid draws its texts in CP1251,
    // so the title is converted before the search.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(platform::utf8_to_cp1251(c.title)) != std::string::npos; }),
              texts.end());
    // The range the sorts take leaves the two total lines of the registers
    // below 300 out (the events have none).
    const bool totals = c.kind < 300 && c.kind != 200;
    EXPECT_EQ(mainwindow::SelectionRange.toRow, form().FGrid->RowCount - (totals ? 2 : 0));
  }
}

TEST_F(BrowserTest, AMasterTableOpensWithTheViewKindOfItsDescriptionRow) {
  struct Case {
    const char* word;
    const char* table;
    int32_t kind;
  };
  const Case cases[] = {
      {"LOADF_OPERATORS", data::operators::kFile, 4},
      {"LOADF_STOKI", data::stock::kFile, 9},
      {"LOADF_ENTRYKEYS", data::cash_operators::kFile, 11},
      {"LOADF_FPDEVICES", data::printer_list::kFile, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // A row other than 1 is set on purpose. Without it the check for row 1 below would pass even
    // if opening a table did not move the cursor back.
    GridViewState.CurrentRow = 5;
    mainwindow::ExecuteMenuCommand(c.word);
    EXPECT_EQ(data::BrowserTableName, c.table);
    EXPECT_EQ(GridViewState.ViewKind, c.kind);
    EXPECT_EQ(GridViewState.CurrentRow, 1);
    // A master table is no register view: the view id goes to 0 and the period button is hidden,
    // because there is no period to choose.
    EXPECT_EQ(mainwindow::BrowserViewId, 0);
    EXPECT_FALSE(form().DtBtn->Visible);
    // The first two grid rows are headings, so the range starts at row 3, as it does for the
    // 60-row table of the scroll tests, whose range is 3-62.
    EXPECT_EQ(mainwindow::SelectionRange.fromRow, 3);
    // Only the beginning is compared, since the selection range follows the name in this panel, as
    // in "WIDE от-до: 3-62".
    EXPECT_TRUE(status(2).starts_with(data::StripFileExtStr(c.table))) << status(2);
    EXPECT_EQ(data::OpenTableCount, 0);
    EXPECT_EQ(data::LastErrorCode, 0);
  }
}

TEST_F(BrowserTest, TheEntryKeysAndTheDevicePasswordsAreNeverPainted) {
  mainwindow::ExecuteMenuCommand("LOADF_ENTRYKEYS");
  std::vector<std::string> texts = painted_texts();
  const std::string stars(34, '*');
  // At least three masked keys are expected: those of the initial administrator, the cashier and
  // the inactive operator.
  EXPECT_GE(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(stars) != std::string::npos; }),
            3);
  // The search is for the first 12 characters of each stored hash and not for the whole of it, so
  // that a text cut short at the column's width would still be found.
  for (const std::string& key : {data::HashEntryKey(data::InitialAdminKey()), data::HashEntryKey(cashier_.key)})
    for (const std::string& t : texts) EXPECT_EQ(t.find(data::TrimStr(key).substr(0, 12)), std::string::npos) << t;

  // The operators' device passwords (column 4): the cashier's "0000" is never
  // drawn, the column's title is.
  mainwindow::ExecuteMenuCommand("LOADF_OPERATORS");
  texts = painted_texts();
  // The whole trimmed text is compared, so a longer value that merely contains "0000" does not
  // count as the password.
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return data::TrimStr(t) == "0000"; }),
            0);
  // The count of zero above would also hold if the column were not drawn at all; the asterisks
  // show that it was, with its content masked.
  EXPECT_GE(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("****"); }), 1);

  // The numbering access word's hash (the value of its settings row): its key
  // is drawn, the hash is not.
  std::string hash;
  int32_t row = 0;
  ASSERT_TRUE(data::VDiskLookup(data::kNumberingWordKey, data::general_settings::kFile, data::general_settings::kName,
                                data::general_settings::kValue, row, hash));
  hash = data::TrimStr(hash);
  // An empty prefix is found at position 0 of any text, and a very short one could match by
  // chance, so the search below needs at least 12 characters to mean anything.
  ASSERT_GE(hash.size(), 12u);
  mainwindow::ExecuteMenuCommand("LOADF_NASTROIKI");
  texts = painted_texts();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [&](const std::string& t) { return t.find(data::kNumberingWordKey) != std::string::npos; }),
            1);
  for (const std::string& t : texts) EXPECT_EQ(t.find(hash.substr(0, 12)), std::string::npos) << t;
  // Together with the key found once above, this shows that the settings row was drawn with a mask
  // in place of its value, and was not simply skipped.
  EXPECT_GE(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("*****"); }), 1);
}

TEST_F(BrowserTest, ThePeriodButtonTakesTheDialogsDatesAndRebuildsTheView) {
  struct Case {
    const char* from;
    const char* to;
    bool ok;
  };
  // The order matters: the cancelled case runs on the period that the accepted one set, so it must
  // leave 01.03.2024 in place although the dialog's fields hold other dates.
  const Case cases[] = {{"1.3.2024", "31.3.2024", true}, {"01.01.2023", "02.01.2023", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string before = admin::ReportPeriod.FromDate;
    // The answer is queued before the click, because the dialog opens and closes within the click.
    // The handler fills in both dates in either case and only the modal result differs, so a
    // cancelled dialog is shown to discard typed text.
    headless::expect_form("TRepSDlg", [&](ui::Form& f) {
      auto& dlg = static_cast<mainwindow::TRepSDlg&>(f);
      dlg.LE_Date1->SetText(c.from);
      dlg.LE_Date2->SetText(c.to);
      dlg.ModalResult = c.ok ? ui::mrOk : ui::mrCancel;
    });
    ui::headless::click(*form().DtBtn);
    // Fails if the queued dialog was never opened, in which case the checks that follow would be
    // comparing an untouched period.
    headless::verify_script_done();
    EXPECT_EQ(mainwindow::BrowserViewId, 102);
    if (c.ok) {
      // The dates are brought to two-digit days and months: the typed "1.3.2024" becomes
      // "01.03.2024".
      EXPECT_EQ(admin::ReportPeriod.FromDate, "01.03.2024");
      EXPECT_EQ(admin::ReportPeriod.ToDate, "31.03.2024");
      EXPECT_EQ(form().DtBtn->Caption, "Период: 01.03.2024 - 31.03.2024"_cp);
      // The copy was built again: its title page shows the new period.
      std::string period;
      data::GetTableCell(data::ReportCopyName(102), 2, 2, period);
      EXPECT_EQ(data::TrimStr(period), "01.03.24 - 31.03.24");
    } else {
      EXPECT_EQ(admin::ReportPeriod.FromDate, before);
    }
    // Accepted or cancelled, the dialog hands the keyboard back to the code field.
    EXPECT_TRUE(form().CodeEdit->Focused());
  }
}

TEST_F(BrowserTest, TheOperatorListChoosesByTheFilterAndItsChoiceRebuildsTheView) {
  const std::vector<std::string> items = items_of(*form().OpCombo);
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items.front(), "ВСИЧКИ ОПЕРАТОРИ"_cp);
  EXPECT_EQ(items.back(), "000 НЕУТРАЛЕН"_cp);
  for (const std::string& item : items) EXPECT_EQ(item.find("СТАР"_cp), std::string::npos) << "an inactive operator";
  const auto cashier_item = std::find_if(items.begin(), items.end(), [&](const std::string& t) {
    return t.find(cashier_.name) != std::string::npos;
  });
  ASSERT_NE(cashier_item, items.end());

  struct Case {
    std::string filter;
    std::string chosen;
  };
  // An inactive operator ("0009") and an unknown code ("0042") both fall back to the first entry,
  // the same as an empty filter. Only an active operator or the neutral "0000" selects its own
  // line.
  const Case cases[] = {
      {"", items.front()}, {"0000", items.back()}, {"0007", *cashier_item}, {"0009", items.front()}, {"0042", items.front()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    admin::BrowserOperatorFilter = c.filter;
    admin::FillOperatorCombo(*form().OpCombo);
    EXPECT_EQ(form().OpCombo->Text(), c.chosen);
  }

  // Choosing rebuilds the view for the operator; the neutral one is "0000".
  struct Choice {
    int index;
    std::string filter;
  };
  // The entry for all operators is chosen last, so that it has to change the filter from "0007"
  // back to empty and does not merely find it empty.
  const Choice choices[] = {{static_cast<int>(items.size()) - 1, "0000"},
                            {static_cast<int>(cashier_item - items.begin()), "0007"},
                            {0, ""}};
  admin::BrowserOperatorFilter = "";
  admin::FillOperatorCombo(*form().OpCombo);
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.index);
    // Set to a value that no choice produces, so the comparison below can only succeed if the
    // rebuild wrote the filter again.
    data::ReportOperatorFilter = "none";
    headless::choose(*form().OpCombo, c.index);
    EXPECT_EQ(admin::BrowserOperatorFilter, c.filter);
    EXPECT_EQ(data::ReportOperatorFilter, c.index == 0 && c.filter.empty() ? "" : c.filter);
    EXPECT_EQ(mainwindow::BrowserViewId, 102);
  }
}

TEST_F(BrowserTest, ThePaymentListLeavesOutTheCombinedPaymentAndIsOffWhereRowsHaveNoPaymentKind) {
  const std::vector<std::string> items = items_of(*form().PayCombo);
  ASSERT_FALSE(items.empty());
  for (const std::string& item : items) EXPECT_NE(item.substr(0, 1), "X") << item;
  EXPECT_EQ(std::count(items.begin(), items.end(), "X    КОМБИНИРАНО"_cp), 0);
  // An entry begins with the letter of its payment kind, followed by the name; "P" finds the entry
  // that the cases below use as their known kind.
  const auto cash = std::find_if(items.begin(), items.end(), [](const std::string& t) { return t[0] == 'P'; });
  ASSERT_NE(cash, items.end());

  struct Case {
    std::string kind;
    int chosen;
  };
  // The filter holds the name without the letter, so the letter is cut off and the rest trimmed.
  // An unknown name falls back to the "P" entry and not to the first one, unlike in the operator
  // list.
  const Case cases[] = {{"", 0}, {data::TrimStr(cash->substr(1)), static_cast<int>(cash - items.begin())},
                        {"НЯМА ТАКЪВ"_cp, static_cast<int>(cash - items.begin())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    admin::ReportPeriod.PaymentFilter = c.kind;
    admin::FillPayCombo(*form().PayCombo);
    EXPECT_EQ(form().PayCombo->ItemIndex, c.chosen);
  }
  for (int32_t view : {1, 2, 3, 102, 200, 101, 4, 5, 300, 301, 601}) {
    SCOPED_TRACE(view);
    // The id is set by hand and no view is opened, because filling the list is what decides
    // whether it is enabled. The list is off for 4, 5, 101 and 200 and on for the other seven ids.
    mainwindow::BrowserViewId = view;
    admin::FillPayCombo(*form().PayCombo);
    EXPECT_EQ(form().PayCombo->Enabled, view != 200 && view != 101 && view != 4 && view != 5);
  }

  // A choice takes the kind's letter and name, and the view is built again.
  mainwindow::BrowserViewId = 102;
  admin::ReportPaymentFilter = "";
  admin::ReportPeriod.PaymentFilter = "";
  admin::FillPayCombo(*form().PayCombo);
  ASSERT_GE(items.size(), 2u);
  headless::choose(*form().PayCombo, 1);
  // An entry such as "X    КОМБИНИРАНО" would split into the letter "X" and the name
  // "КОМБИНИРАНО"; the two parts are kept in separate filters.
  EXPECT_EQ(admin::ReportPaymentFilter, items[1].substr(0, 1));
  EXPECT_EQ(admin::ReportPeriod.PaymentFilter, data::TrimStr(items[1].substr(1)));
  EXPECT_EQ(form().PayCombo->ItemIndex, 1);
  EXPECT_EQ(mainwindow::BrowserViewId, 102);
}

// A disk table of 60 rows and 12 columns in the data folder, shown.
class BrowserScrollTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    data::testing::Rows rows;
    for (int r = 1; r <= 60; ++r) {
      std::vector<std::string> row;
      // Each cell has a text of its own, such as "R7C3", so no two cells look the same.
      for (int c = 1; c <= 12; ++c) row.push_back("R" + std::to_string(r) + "C" + std::to_string(c));
      rows.push_back(row);
    }
    data::testing::make_disk_table("WIDE.TLK", "12,12,12,12,12,12,12,12,12,12,12,12", "A,B,C,D,E,F,G,H,I,J,K,L",
                                   rows);
    // Until now the range belongs to the view of the log-in. It is cleared before the table is
    // opened, and the status bar must then show the table's own range.
    mainwindow::ResetSelectionRange();
    admin::OpenTableInBrowser("WIDE.TLK");
    ASSERT_EQ(data::BrowserTableName, "WIDE.TLK");
    ASSERT_NE(form().FGrid, nullptr);
    // 60 data rows and the two heading rows.
    ASSERT_EQ(form().FGrid->RowCount, 62);
    EXPECT_EQ(status(2), "WIDE от-до: 3-62"_cp);
  }
};

TEST_F(BrowserScrollTest, EachWheelEventScrollsOneLineWithinTheBarsRange) {
  ui::ScrollBar& bar = *form().VScrollBar;
  EXPECT_EQ(bar.Min, 1);
  EXPECT_EQ(bar.Max, 62);
  struct Step {
    int delta;
    int top;
  };
  const Step steps[] = {{-120, 2}, {-600, 3}, {-1, 4}, {120, 3}, {360, 2}, {120, 1}, {120, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.delta);
    headless::mouse_wheel(form(), s.delta);
    EXPECT_EQ(GridViewState.TopRow, s.top);
    EXPECT_EQ(bar.Position(), s.top);
  }
  headless::move_scroll_bar(bar, 61);
  EXPECT_EQ(GridViewState.TopRow, 61);
  // From 61 the first event reaches the last line, 62, and the other two must not go beyond it.
  for (int i = 0; i < 3; ++i) headless::mouse_wheel(form(), -120);
  EXPECT_EQ(GridViewState.TopRow, 62);
  EXPECT_EQ(bar.Position(), 62);
  // The cursor stays inside the table whatever the bars do.
  EXPECT_GE(GridViewState.CurrentRow, 1);
  EXPECT_LE(GridViewState.CurrentRow, 62);
}

TEST_F(BrowserScrollTest, TheHorizontalBarMovesTheFirstColumnAndTheCursorFollowsClicks) {
  ui::ScrollBar& bar = *form().HScrollBar;
  EXPECT_EQ(bar.Min, 1);
  EXPECT_EQ(bar.Max, 12);
  headless::move_scroll_bar(bar, 5);
  EXPECT_EQ(GridViewState.LeftColumn, 5);
  EXPECT_EQ(form().FGrid->FirstVisibleColumn, 5);
  // 40 lies beyond the bar's maximum, so the first column stops at 12, the last one.
  headless::move_scroll_bar(bar, 40);
  EXPECT_EQ(GridViewState.LeftColumn, 12);
  // Back to the first column, so that the column edges used for the clicks below are counted from
  // it.
  headless::move_scroll_bar(bar, 1);

  // A click on the third data line's second column moves the cursor there.
  const mainwindow::TSGrid& grid = *form().FGrid;
  // The edges count from 0, so ColumnEdges[1] is where the second column begins; four pixels more
  // puts the click inside it.
  const int x = grid.ColumnEdges[1] + 4;
  const int y = 3 * grid.RowHeight + grid.RowHeight / 2;
  headless::mouse_down(*form().ShowPBox, ui::TMouseButton::mbLeft, 0, x, y);
  EXPECT_EQ(GridViewState.CurrentRow, 3);
  EXPECT_EQ(GridViewState.CurrentColumn, 2);
  EXPECT_EQ(status(0), " 3 / 2 ");

  // A click on the same line's fourth column moves the column alone.
  headless::mouse_down(*form().ShowPBox, ui::TMouseButton::mbLeft, 0, grid.ColumnEdges[3] + 4, y);
  EXPECT_EQ(GridViewState.CurrentRow, 3);
  EXPECT_EQ(GridViewState.CurrentColumn, 4);
  EXPECT_EQ(status(0), " 3 / 4 ");
}

TEST_F(BrowserScrollTest, TheCellMenuPopsUpOnlyOverACell) {
  const mainwindow::TSGrid& grid = *form().FGrid;
  struct Case {
    int x, y;
    bool menu;
  };
  const Case cases[] = {
      {grid.ColumnEdges[1] + 4, grid.RowHeight / 2, false},      // the title row
      {2, 2 * grid.RowHeight + 4, false},                         // the row numbers
      {grid.ColumnEdges[2] + 4, 2 * grid.RowHeight + 4, true},    // a cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // The list of shown dialogs grows from case to case, so it is emptied first and the count
    // below is that of this click alone.
    headless::clear_shown_dialogs();
    headless::mouse_down(*form().ShowPBox, ui::TMouseButton::mbRight, 0, c.x, c.y);
    const auto& shown = headless::shown_dialogs();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const headless::ShownDialog& d) { return d.kind == headless::ShownDialog::Kind::kPopupMenu; }),
              c.menu ? 1 : 0);
  }
}

TEST_F(BrowserTest, AFileFromTheDiskDialogThatIsNoReadableTableGetsAMessage) {
  platform::make_dir("OTHER");
  data::testing::make_disk_table("OTHER\\GOOD.TLK", "5,10", "K,N", {{"1", "ЕДНО"_cp}, {"2", "ДВЕ"_cp}});
  struct Case {
    const char* name;
    const char* fmt;       // nullptr: no format file
    const char* data;      // nullptr: no data file
  };
  // Each pair is unusable in its own way: NOTES has words where numbers belong, ZERO begins with a
  // 0, HUGE has nine lines of 255, 2295 in sum, against a single byte of data, and NOFMT has no
  // format file at all.
  const Case bad[] = {
      {"NOTES", "hello\nworld\n", "some text that is no table at all"},
      {"ZERO", "0\n5\n", "abcdeabcde"},
      {"HUGE", "255\n255\n255\n255\n255\n255\n255\n255\n255\n", "x"},
      {"NOFMT", nullptr, "abcdeabcde"},
  };
  // Taken once before the loop, because each refused file must leave the view of the log-in as it
  // was.
  const std::string shown = data::BrowserTableName;
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    const std::string base = std::string("OTHER\\") + c.name;
    if (c.fmt) platform::write_file_atomic(base + ".FMT", c.fmt);
    if (c.data) platform::write_file_atomic(base + ".TLK", c.data);
    // The menu command asks for the file through the save dialog, so that is the dialog to script.
    // The message is queued after it, in the order in which the two appear.
    headless::expect_save_dialog(platform::current_dir() + "\\" + base + ".TLK");
    headless::expect_message("не е таблица"_cp);
    mainwindow::ExecuteMenuCommand("LOAD");
    headless::verify_script_done();
    // A refused file must leave no error code behind and must not end the program; the message is
    // all that the user gets.
    EXPECT_EQ(data::LastErrorCode, 0);
    EXPECT_FALSE(data::TerminateFlag);
    EXPECT_EQ(data::BrowserTableName, shown);
  }
  // A table opens, named from the data folder; a cancelled dialog changes nothing.
  headless::expect_save_dialog(platform::current_dir() + "\\OTHER\\GOOD.TLK");
  mainwindow::ExecuteMenuCommand("LOAD");
  // The part of the path up to the data folder is cut off, and the rest becomes the table's name.
  EXPECT_EQ(data::BrowserTableName, "OTHER\\GOOD.TLK");
  ASSERT_NE(form().FGrid, nullptr);
  // Two data rows and the two heading rows.
  EXPECT_EQ(form().FGrid->RowCount, 4);
  // An empty optional stands for the cancelled dialog.
  headless::expect_save_dialog(std::nullopt);
  mainwindow::ExecuteMenuCommand("LOAD");
  headless::verify_script_done();
  EXPECT_EQ(data::BrowserTableName, "OTHER\\GOOD.TLK");
  // A table in a folder whose name is not in upper case opens by its full
  // path, which keeps its case.
  ASSERT_TRUE(platform::make_dir("tables"));
  const std::string lower = platform::current_dir() + "\\tables\\Good";
  data::testing::make_disk_table(lower, "5,10", "K,N", {{"1", "ЕДНО"_cp}});
  headless::expect_save_dialog(lower + ".TLK");
  mainwindow::ExecuteMenuCommand("LOAD");
  headless::verify_script_done();
  EXPECT_EQ(data::BrowserTableName, lower + ".TLK");
  EXPECT_EQ(form().FGrid->RowCount, 3);
}

TEST_F(BrowserTest, AReportCopyDeletedUnderTheViewEmptiesItBeforeThePaint) {
  // Makes sure that the grid has rows to lose, as the check for 0 below would otherwise prove
  // nothing.
  ASSERT_GT(form().FGrid->RowCount, 0);
  data::DeleteTableFiles(data::ReportCopyName(102));
  // Called for the paint alone, which has to notice that the files are gone; the texts are not
  // needed.
  painted_texts();
  EXPECT_EQ(data::LastErrorCode, 0);
  EXPECT_EQ(form().FGrid->RowCount, 0);
  EXPECT_EQ(GridViewState.CurrentRow, 1);
  // With no rows there is nothing to select, so the range is unset. The cursor still stands at row
  // 1, and the status bar keeps the six columns.
  EXPECT_EQ(mainwindow::SelectionRange.fromRow, -1);
  EXPECT_EQ(status(1), " 0 / 6 ");
}

}  // namespace
}  // namespace orvel
