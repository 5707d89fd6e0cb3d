/*
 * Turns a click on a menu item into an action. The click handler takes the item's tag as an index
 * into the word list of its own menu. The word found there goes to ExecuteMenuCommand, which drops
 * it while an operation is under way, and then to RunMenuWord, a chain of comparisons that acts
 * directly or through a hook of Admin. The Build functions fill a menu and its list together and
 * FreeSessionMenus empties both: tags are positions in a list, so a menu and its list must be
 * replaced as a pair.
 */
#include "mainwindow/menu_commands.h"

#include <array>
#include <utility>

#include "data/document_record.h"
#include "data/errors.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/stack_stream.h"
#include "data/strings.h"
#include "device/operations.h"
#include "mainwindow/document_texts.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/layout.h"
#include "mainwindow/main_form.h"
#include "mainwindow/dialogs/progress_window.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/startup.h"
#include "mainwindow/stock_list.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/ui/application.h"

#ifndef ORVEL_MANUAL_URL
#define ORVEL_MANUAL_URL "https://orvel.example/manual84.html"
#endif
#ifndef ORVEL_AUTHOR
#define ORVEL_AUTHOR "Orvel"
#endif

namespace orvel::mainwindow {

// The items hold positions in these lists as their tags, so a list has to stay as built while its
// menu's items exist. A null list is a normal state: RunItem then ignores the click.
MenuWordList AdminMenuWords;
MenuWordList PopupMenuWords;
MenuWordList StockMenuWords;
MenuWordList InvoiceMenuWords;
// The two characters "#" and "9", not a tab character.
std::string SessionCsvSeparator = "#9";
const std::string kCloseQuestionCaption = "Изход"_cp;
const std::string kCloseQuestion = "Желаете ли да затворите програмата?"_cp;
const std::string ProgramVersion = "8.4";

namespace {

using data::CurrentDocument;

// The input state of the stock list.
constexpr int32_t kStockListState = 4;

struct TableWord {
  const char* word;
  const char* table;
};
// The size must agree with the number of rows. With fewer rows the array would end in null word
// pointers, and MenuTableOfWord would compare a string with null.
constexpr std::array<TableWord, 18> kTableWords = {{
    {"LOADF_ROLES", data::roles::kFile},
    {"LOADF_OPERATORS", data::operators::kFile},
    {"LOADF_OPERSETTINGS", data::operator_settings::kFile},
    {"LOADF_TABLELIST", data::table_descriptions::kFile},
    {"LOADF_VIDOVEPLASHTANE", data::payment_kinds::kFile},
    {"LOADF_OPERATIONS", data::events::kFile},
    {"LOADF_NASTROIKI", data::general_settings::kFile},
    {"LOADF_TARGOVSKI_OBEKTI", data::trading_sites::kFile},
    {"LOADF_RABOTNI_MESTA", data::workplaces::kFile},
    {"LOADF_MERKI", data::units::kFile},
    {"LOADF_GRUPI", data::stock_groups::kFile},
    {"LOADF_STOKI", data::stock::kFile},
    {"LOADF_ENTRYKEYS", data::cash_operators::kFile},
    {"LOADF_KLIENTI", data::clients::kFile},
    {"LOADF_PRINTER", data::device_settings::kFile},
    {"LOADF_FPDEVICES", data::printer_list::kFile},
    {"LOADF_OPERSTATE", data::operator_state::kFile},
    {"LOADF_DOKUMENTI_OPIS", data::document_counters::kFile},
}};

// The register kinds the LOADR words name.
constexpr std::array<int32_t, 11> kReportKinds = {1, 2, 3, 4, 5, 101, 102, 200, 300, 301, 601};

// Hooks are installed from outside, so each may be empty; the command then does nothing instead of
// calling an empty hook.
template <class Hook, class... Args>
void RunIfInstalled(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

// The kind of a LOADR word; 0 for any other word.
int32_t ReportKindOf(const std::string& word) {
  // The whole word is compared, not a prefix: "LOADR101" gives 101 and not 1, while "LOADR10" and
  // "LOADR01" match no kind. 0 can mean "no report word" because it is not in the list.
  for (int32_t kind : kReportKinds)
    if (word == "LOADR" + data::IntToShortStr(kind)) return kind;
  return 0;
}

// The stock list as the "/" key opens it: searched for the code part of the
// input line, and only while the document's lines may be edited. The help
// lines are those of the list while it is filled.
void OpenStockList() {
  if (!Form1 || !IsNonFiscalDocument()) return;
  // InputState says 4 just for the help lines and the filling of the list, and is then put back,
  // so the state the input line was in survives the command.
  const int32_t saved = InputState;
  InputState = kStockListState;
  Form1->ShowStateHelp();
  ShowStockList(CodePartOf(data::TrimStr(Form1->CodeEdit->Text())));
  InputState = saved;
}

void RunMenuWord(const std::string& word) {
  // Read once, before any command acts. The invoice and credit note words need an empty basket,
  // the price change needs at least one line.
  const int32_t lines = CurrentDocument.LineCount;
  if (word == "EXIT") {
    // The close itself is never refused (the shut-down always runs): the
    // question is asked before it, and "Отказ" only leaves the close unasked.
    if (!ConfirmDialog(kCloseQuestionCaption, kCloseQuestion)) return;
    // Set before Close, so that whatever runs during the closing already sees it; FormResize, for
    // one, does no layout while it is set.
    data::TerminateFlag = true;
    if (Form1) Form1->Close();
  } else if (word == "LOAD") {
    ResetSelectionRange();
    RunIfInstalled(Admin.OpenTableFromDiscHook);
  } else if (word == "SETPERIOD") {
    // Goes through the button, so the menu and the button share one handler.
    if (Form1) Form1->DtBtn->Click();
  } else if (const int32_t kind = ReportKindOf(word); kind != 0) {
    RunIfInstalled(Admin.ShowReportHook, kind, 1);
  } else if (word.starts_with("LOADF_")) {
    // The range and the view are reset before the table is looked up, so an unknown LOADF_ word
    // still changes them and only the opening is left out.
    ResetSelectionRange();
    BrowserViewMode = 1;
    BrowserViewId = 0;
    if (const std::string table = MenuTableOfWord(word); !table.empty()) RunIfInstalled(Admin.OpenTableInBrowserHook, table);
  } else if (word == "VERSION") {
    ShowAboutBox();
  } else if (word.starts_with("COPY")) {
    // The whole word is passed on, since the prefix alone does not tell the COPY variants apart;
    // the second argument names the destination.
    RunIfInstalled(Admin.TableCopyExportCommandHook, word, std::string("CLIPBOARD"));
  } else if (word.starts_with("EXPORT")) {
    RunIfInstalled(Admin.TableCopyExportCommandHook, word, std::string("TEXTFILE"));
  } else if (word == "SEARCH" || word == "SEARCHNEXT") {
    RunIfInstalled(Admin.SearchInBrowserTableHook, word == "SEARCH" ? 1 : 2);
  } else if (word == "MASKEXTRACT1" || word == "MASKEXTRACT2") {
    RunIfInstalled(Admin.ExtractMatchingRowsHook, word == "MASKEXTRACT1" ? 1 : 2);
  } else if (word == "TABLESTATE1") {
    RunIfInstalled(Admin.ShowTableStatusHook);
  } else if (word.size() == 12 && word.starts_with("SORTCURRENT") && word[11] >= '0' && word[11] <= '5') {
    // "SORTCURRENT" has 11 letters, so the digit is at index 11, and the length test before it
    // keeps that index inside the word. "SORTCURRENT3" gives summary 3 with grouping;
    // "SORTCURRENT0" gives 0 without.
    const int32_t summary = word[11] - '0';
    RunIfInstalled(Admin.SortCurrentBrowserTableHook, summary, summary != 0);
  } else if (word == "SETFU") {
    RunIfInstalled(Admin.AskReportDeviceSerialHook);
  } else if (word == "OPENSTOCKBOX") {
    OpenStockList();
  } else if (word == "CREDITNOTE") {
    if (lines == 0) RunIfInstalled(Admin.StartCreditNoteHook, std::string());
  } else if (word == "OPENINVBOX") {
    if (lines == 0) RunIfInstalled(Admin.OpenInvoiceFromReceiptHook);
  } else if (word == "CHANGESTOCKPRICE") {
    if (lines > 0) RunIfInstalled(Admin.ChangeStockPriceOrCreateHook, std::string("1"));
  } else if (word == "CREATENEWSTOCK") {
    RunIfInstalled(Admin.ChangeStockPriceOrCreateHook, std::string());
  } else if (word == "HELP") {
    OpenManual();
  } else if (word == "TOGGLEHELP") {
    ToggleHelpMemo();
  }
}

// A click handler's work: the word of the item's tag in the menu's list.
void RunItem(ui::Component* sender, const MenuWordList& words) {
  // The cast gives null for a null sender and for a component that is no menu item, so both are
  // ignored.
  const auto* item = dynamic_cast<ui::MenuItem*>(sender);
  if (!item || !words) return;
  const int32_t tag = item->Tag;
  // Valid tags start at 1: tag 0 marks separators and submenu headers, and item 0 of a list is a
  // filler that no item refers to.
  if (tag < 1 || tag > MenuWordCount(words)) return;
  ExecuteMenuCommand(MenuWord(words, tag));
}

// Empties a session popup and frees its word list.
void FreePopup(ui::PopupMenu* popup, MenuWordList& words) {
  // The items go before the words, so that no item is left with a tag into a freed list.
  if (popup) popup->Items->Clear();
  data::FreeStack(words);
}

}  // namespace

bool MenuCommandsHeldOff() {
  return ui::Application.Waiting() || ProgressForm != nullptr || device::DeviceBusy() || BusyFlag != 0;
}

void ExecuteMenuCommand(const std::string& word) {
  // A held-off word is dropped, not queued: the user has to choose the item again. The test comes
  // first, so such a word leaves the CSV separator alone too.
  if (MenuCommandsHeldOff()) return;
  // Copied before each command, so a value other code has left in data::CsvSeparator does not
  // outlast the next menu command.
  data::CsvSeparator = SessionCsvSeparator;
  RunMenuWord(word);
}

std::string MenuTableOfWord(const std::string& word) {
  for (const TableWord& t : kTableWords)
    if (word == t.word) return t.table;
  return {};
}

const std::string& OnlineManualAddress() {
  // Built at the first call and kept until the program ends, which is why a reference to it can be
  // returned.
  static const std::string address = ORVEL_MANUAL_URL;
  return address;
}

void OpenManual() {
  std::string target = OnlineManualAddress();
  for (const char* name : {"MANUAL84.HTML", "MANUAL84.PDF"}) {
    // The bare name is looked up in the current directory, but the opening program gets the full
    // path, as it may run with another directory. The first name found wins, so the HTML manual is
    // preferred to the PDF.
    if (platform::file_exists(name)) {
      target = platform::current_dir_system() + "/" + name;
      break;
    }
  }
  // Without a program for it (no xdg-open, or none for the file's kind) the
  // manual would otherwise stay shut without a word.
  if (!platform::shell_open(target))
    ui::ShowMessage("Няма програма, която да отвори ръководството:"_cp + "\r\n" + platform::utf8_to_cp1251(target));
}

void ShowAboutBox() {
  const std::string text = "Програма: "_cp + kProgramTitle + "\r\n" + "Автор: "_cp + platform::utf8_to_cp1251(ORVEL_AUTHOR) +
                           "\r\n" + "Версия : "_cp + ProgramVersion + "\r\n" + "Микро(build): "_cp +
                           data::GetProgramVersion();
  ui::ShowMessage(text);
}

// The four handlers differ just in the list they read. Tag 3 is a different word in each list, so
// a menu must be built with the handler that reads the list it was built with.
void TForm1::AdminMenuClick(ui::Component* sender) { RunItem(sender, AdminMenuWords); }
void TForm1::PopupMenuClick(ui::Component* sender) { RunItem(sender, PopupMenuWords); }
void TForm1::StockMenuClick(ui::Component* sender) { RunItem(sender, StockMenuWords); }
void TForm1::InvoiceMenuClick(ui::Component* sender) { RunItem(sender, InvoiceMenuWords); }

void TForm1::ShowPBoxMouseDown(ui::TMouseButton button, ui::TShiftState, int x, int y) {
  if (!FGrid) return;
  bool scrolled = false;
  int32_t row = 0, column = 0;
  FGrid->HitTest(x, y, scrolled, row, column);
  // The cursor goes to the clicked cell: its line, its column, or both.
  if (row > 0 && (row != FGrid->CurrentScreenRow || (column > 0 && column != GridViewState.CurrentColumn)))
    RefreshGridView(row, column);
  // By now the cursor stands on the clicked cell, so the cell menu opens for the current cell. A
  // hit outside the data lines or columns gives no menu.
  if (button != ui::TMouseButton::mbRight || row < 1 || column < 1) return;
  // The cell menu at the clicked point, raised a little so the cell stays seen.
  int sx = x, sy = y;
  // Popup takes screen coordinates; the copies are converted in place.
  ShowPBox->ClientToScreen(sx, sy);
  PopupMenu1->Popup(sx, sy - data::ScaleSize(20));
}

void BuildSaleScreenMenus() {
  if (!Form1) return;
  TForm1& form = *Form1;
  // BuildPopupMenu appends to the items a popup already has, so without this a second log-in would
  // show every entry twice.
  FreePopup(form.StockPopupMnu, StockMenuWords);
  FreePopup(form.InvPopupMnu, InvoiceMenuWords);
  // The letter begins the component name of each item. 'A', 'B' and 'C' for the popups and 'M' for
  // the menu bar keep items with equal tags in different menus from sharing a name.
  BuildPopupMenu(kStockMenuName, form.StockPopupMnu, StockMenuWords,
                 [&form](ui::Component* sender) { form.StockMenuClick(sender); }, 'B');
  BuildPopupMenu(kInvoiceMenuName, form.InvPopupMnu, InvoiceMenuWords,
                 [&form](ui::Component* sender) { form.InvoiceMenuClick(sender); }, 'C');
}

void BuildBrowserMenus() {
  if (!Form1) return;
  TForm1& form = *Form1;
  // Freeing the words is enough here, because BuildMainMenu deletes the old menu itself. The list
  // must be freed first, or the new tags would continue after the old ones.
  data::FreeStack(AdminMenuWords);
  BuildMainMenu(form, form.MainMenu1, AdminMenuWords,
                [&form](ui::Component* sender) { form.AdminMenuClick(sender); }, kAdminMenuName);
  FreePopup(form.PopupMenu1, PopupMenuWords);
  BuildPopupMenu(kPopupMenuName, form.PopupMenu1, PopupMenuWords,
                 [&form](ui::Component* sender) { form.PopupMenuClick(sender); }, 'A');
}

void FreeSessionMenus() {
  if (Form1) {
    TForm1& form = *Form1;
    if (form.MainMenu1) form.MainMenu1->Items->Clear();
    FreePopup(form.PopupMenu1, PopupMenuWords);
    FreePopup(form.StockPopupMnu, StockMenuWords);
    FreePopup(form.InvPopupMnu, InvoiceMenuWords);
  }
  // Repeated outside the condition so that the lists are freed even when there is no main window.
  data::FreeStack(AdminMenuWords);
  data::FreeStack(PopupMenuWords);
  data::FreeStack(StockMenuWords);
  data::FreeStack(InvoiceMenuWords);
}

}  // namespace orvel::mainwindow
