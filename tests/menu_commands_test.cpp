// The session's menus and their commands in the whole program on the headless
// backend: what a log-in builds and a log-out frees, every command word of the
// menus reaching its routine through its item, words no menu knows, commands
// held off while an operation runs, Alt+X, the about box and the manual, and
// the cashier's stock and invoice menus.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/dataset.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/table_file.h"
#include "data/settings.h"
#include "device/operations.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/menu_commands.h"
#include "mainwindow/dialogs/progress_window.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/input.h"
#include "support/program_fixture.h"
#include "support/sale_screen_fixture.h"

namespace orvel {
namespace {

namespace headless = platform::ui::headless;
namespace ui = platform::ui;
using data::CurrentDocument;
using mainwindow::Form1;

// The command item of the word under root; nullptr when none.
ui::MenuItem* item_of(ui::MenuItem& root, const std::string& word) {
  for (int i = 0; i < root.Count(); ++i) {
    ui::MenuItem& item = *root.Items(i);
    if (item.Tag != 0 && item.Hint == word) return &item;
    if (ui::MenuItem* found = item_of(item, word)) return found;
  }
  return nullptr;
}

int command_items(const ui::MenuItem& root) {
  int n = 0;
  for (int i = 0; i < root.Count(); ++i) n += (root.Items(i)->Tag != 0) + command_items(*root.Items(i));
  return n;
}

// What RecordedCommands notes when a word opens the table file in the browser.
std::string table_call(const char* file) { return std::string("table ") + file; }

// Every routine a menu word may reach, recording its call.
class RecordedCommands {
 public:
  RecordedCommands() {
    using namespace mainwindow;
    Admin.ShowReportHook = [this](int32_t kind, int32_t mode) { add("report " + n(kind) + " " + n(mode)); };
    Admin.OpenTableInBrowserHook = [this](const std::string& t) { add("table " + t); };
    Admin.TableCopyExportCommandHook = [this](const std::string& w, const std::string& t) { add(w + " to " + t); };
    Admin.SearchInBrowserTableHook = [this](int32_t m) { add("search " + n(m)); };
    Admin.ExtractMatchingRowsHook = [this](int32_t m) { add("extract " + n(m)); };
    Admin.ShowTableStatusHook = [this] { add("table status"); };
    Admin.SortCurrentBrowserTableHook = [this](int32_t s, bool g) { add("sort " + n(s) + (g ? " grouped" : "")); };
    Admin.AskReportDeviceSerialHook = [this] { add("device serial"); };
    Admin.StartCreditNoteHook = [this](const std::string& d) { add("credit note [" + d + "]"); };
    Admin.OpenInvoiceFromReceiptHook = [this] { add("invoice over receipts"); };
    Admin.ChangeStockPriceOrCreateHook = [this](const std::string& c) { add("stock [" + c + "]"); };
    Admin.OpenTableFromDiscHook = [this] { add("table from disc"); };
    Form1->DtBtn->OnClick = [this](ui::Component*) { add("period button"); };
    platform::set_shell_open_handler([this](const std::string& t) {
      add("open " + t);
      return true;
    });
  }
  ~RecordedCommands() { platform::set_shell_open_handler({}); }

  // The calls since the last take.
  std::vector<std::string> take() { return std::exchange(calls_, {}); }

 private:
  static std::string n(int32_t v) { return std::to_string(v); }
  void add(std::string call) { calls_.push_back(std::move(call)); }
  std::vector<std::string> calls_;
};

// Shift+F1 pressed on the input line and let go in both orders (F1 first,
// then Shift first): the press opens the manual, as the key goes down, and
// neither release toggles the help memo. With held set the key is held so
// that it repeats, and the repeats open nothing more.
void expect_shift_f1_opens_the_manual(bool held) {
  RecordedCommands recorded;
  const uint8_t memo = CurrentDocument.HelpMemoVisible;
  ui::Control& line = ui::key_target(*Form1->CodeEdit);
  for (const bool shift_first : {false, true}) {
    SCOPED_TRACE(shift_first ? "Shift let go first" : "F1 let go first");
    uint16_t key = ui::VK_F1;
    ui::deliver_key_down(line, key, ui::ssShift);
    EXPECT_EQ(recorded.take(), (std::vector<std::string>{"open " + mainwindow::OnlineManualAddress()}));
    if (held) {
      key = ui::VK_F1;
      ui::deliver_key_down(line, key, ui::ssShift);
      EXPECT_TRUE(recorded.take().empty());
    }
    key = ui::VK_F1;
    ui::deliver_key_up(line, key, shift_first ? 0 : ui::ssShift);
    EXPECT_TRUE(recorded.take().empty());
    EXPECT_EQ(CurrentDocument.HelpMemoVisible, memo);
  }
}

// The question of "Изход" (Alt+X), answered "Да" or "Отказ".
void answer_close_question(bool yes) {
  headless::expect_form("TAddPFrm", [yes](ui::Form& form) {
    auto& question = dynamic_cast<mainwindow::TAddPFrm&>(form);
    EXPECT_EQ(form.Caption, mainwindow::kCloseQuestionCaption);
    EXPECT_EQ(question.Label1->Caption, mainwindow::kCloseQuestion);
    headless::click(yes ? *question.OkBtn : *question.CancelBtn);
  });
}

class BrowserMenuTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    testing::ProgramTest::SetUp();
    start_with({});
    mainwindow::OperatorLogin(data::InitialAdminKey());
    ASSERT_EQ(CurrentDocument.ScreenMode, 2);
  }
  static ui::MenuItem& bar() { return *form().MainMenu1->Items; }
  static ui::MenuItem& cell_menu() { return *form().PopupMenu1->Items; }
};

TEST_F(BrowserMenuTest, TheLogInBuildsTheBrowsersMenusAndTheLogOutFreesThem) {
  EXPECT_EQ(form().Menu, form().MainMenu1);
  ASSERT_EQ(bar().Count(), 6);
  std::vector<std::string> titles;
  for (int i = 0; i < bar().Count(); ++i) titles.push_back(bar().Items(i)->Caption);
  EXPECT_EQ(titles, (std::vector<std::string>{"Регистри"_cp, "Номенклатури"_cp, "Настройки"_cp, "Износ"_cp,
                                              "Търсене"_cp, "Помощ"_cp}));
  EXPECT_EQ(command_items(bar()), 55);
  EXPECT_EQ(command_items(cell_menu()), 8);
  EXPECT_EQ(form().StockPopupMnu->Items->Count(), 0);
  // The menu bar takes its height from the client area the layout uses.
  EXPECT_EQ(form().ClientHeight(), form().Height - 20);

  mainwindow::EndOperatorSession();
  EXPECT_EQ(bar().Count(), 0);
  EXPECT_EQ(cell_menu().Count(), 0);
  EXPECT_EQ(mainwindow::AdminMenuWords, nullptr);
  EXPECT_EQ(mainwindow::PopupMenuWords, nullptr);
  EXPECT_EQ(form().ClientHeight(), form().Height);

  // A second log-in builds them again from the start.
  mainwindow::OperatorLogin(data::InitialAdminKey());
  EXPECT_EQ(command_items(bar()), 55);
  EXPECT_EQ(mainwindow::MenuWordCount(mainwindow::AdminMenuWords), 55);
}

TEST_F(BrowserMenuTest, EveryWordOfTheMenusReachesItsRoutine) {
  RecordedCommands recorded;
  struct Case {
    const char* word;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"SETPERIOD", {"period button"}},
      {"LOADR1", {"report 1 1"}},
      {"LOADR5", {"report 5 1"}},
      {"LOADR601", {"report 601 1"}},
      {"LOADR101", {"report 101 1"}},
      {"LOADR102", {"report 102 1"}},
      {"LOADR200", {"report 200 1"}},
      {"LOADR300", {"report 300 1"}},
      {"LOADR301", {"report 301 1"}},
      {"SORTCURRENT1", {"sort 1 grouped"}},
      {"SORTCURRENT5", {"sort 5 grouped"}},
      {"LOAD", {"table from disc"}},
      {"SETFU", {"device serial"}},
      {"LOADF_OPERATIONS", {table_call(data::events::kFile)}},
      {"LOADF_VIDOVEPLASHTANE", {table_call(data::payment_kinds::kFile)}},
      {"LOADF_ENTRYKEYS", {table_call(data::cash_operators::kFile)}},
      {"LOADF_STOKI", {table_call(data::stock::kFile)}},
      {"LOADF_KLIENTI", {table_call(data::clients::kFile)}},
      {"LOADF_DOKUMENTI_OPIS", {table_call(data::document_counters::kFile)}},
      {"TABLESTATE1", {"table status"}},
      {"COPYCELL", {"COPYCELL to CLIPBOARD"}},
      {"COPYCONTAINS", {"COPYCONTAINS to CLIPBOARD"}},
      {"EXPORTTILK", {"EXPORTTILK to TEXTFILE"}},
      {"EXPORTREGCOMPLECT", {"EXPORTREGCOMPLECT to TEXTFILE"}},
      {"SEARCH", {"search 1"}},
      {"SEARCHNEXT", {"search 2"}},
      {"MASKEXTRACT1", {"extract 1"}},
      {"MASKEXTRACT2", {"extract 2"}},
      {"HELP", {"open " + mainwindow::OnlineManualAddress()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ui::MenuItem* item = item_of(bar(), c.word);
    ASSERT_NE(item, nullptr);
    data::CsvSeparator = "F";
    item->Click();
    EXPECT_EQ(recorded.take(), c.calls);
    EXPECT_EQ(data::CsvSeparator, mainwindow::SessionCsvSeparator);  // every command sets it
  }
  // The cell menu's words, by its own list.
  for (const char* word : {"COPYALLTABLE", "SORTCURRENT0", "MASKEXTRACT1"}) {
    SCOPED_TRACE(word);
    ui::MenuItem* item = item_of(cell_menu(), word);
    ASSERT_NE(item, nullptr);
    item->Click();
    EXPECT_EQ(recorded.take().size(), 1u);
  }
  ui::MenuItem* sort = item_of(cell_menu(), "SORTCURRENT0");
  sort->Click();
  EXPECT_EQ(recorded.take(), (std::vector<std::string>{"sort 0"}));

  // A table word resets the view and the selection first.
  mainwindow::BrowserViewId = 102;
  mainwindow::BrowserViewMode = 0;
  mainwindow::SelectionRange = {3, 1, 9, 4};
  mainwindow::ExecuteMenuCommand("LOADF_ROLES");
  EXPECT_EQ(recorded.take(), (std::vector<std::string>{table_call(data::roles::kFile)}));
  EXPECT_EQ(mainwindow::BrowserViewId, 0);
  EXPECT_EQ(mainwindow::BrowserViewMode, 1);
  EXPECT_EQ(mainwindow::SelectionRange.fromRow, -1);
}

TEST_F(BrowserMenuTest, WordsNoMenuKnowsAndTagsOutsideTheListDoNothing) {
  RecordedCommands recorded;
  for (const char* word : {"exit", "Exit", "loadr1", " LOADR1", "LOADR6", "LOADR", "SORTCURRENT6", "SORTCURRENT",
                           "SEARCH2", "TABLESTATE2", "VERSION2", ""}) {
    SCOPED_TRACE(word);
    mainwindow::ExecuteMenuCommand(word);
    EXPECT_TRUE(recorded.take().empty());
    EXPECT_FALSE(data::TerminateFlag);
  }
  // An unknown table word resets the view ids and shows nothing.
  mainwindow::BrowserViewId = 102;
  mainwindow::ExecuteMenuCommand("LOADF_XYZ");
  EXPECT_TRUE(recorded.take().empty());
  EXPECT_EQ(mainwindow::BrowserViewId, 0);

  ui::MenuItem* item = item_of(bar(), "LOADR1");
  for (int tag : {0, 56, -1}) {
    item->Tag = tag;
    item->Click();
    EXPECT_TRUE(recorded.take().empty()) << tag;
  }
  // The admin list's words are not the cell menu's: its tag 8 is SORTCURRENT0.
  item->Tag = 8;
  form().PopupMenuClick(item);
  EXPECT_EQ(recorded.take(), (std::vector<std::string>{"sort 0"}));

  // Words whose routines are not installed do nothing either.
  mainwindow::Admin.ShowReportHook = nullptr;
  mainwindow::ExecuteMenuCommand("LOADR2");
  EXPECT_TRUE(recorded.take().empty());
}

TEST_F(BrowserMenuTest, CommandsAreHeldOffWhileAnOperationRuns) {
  RecordedCommands recorded;
  ui::MenuItem& item = *item_of(bar(), "LOADR3");
  struct Case {
    const char* what;
    std::function<void()> begin, end;
  };
  std::unique_ptr<ui::ModalWait> wait;
  const std::vector<Case> cases = {
      {"a wait inside an operation", [&] { wait = std::make_unique<ui::ModalWait>(); }, [&] { wait.reset(); }},
      {"the progress window", [] { mainwindow::ShowProgress("Справка"_cp, "1"_cp, 50); },
       [] { mainwindow::ShowProgress("", "", 100); }},
      {"a device conversation", [] { ++device::InitFPDepth; }, [] { --device::InitFPDepth; }},
      {"a document being processed", [] { mainwindow::BusyFlag = 1; }, [] { mainwindow::BusyFlag = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.begin();
    EXPECT_TRUE(mainwindow::MenuCommandsHeldOff());
    item.Click();
    mainwindow::ExecuteMenuCommand("EXIT");
    EXPECT_TRUE(recorded.take().empty());
    EXPECT_FALSE(data::TerminateFlag);
    c.end();
    item.Click();
    EXPECT_EQ(recorded.take(), (std::vector<std::string>{"report 3 1"}));
  }
}

// Alt+X asks before it closes: "Отказ" leaves the program running as it was,
// "Да" runs the whole shut-down.
TEST_F(BrowserMenuTest, AltXAsksThenEndsTheProgram) {
  form().Show();
  const std::string question = platform::cp1251_to_utf8(mainwindow::kCloseQuestion);
  EXPECT_EQ(question, "Желаете ли да затворите програмата?");
  answer_close_question(false);
  headless::press_key(*form().CodeEdit, 'X', ui::ssAlt);
  EXPECT_EQ(headless::pending_expectations(), 0u) << "no question was asked";
  EXPECT_FALSE(data::TerminateFlag);
  EXPECT_TRUE(form().Visible);
  EXPECT_NE(logged_events().back(), "22");

  answer_close_question(true);
  headless::press_key(*form().CodeEdit, 'X', ui::ssAlt);
  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_FALSE(form().Visible);
  EXPECT_EQ(logged_events().back(), "22");  // the shut-down ran
}

TEST_F(BrowserMenuTest, F10OpensTheMenuBarForTheKeyboard) {
  form().Show();
  headless::expect_popup_choice("Изход"_cp);
  answer_close_question(true);
  headless::press_key(*form().CodeEdit, ui::VK_F10);
  const auto& shown = headless::shown_dialogs();
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& d) { return d.caption == "menu bar"; }));
  EXPECT_TRUE(data::TerminateFlag);
  EXPECT_FALSE(form().Visible);
}

TEST_F(BrowserMenuTest, TheAboutBox) {
  headless::expect_message("Програма: Orvel - СУПТО\r\nАвтор: "_cp);
  item_of(bar(), "VERSION")->Click();
  headless::expect_message("\r\nВерсия : 8.4\r\nМикро(build): "_cp + data::GetProgramVersion());
  headless::press_key(*form().CodeEdit, ui::VK_F12);
  const std::string text = headless::shown_messages().back();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_NE(text.back(), '\n');
}

TEST_F(BrowserMenuTest, TheManualIsTheHtmlFileElseThePdfElseTheOnlineOne) {
  RecordedCommands recorded;
  const std::string here = platform::current_dir_system();
  ui::MenuItem& help = *item_of(bar(), "HELP");
  help.Click();
  platform::write_file_atomic("MANUAL84.PDF", "%PDF");
  headless::press_key(*form().CodeEdit, ui::VK_F1, ui::ssShift);
  platform::write_file_atomic("MANUAL84.HTML", "<html>");
  help.Click();
  EXPECT_EQ(recorded.take(), (std::vector<std::string>{"open " + mainwindow::OnlineManualAddress(),
                                                       "open " + here + "/MANUAL84.PDF",
                                                       "open " + here + "/MANUAL84.HTML"}));
}

TEST_F(BrowserMenuTest, ShiftF1OpensTheManualAsItGoesDownAndTheMenuShowsIt) {
  EXPECT_EQ(item_of(bar(), "HELP")->ShortCut, ui::ShortCut(ui::VK_F1, ui::ssShift));
  expect_shift_f1_opens_the_manual(false);
}

// With nothing to open it (the opener fails), the manual is not left shut
// without a word: the message names what could not be opened.
TEST_F(BrowserMenuTest, AManualNothingCanOpenIsSaidSo) {
  platform::set_shell_open_handler([](const std::string&) { return false; });
  const std::string said = "Няма програма, която да отвори ръководството:"_cp + "\r\n";
  headless::expect_message(said + mainwindow::OnlineManualAddress());
  item_of(bar(), "HELP")->Click();
  platform::write_file_atomic("MANUAL84.PDF", "%PDF");
  headless::expect_message(said + platform::current_dir_system() + "/MANUAL84.PDF");
  headless::press_key(*form().CodeEdit, ui::VK_F1, ui::ssShift);
  platform::set_shell_open_handler({});
}

// The browser's grid: a right click on a cell moves the cursor there and
// shows the cell menu; a click outside the cells shows nothing.
TEST_F(BrowserMenuTest, ARightClickOnACellShowsTheCellMenu) {
  data::FMTObj layout;
  data::CreateTableFromWidthStr(layout, "10,10,10");
  data::WidthArray widths{};
  layout.GetWidths(widths);
  form().FreeSaleGrid();  // the log-in's own grid of today's view
  form().FGrid = new mainwindow::TSGrid();
  mainwindow::TSGrid& grid = *form().FGrid;
  grid.Init(widths, 600, 300);
  grid.RowCount = 5;
  grid.ComputeColumnEdges();
  form().Show();
  form().Enabled = true;  // as the first idle moment leaves it
  form().ShowPanel->Show();
  form().ShowPBox->Show();
  const auto popups = [] {
    return std::count_if(headless::shown_dialogs().begin(), headless::shown_dialogs().end(),
                         [](const auto& d) { return d.kind == headless::ShownDialog::Kind::kPopupMenu; });
  };
  const int x = grid.ColumnEdges[0] + 5, y = 2 * grid.RowHeight + 5;
  headless::mouse_down(*form().ShowPBox, ui::TMouseButton::mbRight, 0, x, y);
  EXPECT_EQ(popups(), 1);
  EXPECT_EQ(grid.CurrentScreenRow, 2);
  headless::mouse_down(*form().ShowPBox, ui::TMouseButton::mbRight, 0, x, 5);  // the title row
  headless::mouse_down(*form().ShowPBox, ui::TMouseButton::mbLeft, 0, x, 3 * grid.RowHeight + 5);
  EXPECT_EQ(popups(), 1);
  EXPECT_EQ(grid.CurrentScreenRow, 3);
}

class SaleScreenMenuTest : public testing::SaleScreenTest {
 protected:
  void SetUp() override {
    testing::SaleScreenTest::SetUp();
    mainwindow::BuildSaleScreenMenus();
  }
  static ui::MenuItem& stock_menu() { return *Form1->StockPopupMnu->Items; }
  static ui::MenuItem& invoice_menu() { return *Form1->InvPopupMnu->Items; }
};

TEST_F(SaleScreenMenuTest, TheStockAndInvoiceMenusActByTheBasket) {
  RecordedCommands recorded;
  struct Case {
    ui::MenuItem& menu;
    const char* word;
    std::vector<std::string> empty_basket, with_lines;
  };
  const std::vector<Case> cases = {
      {stock_menu(), "CHANGESTOCKPRICE", {}, {"stock [1]"}},
      {stock_menu(), "CREATENEWSTOCK", {"stock []"}, {"stock []"}},
      {invoice_menu(), "CREDITNOTE", {"credit note []"}, {}},
      {invoice_menu(), "OPENINVBOX", {"invoice over receipts"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    reset();
    item_of(c.menu, c.word)->Click();
    EXPECT_EQ(recorded.take(), c.empty_basket);
    enter("4");
    ASSERT_EQ(CurrentDocument.LineCount, 1);
    item_of(c.menu, c.word)->Click();
    EXPECT_EQ(recorded.take(), c.with_lines);
  }
  EXPECT_EQ(Form1->MainMenu1->Items->Count(), 0);  // no menu bar on the sale screen
}

TEST_F(SaleScreenMenuTest, ShiftF1OpensTheManualOnceAsItGoesDown) { expect_shift_f1_opens_the_manual(true); }

TEST_F(SaleScreenMenuTest, OpenStockBoxSearchesTheCodePartOfTheLine) {
  struct Case {
    const char* line;
    const char* search;
  } cases[] = {{"3*12", "12"}, {"12", "12"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Form1->StockBox->Hide();
    Form1->CodeEdit->SetText(c.line);
    const int32_t state = mainwindow::InputState;
    item_of(stock_menu(), "OPENSTOCKBOX")->Click();
    EXPECT_TRUE(Form1->StockBox->Visible);
    EXPECT_EQ(mainwindow::StockSearchText, c.search);
    EXPECT_EQ(mainwindow::InputState, state);
  }
  // Chosen from the button's menu, the list keeps the keyboard after the menu.
  Form1->StockBox->Hide();
  Form1->UpdateSaleButtons();
  Form1->CodeEdit->SetText("");
  headless::expect_popup_choice("Отвори списък стоки"_cp);
  headless::click(*Form1->PriBtn);
  EXPECT_TRUE(Form1->StockBox->Visible);
  EXPECT_TRUE(Form1->StockBox->Focused());

  // The "/" of the caption is shown only: the key stays the input line's.
  Form1->StockBox->Hide();
  Form1->CodeEdit->SetFocus();
  type("/");
  EXPECT_TRUE(Form1->StockBox->Visible);
  EXPECT_EQ(mainwindow::InputState, 4);
}

}  // namespace
}  // namespace orvel
