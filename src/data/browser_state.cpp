/*
 * Keeps the browser state the data layer reads, and asks a hook for the current row.
 */
#include "data/browser_state.h"

#include "data/hooks.h"

namespace orvel::data {

std::string BrowserTableName;
std::string ReportOperatorFilter;

int32_t BrowserCurrentRow() {
  if (BrowserCurrentRowHook) return BrowserCurrentRowHook();
  ReportMissingHook("BrowserCurrentRowHook");
  return 0;
}

}  // namespace orvel::data
