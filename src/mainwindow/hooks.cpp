#include "mainwindow/hooks.h"

namespace orvel::mainwindow {

std::function<void()> DialogHook;

std::function<void(const TSGrid& basket)> SaveDocumentToRegistersHook;
std::function<void(const TSGrid& basket, int32_t line)> WriteAnnulledToRegistersHook;
std::function<void(int32_t mode, int32_t field)> EditDocumentNumbersHook;

std::function<void(bool annul)> FinishDocumentHook;
std::function<void()> ShowRegisterReportMenuHook;
std::function<void()> StartStornoFromReceiptHook;
std::function<void(const std::string& codeText)> ChangeStockPriceOrCreateHook;
std::function<bool()> ClientDialogExecuteHook;
std::function<void()> ShowBrowserGridHook;
std::function<void()> OpenTableFromDiscHook;
std::function<void()> OpenManualHook;
std::function<void()> AboutBoxHook;

std::vector<std::string> MissingHooks() {
  std::vector<std::string> missing;
  if (!DialogHook) missing.emplace_back("DialogHook");
  if (!SaveDocumentToRegistersHook) missing.emplace_back("SaveDocumentToRegistersHook");
  if (!WriteAnnulledToRegistersHook) missing.emplace_back("WriteAnnulledToRegistersHook");
  if (!EditDocumentNumbersHook) missing.emplace_back("EditDocumentNumbersHook");
  return missing;
}

void RunDialogHook() {
  if (DialogHook) DialogHook();
}

}  // namespace orvel::mainwindow
