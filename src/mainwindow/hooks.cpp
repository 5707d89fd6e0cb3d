#include "mainwindow/hooks.h"

#include "data/errors.h"

namespace orvel::mainwindow {

std::function<void()> DialogHook;

void RunDialogHook() {
  if (DialogHook) DialogHook();
}

std::function<CountersLoad()> LoadCountersAndLockWorkplaceHook;
std::function<std::string(const std::string&, const std::string&)> BuildUNPHook;
std::function<void(TSGrid&)> RecoverOpenSaleHook;

std::vector<std::string> MissingHooks() {
  std::vector<std::string> missing;
  if (!LoadCountersAndLockWorkplaceHook) missing.emplace_back("LoadCountersAndLockWorkplaceHook");
  if (!BuildUNPHook) missing.emplace_back("BuildUNPHook");
  return missing;
}

void report_missing_hook(const char* name) { data::FatalError(data::kErrBadProcedureEntry, name); }

}  // namespace orvel::mainwindow
