// The menu commands on the table the browser shows: the table status view,
// the extract of the rows that contain a text, the sort by the cursor's column
// (plain, or into a goods summary of the sold positions), the search from the
// cursor, and the fiscal device serial the register reports take.
//
// The entry keys and the operators' device passwords never leave through
// these commands: every copy they make (the extract, the sort copy) holds
// asterisks in those cells, and the search and the extract read them as
// blanks, so they never match inside them (admin/secret_columns.h).
//
// Work tables: REPORTS\TEMP.TLK (a scratch copy, removed again by the command
// that made it), REPORTS\IZVADKA.TLK (the extract and the sort copy),
// REPORTS\TEMPTABLE.TLK (a copy of the extract while it is sorted) and the
// goods summary mainwindow::TempTable2Path.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::admin {

// The text last searched for (at most 255 characters), also the text of the
// extract by the searched text; empty until the first search.
extern std::string LastSearchText;

// REPORTS\TEMP.TLK, the commands' scratch copy (REPORTS made when missing).
std::string ScratchTableName();

// Writes the status list of every table and register family, keeps it in the
// in-memory store only (TABLE_STATUS.TLK, saved with the store's state) and
// shows it; the selection is its data rows, column 1.
void ShowTableStatus();

// The rows of the shown table whose cell in the cursor's column contains a
// text, letter case aside, into REPORTS\IZVADKA.TLK, shown with the cursor on
// its first line in that column. Mode 1 the text of the cursor's cell, mode 2
// LastSearchText. Record 1 of the extract holds the text in that column, the
// matching records follow (the titles too when they match); the selection is
// records 1 .. its last. The extract itself can be extracted from again.
void ExtractMatchingRows(int32_t mode);

// Sorts a copy of the shown table (REPORTS\IZVADKA.TLK) over the selection's
// rows by the cursor's column, as dates when the cursor's cell is one
// (dd.mm.yyyy), else as text, and shows it. With grouping (summary 1 .. 5)
// the sold positions of the report period are built and shown first, unless
// STOKI.TLK is the table on top of the open-table stack, and the goods summary
// of the sorted rows is shown instead (SortBrowserTable): 1 by code, 2 by
// name, 3, 4, 5 by quantity, value, unit price; the selection is then the
// summary's rows. When the sold positions could not be built nothing is
// sorted.
void SortCurrentBrowserTable(int32_t summary, bool grouping);

// Searches the shown table's records after the cursor's (whole records, all
// cells side by side, letter case aside) for a text: mode 1 asks for it
// (proposing LastSearchText; an empty text forgets it), mode 2 takes
// LastSearchText again and does nothing while it is empty. The cursor goes to
// the first record that holds it, in the column where the text begins,
// brought to the middle of the view when it was outside; without one the
// message "Не е намерено " and the text.
void SearchInBrowserTable(int32_t mode);

// Asks for the fiscal device serial the register reports take
// (ReportSerialFilter, admin/report_state.h), proposing the one held; an empty
// answer takes every device again, Cancel keeps it.
void AskReportDeviceSerial();

}  // namespace orvel::admin
