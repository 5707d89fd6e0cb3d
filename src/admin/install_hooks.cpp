#include "admin/install_hooks.h"

#include <string>

#include "admin/browser.h"
#include "admin/browser_commands.h"
#include "admin/copy_export.h"
#include "admin/invoice_from_receipts.h"
#include "admin/operator_reports.h"
#include "admin/stock_from_sale.h"
#include "admin/storno.h"
#include "admin/storno_lists.h"
#include "documents/hooks.h"
#include "mainwindow/hooks.h"

namespace orvel::admin {

void InstallAdminPort() {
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
  };
}

void InstallAdminHooks() {
  InstallAdminPort();
  documents::BuildReportHook = BuildViewerReport;
  documents::StornoReasonHook = AskStornoReason;
}

}  // namespace orvel::admin
