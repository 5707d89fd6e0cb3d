// The sale screen's calls up into the layers above it, grouped in two ports:
// what it asks of the documents layer (DocumentsPort, filled whole by
// documents::InstallDocumentsPort) and what it asks of the administration
// (AdminPort, filled whole by admin::InstallAdminPort), both before the main
// window is created. Every member of a port is needed: the program's entry
// refuses to start while one is empty (RequireWholePorts). Where a test takes
// a member away all the same, each member says what the window does then.
// Also here: the hooks the main window keeps for itself (DialogHook, the
// grid's row hook) and the one place where it installs the hooks of the layers
// below it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace orvel::mainwindow {

class TForm1;
class TSGrid;
struct CommandLineKeys;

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

// What the load of the document counters at a session's start found.
struct CountersLoad {
  // The device has no serial number: its counters were neither loaded nor will
  // they be saved; Message says so for the log-in to show.
  bool SerialMissing = false;
  std::string Message;
};

// What the sale screen asks of the documents layer.
// What running the order file of a run without interaction came to.
enum class OrderFileOutcome {
  kNone,     // no order file is named
  kMissing,  // the named file does not exist: nothing was done
  kRefused,  // the run ended early (refused, not run, outcome unknown)
  kDone,     // the run went through to a result
};

// Why the start of a run with an order file did not go on.
enum class OrderStartStop {
  kOtherCopy,  // another copy of the program works on the data directory
  kWorkplace,  // the workplace or its trading site is not active
  kOther,      // any other stop of the start
};

struct DocumentsPort {
  // ---- The operator's session start ----
  // The counters of the device in use, their check against it and the refusal
  // of a workplace that holds another operator's unfinished sale or of a
  // device whose serial an УНП cannot carry (documents/counters.h:
  // LoadCountersAndLockWorkplace). Empty where it is asked: fatal error 26.
  std::function<CountersLoad()> LoadCountersAndLockWorkplaceHook;
  // The УНП of a sequence with a separator: the device serial, the logged-in
  // operator's code as 4 digits and the sequence (documents/counters.h:
  // BuildUNP). Empty where it is asked: fatal error 26.
  std::function<std::string(const std::string& sequence, const std::string& separator)> BuildUNPHook;
  // Settles what an earlier run left unfinished (a receipt open on the device,
  // a document the device closed or cancelled whose commit did not end), then
  // rebuilds the logged-in operator's open sale from the working register
  // tables into the basket grid, or, in a run without interaction, removes
  // those tables. Empty: the session starts with the document the operator's
  // slot holds.
  std::function<void(TSGrid& basket)> RecoverOpenSaleHook;

  // ---- The basket ----
  // Rewrites the operator's working register tables from CurrentDocument and
  // the basket and saves the store. A basket is never kept only in memory: an
  // empty one is fatal error 26 when a line changes.
  std::function<void(const TSGrid& basket)> SaveDocumentToRegistersHook;
  // Records basket line line (1 .. LineCount) as annulled before it is changed
  // or removed; line <= 0 records every line. Empty: fatal error 26 when a line
  // is changed or removed.
  std::function<void(const TSGrid& basket, int32_t line)> WriteAnnulledToRegistersHook;
  // The numbering dialog of the document counters: mode 1 shows, 2 edits;
  // field 1 the УНП and document numbers, 2 the invoice, 3 the "S", 4 the
  // receipt counter. Empty: the key beeps.
  std::function<void(int32_t mode, int32_t field)> EditDocumentNumbersHook;
  // Finishes the open document (the save dialog, the receipt, the commit);
  // with annul set, as an annulled document. Empty: the key beeps and the
  // document stays open as it is.
  std::function<void(bool annul)> FinishDocumentHook;
  // Whether the document on the screen is still under way on the fiscal device
  // or in the registers (its state is kept on disk until it is settled): its
  // lines may then not be changed (BasketLocked); finishing it settles it.
  // Empty: never.
  std::function<bool()> DocumentPendingHook;
  // The client card dialog; true when a client was accepted into
  // CurrentClient. Empty: the key beeps and the document keeps its client.
  std::function<bool()> ClientDialogExecuteHook;

  // ---- The document record's routines (mainwindow/document.h) ----
  // Forgets the A4 document the next document would refer to. Empty: skipped.
  std::function<void()> ClearA4DocumentRefHook;
  // The device's date (dd.mm.yyyy) and time. Empty: both empty.
  std::function<void(std::string& date, std::string& time)> ReadDeviceDateTimeHook;
  // The next document's УНП: BuildUNP of UNPNumberText + 1 (7 digits), "-".
  // Empty: the empty text.
  std::function<std::string()> NextDocumentUNPTextHook;
  // The operator's working register tables removed. Empty: skipped.
  std::function<void()> ClearAllWorkRegistersHook;
  // Forgets the key of a reversed A4 document (StornoSourceKey). Empty:
  // skipped.
  std::function<void()> ClearStornoSourceHook;
  // The counters' "S" number of the documents on credit. Empty: 0.
  std::function<int32_t()> SuptoNumberHook;

  // ---- The command-line keys and the automation (mainwindow/command_line.h,
  // app_idle.h) ----
  // The keys read: a non-empty FN becomes the order file (OrderFileName), a
  // UAP key sets or clears the save dialog's unattended answer (UAPFlag).
  // Empty: the order file and the unattended answer stay unset.
  std::function<void(const CommandLineKeys& keys)> CommandLineKeysHook;
  // The next unattended finishing is a service cash deposit or withdrawal
  // (ServiceSumRequested := 1). Empty: the automation's SV refuses.
  std::function<void()> RequestServiceSumHook;
  // The credit note in hand takes the caller's number (the A4 number rule: a
  // number at or below the invoice counter that the registers hold is
  // refused, and the counter is never lowered) and the reference as its
  // document date; its save dialog is shown (UAPFlag := 0). Empty: the
  // automation's CN refuses.
  std::function<void(const std::string& number, const std::string& reference)> PrepareCreditNoteHook;
  // Runs finish (a finishing of the open document) and says whether it
  // committed a document of its own to the registers (none left pending, no
  // table error). Empty: never.
  std::function<bool(const std::function<void()>& finish)> FinishCommittedHook;
  // The invoice counter "F". Empty: 0.
  std::function<int64_t()> InvoiceNumberHook;
  // Runs the order file named on the command line without anyone at the
  // window. Empty: no order is named.
  std::function<OrderFileOutcome()> ProcessOrderFileHook;
  // The order file named on the command line of a start that did not go on
  // is ended without being run: its key blanked, and the reason's word
  // appended to a text order.
  std::function<void(const std::string& orderFile, OrderStartStop why)> EndUnrunOrderHook;
};
extern DocumentsPort Documents;

// What the sale screen and the browser's window ask of the administration.
struct AdminPort {
  // ---- The sale screen's commands ----
  // The register report menu ("*" on an empty line, the "Меню/*" button).
  // Empty: the key beeps.
  std::function<void()> ShowRegisterReportMenuHook;
  // A storno of an earlier receipt (the "Сторно" button). Empty: the button
  // beeps.
  std::function<void()> StartStornoFromReceiptHook;
  // Changes the price of the stock item of the code text ("1" for none), or,
  // with an empty text, creates a new stock item (F8, F9). Empty: nothing.
  std::function<void(const std::string& codeText)> ChangeStockPriceOrCreateHook;

  // ---- The browser in the main window ----
  // The browser's grid for the shown table (the browser face of
  // ShowGridForMode). Empty: the browser shows no table.
  std::function<void()> ShowBrowserGridHook;
  // Opens a table file chosen on disk in the browser (F11 there, the menu's
  // LOAD). Empty: the key beeps.
  std::function<void()> OpenTableFromDiscHook;
  // Attaches the browser panel's handlers (the paint box's painting, the
  // period button, the operator and payment lists, the edit controls
  // CheckBoxActive, ModiBtn and AddBtn) to the main window as it is created,
  // before the start-up. Empty: those controls do nothing.
  std::function<void(TForm1& form)> AttachBrowserHandlersHook;
  // The browser's first view at a log-in: the report period today .. today
  // and the register view of the sums by payment kind. Empty: the browser
  // starts on the table it was given.
  std::function<void()> BrowserLoginViewHook;
  // The browser's cursor or scroll position moved: its scroll bars, status
  // bar and edit controls follow. Empty: they stay as they are.
  std::function<void()> BrowserViewChangedHook;

  // ---- The commands of the menus ----
  // The menu dispatcher (mainwindow/menu_commands.h) hands each of its words
  // to one of these; while one is empty its words do nothing, as words no menu
  // knows.

  // The register view of the kind (1 .. 5, 101, 102, 200, 300, 301, 601) built
  // in the mode (LOADR1 .. LOADR601 with mode 1).
  std::function<void(int32_t kind, int32_t mode)> ShowReportHook;
  // Shows the table (a master or settings table, "ROLI.TLK") in the browser
  // (the LOADF_ words).
  std::function<void(const std::string& table)> OpenTableInBrowserHook;
  // A copy or export of the browsed table: the menu's word (COPY..., EXPORT...)
  // and its target, "CLIPBOARD" or "TEXTFILE".
  std::function<void(const std::string& word, const std::string& target)> TableCopyExportCommandHook;
  // The search in the browsed table: mode 1 a new word downwards, 2 the next.
  std::function<void(int32_t mode)> SearchInBrowserTableHook;
  // The extract of the rows that match: mode 1 the current cell's text, 2 the
  // searched word.
  std::function<void(int32_t mode)> ExtractMatchingRowsHook;
  // The table status view.
  std::function<void()> ShowTableStatusHook;
  // Sorts the browsed table by the current column; summary 0 .. 5 (1 .. 5 the
  // goods summaries), grouping with the summaries.
  std::function<void(int32_t summary, bool grouping)> SortCurrentBrowserTableHook;
  // Asks for the device serial the register reports take.
  std::function<void()> AskReportDeviceSerialHook;
  // The credit note against an earlier sale: the list of the receipts from the
  // date ("" for the list's own default).
  std::function<void(const std::string& date)> StartCreditNoteHook;
  // An invoice over earlier receipts.
  std::function<void()> OpenInvoiceFromReceiptHook;

  // ---- The list of earlier documents (DBox) ----
  // The status of the list row that the current table's record buffer holds,
  // mode 1 the receipts, 2 the invoices: 2 when a document covers it (mark :=
  // that document's number), else 0. Empty: 0.
  std::function<int32_t(int32_t mode, std::string& mark)> DocumentStatusHook;
  // The earlier document of a list row (records from 1, mode 1 the receipts, 2
  // the invoices) checked and loaded as the storno or credit note in hand.
  // Empty: nothing.
  std::function<void(int32_t row, int32_t mode)> StartStornoFromListHook;

  // ---- The command-line keys and the automation ----
  // The keys read: TD hides the register group of the report menu
  // (CommandLineTD). Empty: the menu shows it.
  std::function<void(const CommandLineKeys& keys)> CommandLineKeysHook;
  // A report of today for every payment kind: the word FR, FA, FD, FS or FN
  // the register report of the sums by payment kind, the invoices, the sold
  // positions, the storno receipts or the goods sold; ZD the device's
  // department report; Z the daily closure as the report menu makes it (event
  // "100" and the closure row when the device made it); "" the report menu
  // until it is closed; any other word nothing. Empty: nothing.
  std::function<void(const std::string& word)> TodayReportHook;
};
extern AdminPort Admin;

// Calls visit(name, member) for every member of the port (const or not), in
// the order of its declaration: the names that MissingHooks gives.
template <class Port, class Visit>
  requires std::is_same_v<std::remove_const_t<Port>, DocumentsPort>
void ForEachHook(Port& port, Visit&& visit) {
  visit("LoadCountersAndLockWorkplaceHook", port.LoadCountersAndLockWorkplaceHook);
  visit("BuildUNPHook", port.BuildUNPHook);
  visit("RecoverOpenSaleHook", port.RecoverOpenSaleHook);
  visit("SaveDocumentToRegistersHook", port.SaveDocumentToRegistersHook);
  visit("WriteAnnulledToRegistersHook", port.WriteAnnulledToRegistersHook);
  visit("EditDocumentNumbersHook", port.EditDocumentNumbersHook);
  visit("FinishDocumentHook", port.FinishDocumentHook);
  visit("DocumentPendingHook", port.DocumentPendingHook);
  visit("ClientDialogExecuteHook", port.ClientDialogExecuteHook);
  visit("ClearA4DocumentRefHook", port.ClearA4DocumentRefHook);
  visit("ReadDeviceDateTimeHook", port.ReadDeviceDateTimeHook);
  visit("NextDocumentUNPTextHook", port.NextDocumentUNPTextHook);
  visit("ClearAllWorkRegistersHook", port.ClearAllWorkRegistersHook);
  visit("ClearStornoSourceHook", port.ClearStornoSourceHook);
  visit("SuptoNumberHook", port.SuptoNumberHook);
  visit("CommandLineKeysHook", port.CommandLineKeysHook);
  visit("RequestServiceSumHook", port.RequestServiceSumHook);
  visit("PrepareCreditNoteHook", port.PrepareCreditNoteHook);
  visit("FinishCommittedHook", port.FinishCommittedHook);
  visit("InvoiceNumberHook", port.InvoiceNumberHook);
  visit("ProcessOrderFileHook", port.ProcessOrderFileHook);
  visit("EndUnrunOrderHook", port.EndUnrunOrderHook);
}
template <class Port, class Visit>
  requires std::is_same_v<std::remove_const_t<Port>, AdminPort>
void ForEachHook(Port& port, Visit&& visit) {
  visit("ShowRegisterReportMenuHook", port.ShowRegisterReportMenuHook);
  visit("StartStornoFromReceiptHook", port.StartStornoFromReceiptHook);
  visit("ChangeStockPriceOrCreateHook", port.ChangeStockPriceOrCreateHook);
  visit("ShowBrowserGridHook", port.ShowBrowserGridHook);
  visit("OpenTableFromDiscHook", port.OpenTableFromDiscHook);
  visit("AttachBrowserHandlersHook", port.AttachBrowserHandlersHook);
  visit("BrowserLoginViewHook", port.BrowserLoginViewHook);
  visit("BrowserViewChangedHook", port.BrowserViewChangedHook);
  visit("ShowReportHook", port.ShowReportHook);
  visit("OpenTableInBrowserHook", port.OpenTableInBrowserHook);
  visit("TableCopyExportCommandHook", port.TableCopyExportCommandHook);
  visit("SearchInBrowserTableHook", port.SearchInBrowserTableHook);
  visit("ExtractMatchingRowsHook", port.ExtractMatchingRowsHook);
  visit("ShowTableStatusHook", port.ShowTableStatusHook);
  visit("SortCurrentBrowserTableHook", port.SortCurrentBrowserTableHook);
  visit("AskReportDeviceSerialHook", port.AskReportDeviceSerialHook);
  visit("StartCreditNoteHook", port.StartCreditNoteHook);
  visit("OpenInvoiceFromReceiptHook", port.OpenInvoiceFromReceiptHook);
  visit("DocumentStatusHook", port.DocumentStatusHook);
  visit("StartStornoFromListHook", port.StartStornoFromListHook);
  visit("CommandLineKeysHook", port.CommandLineKeysHook);
  visit("TodayReportHook", port.TodayReportHook);
}

// The names of the empty members of the port, in their order.
std::vector<std::string> MissingHooks(const DocumentsPort& port);
std::vector<std::string> MissingHooks(const AdminPort& port);
// The names of the hooks the sale screen's start needs that are empty:
// DialogHook, then the members of Documents; empty once they are installed.
std::vector<std::string> MissingHooks();

// The program's entry, once the layers above have filled the ports and before
// the main window is created: with any empty member of Documents or Admin,
// fatal error 26 ("bad procedure entry") whose context names those members
// ("DocumentsPort.FinishDocumentHook, ..."), and the program does not start.
void RequireWholePorts();

// Installs every hook of the data and device layers that the main window
// provides (data/hooks.h, and the device layer's). Called once, by the first
// step of the start-up.
void InstallLowerLayerHooks();

}  // namespace orvel::mainwindow
