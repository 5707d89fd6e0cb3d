#include "mainwindow/hooks.h"

#include "data/errors.h"

namespace orvel::mainwindow {

std::function<void()> DialogHook;

std::function<void(const TSGrid& basket)> SaveDocumentToRegistersHook;
std::function<void(const TSGrid& basket, int32_t line)> WriteAnnulledToRegistersHook;
std::function<void(int32_t mode, int32_t field)> EditDocumentNumbersHook;

std::function<void(bool annul)> FinishDocumentHook;
std::function<bool()> DocumentPendingHook;
std::function<void()> ShowRegisterReportMenuHook;
std::function<void()> StartStornoFromReceiptHook;
std::function<void(const std::string& codeText)> ChangeStockPriceOrCreateHook;
std::function<bool()> ClientDialogExecuteHook;
std::function<void()> ShowBrowserGridHook;
std::function<void()> OpenTableFromDiscHook;
std::function<void(TForm1&)> AttachBrowserHandlersHook;
std::function<void()> BrowserLoginViewHook;
std::function<void()> BrowserViewChangedHook;
std::function<void(int32_t, int32_t)> ShowReportHook;
std::function<void(const std::string&)> OpenTableInBrowserHook;
std::function<void(const std::string&, const std::string&)> TableCopyExportCommandHook;
std::function<void(int32_t)> SearchInBrowserTableHook;
std::function<void(int32_t)> ExtractMatchingRowsHook;
std::function<void()> ShowTableStatusHook;
std::function<void(int32_t, bool)> SortCurrentBrowserTableHook;
std::function<void()> AskReportDeviceSerialHook;
std::function<void(const std::string&)> StartCreditNoteHook;
std::function<void()> OpenInvoiceFromReceiptHook;
std::function<int32_t(int32_t, std::string&)> DocumentStatusHook;
std::function<void(int32_t, int32_t)> StartStornoFromListHook;

std::function<CountersLoad()> LoadCountersAndLockWorkplaceHook;
std::function<std::string(const std::string&, const std::string&)> BuildUNPHook;
std::function<void(TSGrid&)> RecoverOpenSaleHook;

std::vector<std::string> MissingHooks() {
  std::vector<std::string> missing;
  if (!DialogHook) missing.emplace_back("DialogHook");
  if (!LoadCountersAndLockWorkplaceHook) missing.emplace_back("LoadCountersAndLockWorkplaceHook");
  if (!BuildUNPHook) missing.emplace_back("BuildUNPHook");
  if (!SaveDocumentToRegistersHook) missing.emplace_back("SaveDocumentToRegistersHook");
  if (!WriteAnnulledToRegistersHook) missing.emplace_back("WriteAnnulledToRegistersHook");
  if (!EditDocumentNumbersHook) missing.emplace_back("EditDocumentNumbersHook");
  return missing;
}

void RunDialogHook() {
  if (DialogHook) DialogHook();
}

void report_missing_hook(const char* name) { data::FatalError(data::kErrBadProcedureEntry, name); }

}  // namespace orvel::mainwindow
