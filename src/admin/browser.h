// The browser panel: the table (a master table, a register view of the report
// period, a report table or a table file chosen on disk) that an administrator
// or auditor sees in the main window instead of the basket; its view state,
// the period button, the operator and payment filter lists, the scroll bars
// and the status bar.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::admin {

// The operator code the browser's register views take (four digits, "0000"
// for the neutral operator), empty for every operator.
extern std::string BrowserOperatorFilter;
// The flags text of the shown table, built when it is opened.
extern std::string TableInfoLine;

// Shows a table (in the in-memory store or on disk, the name as the table
// functions take it) in the panel: the view is reset to record 1, column 1.
// A disk table whose file does not exist changes nothing.
void OpenTableInBrowser(const std::string& name);
// Remembers the register kind and build mode, builds the register view and
// shows it.
void ShowReport(int32_t kind, int32_t mode);
// Builds the register view of the kind for the report period and returns the
// REPORTS copy to show, "" when nothing was built.
std::string BuildBrowserReport(int32_t kind, int32_t mode);

// The browser's scroll bars and status bar from the view state.
void UpdateBrowserScrollBars();
void UpdateStatusBar();
// The period button's caption ("Период: " and the two dates); an empty period
// becomes the current month.
void UpdatePeriodCaption();

// The slot of the active operator of the code in OperatorSessions, 0 when none.
int32_t FindOperatorIndex(int32_t code);
// The name of the active operator of the code text, "" when none.
std::string OperatorNameByCode(const std::string& codeText);

}  // namespace orvel::admin
