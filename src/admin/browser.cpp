#include "admin/browser.h"

#include "admin/install_hooks.h"
#include "data/browser_state.h"

namespace orvel::admin {

std::string BrowserOperatorFilter;
std::string TableInfoLine;

// Placeholder until the panel is built: only the shown name is kept.
void OpenTableInBrowser(const std::string& name) { data::BrowserTableName = name; }
void ShowReport(int32_t, int32_t) {}
std::string BuildBrowserReport(int32_t, int32_t) { return {}; }
void UpdateBrowserScrollBars() {}
void UpdateStatusBar() {}
void UpdatePeriodCaption() {}
int32_t FindOperatorIndex(int32_t) { return 0; }
std::string OperatorNameByCode(const std::string&) { return {}; }

void InstallBrowserHooks() {}

}  // namespace orvel::admin
