/*
 * Connects the admin functions to the main window and the documents module by storing them in
 * those modules' hook variables. InstallAdminHooks is the full setup: it fills the main window's
 * port through InstallAdminPort, then sets three document hooks. Calls made through a hook before
 * this setup do not reach the functions here. RunTodayReport is reached through the port and works
 * on shared report state, so it sets period and payment filter before it starts a report.
 */
#include "admin/install_hooks.h"

#include <string>

#include "admin/browser.h"
#include "admin/browser_commands.h"
#include "admin/copy_export.h"
#include "admin/invoice_from_receipts.h"
#include "admin/operator_report_menu.h"
#include "admin/operator_reports.h"
#include "admin/report_state.h"
#include "admin/stock_from_sale.h"
#include "admin/storno.h"
#include "admin/storno_lists.h"
#include "data/lookups.h"
#include "documents/hooks.h"
#include "mainwindow/command_line.h"
#include "mainwindow/hooks.h"

namespace orvel::admin {

namespace {

// A report of today over every payment kind, by its word (the automation's
// "*" command).
void RunTodayReport(const std::string& word) {
  // This runs before the word is looked at, so even an unknown word leaves the shared period
  // changed. The payment filter is written after both period calls, so neither can overwrite it.
  SetPeriodToday(1);
  SetReportPeriod("", "");
  // The name of the payment kind "." stands for all kinds: the reports then
  // filter no payment kind.
  data::PaymentKindName('.', ReportPeriod.PaymentFilter);
  if (word.empty()) {
    ShowRegisterReportMenu();
    return;
  }
  struct RegisterReport {
    const char* word;
    int32_t code;
  };
  constexpr RegisterReport kReports[] = {{"FR", kMenuPaymentSums},   {"FA", kMenuInvoices},
                                         {"FD", kMenuSoldPositions}, {"FS", kMenuStorno},
                                         {"FN", kMenuGoodsByQuantity}};
  // The match is exact and case-sensitive: "FA" shows kMenuInvoices and returns, while "fa"
  // matches nothing here or below and shows no report.
  for (const RegisterReport& r : kReports)
    if (word == r.word) {
      ShowRegisterReport(r.code);
      return;
    }
  if (word == "ZD") {
    RunDeviceReport("9");
  } else if (word == "Z") {
    // As the menu's closure button: the closure logged (event "100" and its
    // closure row) only when the device made it.
    DeviceReportFailed = !RunDeviceReport("");
    // The device result and the report code are both stored before the report is shown.
    ReportCode = kMenuDailyClosure;
    ShowRegisterReport(kMenuDailyClosure);
  }
}

}  // namespace

void InstallAdminPort() {
  // The whole port is replaced, so a hook set earlier and not named here is lost. Designated
  // initializers must follow the declaration order of AdminPort's members.
  mainwindow::Admin = mainwindow::AdminPort{
      .ShowRegisterReportMenuHook = ShowRegisterReportMenu,
      .StartStornoFromReceiptHook = StartStornoFromReceipt,
      .ChangeStockPriceOrCreateHook = ChangeStockPriceOrCreate,
      .ShowBrowserGridHook = ShowBrowserGrid,
      .OpenTableFromDiscHook = OpenTableFromDisc,
      .AttachBrowserHandlersHook = AttachBrowserHandlers,
      .BrowserLoginViewHook = ShowLoginView,
      .BrowserViewChangedHook = FollowBrowserView,
      .ShowReportHook = ShowReport,
      .OpenTableInBrowserHook = OpenTableInBrowser,
      .TableCopyExportCommandHook = TableCopyExportCommand,
      .SearchInBrowserTableHook = SearchInBrowserTable,
      .ExtractMatchingRowsHook = ExtractMatchingRows,
      .ShowTableStatusHook = ShowTableStatus,
      .SortCurrentBrowserTableHook = SortCurrentBrowserTable,
      .AskReportDeviceSerialHook = AskReportDeviceSerial,
      .StartCreditNoteHook = StartCreditNote,
      .OpenInvoiceFromReceiptHook = OpenInvoiceFromReceipt,
      .DocumentStatusHook = GetDocumentStatus,
      .StartStornoFromListHook = StartStornoFromList,
      .CommandLineKeysHook = [](const mainwindow::CommandLineKeys& keys) { CommandLineTD = keys.TD; },
      .TodayReportHook = RunTodayReport,
  };
}

void InstallAdminHooks() {
  InstallAdminPort();
  documents::BuildReportHook = BuildViewerReport;
  documents::AccountingExportFolderHook = [](const std::string& folder) {
    // The folder becomes the default of later CSV exports, and its previous accounting files are
    // deleted at once.
    CsvExportDir = folder;
    DeleteOldAccountingCsv(folder);
  };
  documents::StornoReasonHook = AskStornoReason;
}

}  // namespace orvel::admin
