// The menu commands: the session's four menus and their word lists, the click
// handlers that turn an item's tag back into its command word, and the
// dispatcher that runs a word; also the manual and the about box.
//
// Menus of a session: the administrator's menu bar MainMenu1
// (kAdminMenuName) and the cell popup PopupMenu1 (kPopupMenuName) in the
// browser, the stock popup StockPopupMnu (kStockMenuName) and the invoice
// popup InvPopupMnu (kInvoiceMenuName) on the sale screen; each with its word
// list, from the log-in that builds it to the log-out that frees it.
#pragma once

#include <cstdint>
#include <string>

#include "mainwindow/menu_definitions.h"

namespace orvel::mainwindow {

extern MenuWordList AdminMenuWords;
extern MenuWordList PopupMenuWords;
extern MenuWordList StockMenuWords;
extern MenuWordList InvoiceMenuWords;

// The CSV separator chosen during this run (at most 255 characters, "#9" at
// start); the record editor sets it. Every menu command first makes it
// data::CsvSeparator.
extern std::string SessionCsvSeparator;

// The question "Изход" / "Желаете ли да затворите програмата?" that the menu's
// "Изход" (Alt+X) asks before it closes the main window.
extern const std::string kCloseQuestionCaption;
extern const std::string kCloseQuestion;

// The program's version as the about box shows it ("8.4").
extern const std::string ProgramVersion;

// Whether menu commands are held off now: while the program waits inside an
// operation (the progress window's reports, a device's pauses, the wait for a
// self-closing box), while the progress window is up, while a device
// conversation is open and while a document is being processed (BusyFlag).
bool MenuCommandsHeldOff();

// Runs the command of a menu word, the word compared exactly (case included);
// a word no menu knows does nothing, and so does a word while the commands are
// held off. Every word first sets data::CsvSeparator := SessionCsvSeparator.
//   EXIT                 the question kCloseQuestion; on "Да" TerminateFlag set
//                        and the main window closed
//   LOAD                 SelectionRange reset, Admin.OpenTableFromDiscHook
//   SETPERIOD            a click on the period button DtBtn
//   LOADR<kind>          Admin.ShowReportHook(kind, 1) for 1 .. 5, 101, 102, 200,
//                        300, 301, 601
//   LOADF_<table word>   SelectionRange reset, BrowserViewMode 1,
//                        BrowserViewId 0, Admin.OpenTableInBrowserHook(the table);
//                        an unknown table word shows nothing
//   VERSION              ShowAboutBox
//   COPY...              Admin.TableCopyExportCommandHook(word, "CLIPBOARD")
//   EXPORT...            Admin.TableCopyExportCommandHook(word, "TEXTFILE")
//   SEARCH, SEARCHNEXT   Admin.SearchInBrowserTableHook(1 or 2)
//   MASKEXTRACT1, 2      Admin.ExtractMatchingRowsHook(1 or 2)
//   TABLESTATE1          Admin.ShowTableStatusHook
//   SORTCURRENT0         Admin.SortCurrentBrowserTableHook(0, no grouping)
//   SORTCURRENT1 .. 5    Admin.SortCurrentBrowserTableHook(1 .. 5, grouping)
//   SETFU                Admin.AskReportDeviceSerialHook
//   OPENSTOCKBOX         the stock list, as the "/" key opens it
//   CREDITNOTE           with an empty basket: Admin.StartCreditNoteHook("")
//   OPENINVBOX           with an empty basket: Admin.OpenInvoiceFromReceiptHook
//   CHANGESTOCKPRICE     with basket lines: Admin.ChangeStockPriceOrCreateHook("1")
//   CREATENEWSTOCK       Admin.ChangeStockPriceOrCreateHook("")
//   HELP                 OpenManual
//   TOGGLEHELP           ToggleHelpMemo
// An empty hook makes its words do nothing.
void ExecuteMenuCommand(const std::string& word);

// The table a LOADF_ word shows ("LOADF_ROLES" gives data::roles::kFile); "" for a
// word that names no table.
std::string MenuTableOfWord(const std::string& word);

// The address of the online manual, a setting of the installation (the build's
// ORVEL_MANUAL_URL).
const std::string& OnlineManualAddress();
// Opens the manual: "MANUAL84.HTML" of the current directory when it exists,
// else "MANUAL84.PDF", else the online manual, with the desktop's program for
// it (platform::shell_open, the path given whole). When nothing could open it,
// the message "Няма програма, която да отвори ръководството:" CR LF + the path
// or address.
void OpenManual();
// The version message: the program, its author (the build's ORVEL_AUTHOR),
// ProgramVersion and the program file's version, four lines.
void ShowAboutBox();

// The sale screen's menus: StockPopupMnu and InvPopupMnu emptied with their
// lists and built again.
void BuildSaleScreenMenus();
// The browser's menus: MainMenu1 built anew (the window's menu bar) and
// PopupMenu1 emptied with its list and built again.
void BuildBrowserMenus();
// The log-out: the four menus emptied (the menu bar disappears) and their
// lists freed.
void FreeSessionMenus();

}  // namespace orvel::mainwindow
