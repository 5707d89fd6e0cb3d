// The browser's edit controls: "Промени", "Добави нов запис" and the
// "Активен" box. They change the master table shown in the browser (never a
// register view): the box switches the active flag of the cursor's record,
// "Промени" edits the cursor's cell and "Добави нов запис" adds a record, both
// through the record editor. Only a role that may edit (RoleCanEdit) writes;
// any other sees the controls in dark red and is told why nothing changed.
// Rows whose switching off would lock the system out keep the box disabled:
// the logged-in operator, his entry key, his role and the administrator role,
// this workplace and the only workplace, this workplace's trading site and a
// trading site whose first workplace is active.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mainwindow/main_form.h"
#include "platform/ui/component.h"
#include "platform/ui/types.h"

namespace orvel::admin {

// The font colour of the controls for a role that may not edit.
inline constexpr platform::ui::TColor kNoEditColor = platform::ui::RGB(155, 0, 0);

// kind := the shown table's view kind; true when that kind has an active flag
// (1, 2, 3, 4, 6, 7, 9, 10, 11).
bool HasActiveColumn(int32_t& kind);
// Whether the cursor lies in the editable block of the view kind: a bound of 0
// is open, an all-zero block holds nothing. On OPERATORI only cashier rows
// (column 9 reads as 1), and the device password (column 4) only while
// DevicePasswordsAllowed is on. caption := "Промени" for the kinds that can
// be edited cell by cell (1, 2, 4, 5, 7, 9, 10, 11, 14, 15, 16), else empty.
bool IsInEditRange(std::string& caption);
// True with caption "Добави нов запис" for the kinds that take new records
// (2, 4, 7, 9, 10, 11); false with an empty caption for the others.
bool CanAddRecord(std::string& caption);

// Shows, enables and colours the edit controls for the shown table, the
// cursor's cell and the operator's role; all three stay hidden while a
// register view is shown (BrowserViewId > 0). The box takes the state of the
// cursor row's flag without running its click handler.
void UpdateBrowserButtons();

// The click of ModiBtn (the cursor's cell) or AddBtn (a new record): the
// record editor runs with the role's write permission; an accepted change is
// stamped with today's date in the kind's change-date column and logged
// (event "33" a changed cell, "34" an added record). A table of the in-memory
// store is handed to the editor as its file and taken back afterwards; then
// the settings and the active operators are loaded again. The entry-key table's
// file exists only while the editor is open: it is made owner-only and removed
// afterwards, and by the fatal-error routine on that path.
void ModiBtnClick(platform::ui::Component* sender);
// The click of CheckBoxActive: the cursor row's flag follows the box (event
// "31" activation, "32" deactivation, with the date). A role that may not edit
// gets the box back as it was and the refusal; a row that is locked out keeps
// its flag.
void CheckBoxActiveClick(platform::ui::Component* sender);
// Attaches the two click handlers to the main window's edit controls; the
// browser's own handlers are attached with them.
void AttachEditControlHandlers(mainwindow::TForm1& form);

// The record editor the buttons call: EditFileLine unless replaced.
using RecordEditorFn = std::function<bool(std::string& text, int32_t kind, int32_t mode, int32_t& changed)>;
extern RecordEditorFn RecordEditor;

}  // namespace orvel::admin
