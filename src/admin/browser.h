// The browser panel: the table (a master table, a register view of the report
// period, a report table or a table file chosen on disk) that an administrator
// or auditor sees in the main window instead of the basket; its view state,
// the period button, the operator and payment filter lists, the scroll bars
// and the status bar.
#pragma once

#include <cstdint>
#include <string>

#include "data/table_status.h"
#include "platform/ui/controls.h"

namespace orvel::mainwindow {
class TForm1;
}

namespace orvel::admin {

// The operator code the browser's register views take (four digits, "0000"
// for the neutral operator), empty for every operator.
extern std::string BrowserOperatorFilter;
// The flags text of the shown table, built when it is opened (the table
// functions keep it).
using data::TableInfoLine;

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

// The operator filter list: "ВСИЧКИ ОПЕРАТОРИ", one item per active operator
// (code and name), "000 НЕУТРАЛЕН"; the item of BrowserOperatorFilter chosen
// ("000 НЕУТРАЛЕН" for "0000", the first item for an empty filter or an
// operator that is not active).
void FillOperatorCombo(platform::ui::ComboBox& combo);
// The payment filter list: one item per active payment kind but the combined
// payment; the item of ReportPeriod's payment kind chosen (cash for a name no
// kind has, the first item for none). Disabled for the views whose rows carry
// no payment kind (events, service sums, storno and annulled receipts).
void FillPayCombo(platform::ui::ComboBox& combo);

// Places and fills the panel's controls.
void LayoutBrowserPanel(mainwindow::TForm1& form);
// The browser's face of the window's layout: the panel laid out, the grid of
// the shown table built when there is none, fitted, and the scroll bars.
void ShowBrowserGrid();
// Chooses a table file on disk and shows it; a file that is no readable table
// is answered with a message.
void OpenTableFromDisc();
// Whether the file (a table name) is a table whose format and data file can
// be read: a format of 1 .. 180 positive widths of at most 2000 characters in
// all, and a data file that holds at least its first two records.
bool IsReadableTable(const std::string& name);

// Attaches the browser panel's handlers to the main window as it is created:
// the paint box's painting, the period button, the operator and payment
// lists, and the edit controls.
void AttachBrowserHandlers(mainwindow::TForm1& form);
// The log-in's first view: the report period today .. today and the sums by
// payment kind.
void ShowLoginView();
// After the cursor or the scroll position moved: the scroll bars and the edit
// controls follow.
void FollowBrowserView();

}  // namespace orvel::admin
