// The main window layer's calls up into the layers above it, each a
// std::function that an upper layer (or the main window's own start-up)
// installs, and the one place where the main window installs the hooks of the
// layers below it. Each hook says what an empty one means; where the window
// offers a command through a hook that a later part of the program installs,
// the key or button beeps while it is empty, the program's refusal, and
// nothing else changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvel::mainwindow {

class TForm1;
class TSGrid;

// Refreshes the main window's key-help lines; dialogs that change InputState
// run it after the change and again after restoring it (RefreshStateHelp, which
// the sale screen installs).
extern std::function<void()> DialogHook;
// Runs DialogHook when one is installed.
void RunDialogHook();

// Called by TSGrid::Paint for each data row it draws (screen row 1 .. visible
// rows), before drawing it: copies that row's data into the page. The page's
// cells of that row are put back after the row is drawn. Installed by the
// basket and the browser for the grid they show; empty: the rows are drawn as
// the page holds them.
extern std::function<void(TSGrid& grid, int32_t screenRow)> GridRowHook;

// ---- The documents layer's routines the operator's session calls ----
// Installed by documents::InstallDocumentHooks before the main window is
// created. A hook the session needs is never passed over: an empty one where
// it is asked is fatal error 26 ("bad procedure entry") with its name, and
// MissingHooks names it.

// What the load of the document counters at a session's start found.
struct CountersLoad {
  // The device has no serial number: its counters were neither loaded nor will
  // they be saved; Message says so for the log-in to show.
  bool SerialMissing = false;
  std::string Message;
};
// The counters of the device in use, their check against it and the refusal
// of a workplace that holds another operator's unfinished sale
// (documents/counters.h: LoadCountersAndLockWorkplace). Needed.
extern std::function<CountersLoad()> LoadCountersAndLockWorkplaceHook;
// The УНП of a sequence with a separator: the device serial, the logged-in
// operator's code as 4 digits and the sequence (documents/counters.h:
// BuildUNP). Needed.
extern std::function<std::string(const std::string& sequence, const std::string& separator)> BuildUNPHook;
// Settles what an earlier run left unfinished (a receipt open on the device,
// a document the device closed or cancelled whose commit did not end), then
// rebuilds the logged-in operator's open sale from the working register
// tables into the basket grid, or, in a run without interaction, removes
// those tables. Empty: there is nothing to recover yet, and the session
// starts with the document the operator's slot holds.
extern std::function<void(TSGrid& basket)> RecoverOpenSaleHook;

// Fatal error 26 with the hook's name: a needed hook was found empty.
void report_missing_hook(const char* name);

// Installs every hook of the data and device layers that the main window
// provides (data/hooks.h, and the device layer's). Called once, by the first
// step of the start-up.
void install_lower_layer_hooks();

// ---- The documents layer (documents::InstallDocumentHooks installs these) ----

// Rewrites the operator's working register tables from CurrentDocument and the
// basket and saves the store. Needed: a basket is never kept only in memory,
// so an empty one is fatal error 26 when a line changes.
extern std::function<void(const TSGrid& basket)> SaveDocumentToRegistersHook;
// Records basket line line (1 .. LineCount) as annulled before it is changed or
// removed; line <= 0 records every line. Needed: an empty one is fatal error
// 26 when a line is changed or removed.
extern std::function<void(const TSGrid& basket, int32_t line)> WriteAnnulledToRegistersHook;
// The numbering dialog of the document counters: mode 1 shows, 2 edits; field 1
// the УНП and document numbers, 2 the invoice, 3 the "S", 4 the receipt counter.
// Empty: the key beeps.
extern std::function<void(int32_t mode, int32_t field)> EditDocumentNumbersHook;

// ---- Commands built by later parts (not installed yet: the key beeps) ----

// Finishes the open document (the save dialog, the receipt, the commit); with
// annul set, as an annulled document. Empty: the key beeps and the document
// stays open as it is.
extern std::function<void(bool annul)> FinishDocumentHook;
// Whether the document on the screen is still under way on the fiscal device
// or in the registers (its state is kept on disk until it is settled): its
// lines may then not be changed (BasketLocked); finishing it settles it.
// Empty: never.
extern std::function<bool()> DocumentPendingHook;
// The register report menu ("*" on an empty line, the "Меню/*" button).
extern std::function<void()> ShowRegisterReportMenuHook;
// A storno of an earlier receipt (the "Сторно" button).
extern std::function<void()> StartStornoFromReceiptHook;
// Changes the price of the stock item of the code text ("1" for none), or, with
// an empty text, creates a new stock item (F8, F9).
extern std::function<void(const std::string& codeText)> ChangeStockPriceOrCreateHook;
// The client card dialog; true when a client was accepted into CurrentClient.
// Empty: the key beeps and the document keeps its client.
extern std::function<bool()> ClientDialogExecuteHook;
// The browser's grid for the shown table (the browser face of ShowGridForMode).
// Empty: the browser shows no table.
extern std::function<void()> ShowBrowserGridHook;
// Opens a table file chosen on disk in the browser (F11 there, the menu's
// LOAD).
extern std::function<void()> OpenTableFromDiscHook;
// Attaches the browser panel's handlers (the paint box's painting, the period
// button, the operator and payment lists, the edit controls CheckBoxActive,
// ModiBtn and AddBtn) to the main window as it is created, before the
// start-up. Empty: those controls do nothing.
extern std::function<void(TForm1& form)> AttachBrowserHandlersHook;
// The browser's first view at a log-in: the report period today .. today and
// the register view of the sums by payment kind. Empty: the browser starts on
// the table it was given.
extern std::function<void()> BrowserLoginViewHook;
// The browser's cursor or scroll position moved: its scroll bars, status bar
// and edit controls follow. Empty: they stay as they are.
extern std::function<void()> BrowserViewChangedHook;

// ---- The commands of the menus that later parts build ----
// The menu dispatcher (mainwindow/menu_commands.h) hands each of its words to
// one of these; while a hook is empty its words do nothing, as words no menu
// knows.

// The register view of the kind (1 .. 5, 101, 102, 200, 300, 301, 601) built
// in the mode (LOADR1 .. LOADR601 with mode 1).
extern std::function<void(int32_t kind, int32_t mode)> ShowReportHook;
// Shows the table (a master or settings table, data::roles::kFile) in the browser
// (the LOADF_ words).
extern std::function<void(const std::string& table)> OpenTableInBrowserHook;
// A copy or export of the browsed table: the menu's word (COPY..., EXPORT...)
// and its target, "CLIPBOARD" or "TEXTFILE".
extern std::function<void(const std::string& word, const std::string& target)> TableCopyExportCommandHook;
// The search in the browsed table: mode 1 a new word downwards, 2 the next.
extern std::function<void(int32_t mode)> SearchInBrowserTableHook;
// The extract of the rows that match: mode 1 the current cell's text, 2 the
// searched word.
extern std::function<void(int32_t mode)> ExtractMatchingRowsHook;
// The table status view.
extern std::function<void()> ShowTableStatusHook;
// Sorts the browsed table by the current column; summary 0 .. 5 (1 .. 5 the
// goods summaries), grouping with the summaries.
extern std::function<void(int32_t summary, bool grouping)> SortCurrentBrowserTableHook;
// Asks for the device serial the register reports take.
extern std::function<void()> AskReportDeviceSerialHook;
// The credit note against an earlier sale: the list of the receipts from the
// date ("" for the list's own default).
extern std::function<void(const std::string& date)> StartCreditNoteHook;
// An invoice over earlier receipts.
extern std::function<void()> OpenInvoiceFromReceiptHook;
// The status of the row of the earlier-documents list (DBox) that the current
// table's record buffer holds, mode 1 the receipts, 2 the invoices: 2 when a
// document covers it (mark := that document's number), else 0. Empty: 0.
extern std::function<int32_t(int32_t mode, std::string& mark)> DocumentStatusHook;
// The earlier document of a list row (records from 1, mode 1 the receipts, 2
// the invoices) checked and loaded as the storno or credit note in hand.
extern std::function<void(int32_t row, int32_t mode)> StartStornoFromListHook;

// The names of the hooks in this header that the program needs and that are
// empty (DialogHook, LoadCountersAndLockWorkplaceHook, BuildUNPHook,
// SaveDocumentToRegistersHook, WriteAnnulledToRegistersHook,
// EditDocumentNumbersHook); empty once they are all installed.
std::vector<std::string> MissingHooks();

}  // namespace orvel::mainwindow
