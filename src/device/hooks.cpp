/*
 * Defines the hooks, which start empty, and reports those not installed; a std::function converts
 * to false while it holds no target.
 */
#include "device/hooks.h"

#include "data/errors.h"

namespace orvel::device {

std::function<bool()> OrderFileRunHook;
std::function<InvoiceClientData()> InvoiceClientHook;

std::vector<std::string> MissingHooks() {
  std::vector<std::string> missing;
  if (!OrderFileRunHook) missing.emplace_back("OrderFileRunHook");
  if (!InvoiceClientHook) missing.emplace_back("InvoiceClientHook");
  return missing;
}

void ReportMissingHook(const char* name) { data::FatalError(data::kErrBadProcedureEntry, name); }

}  // namespace orvel::device
