// The open-table stack through which the program reaches its disk tables, the one
// row filter, and the keyed lookups on top of them.
//
// A table is pushed by name (opened, made current), used through CurrentTable()
// and popped (closed) again; pushes and pops pair around one operation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/disk_table.h"
#include "platform/pick_list.h"

namespace orvel::data {

inline constexpr int32_t kMaxOpenTables = 100;

// The number of open tables (0 .. 100).
extern int32_t OpenTableCount;
// The table at the top of the stack; nullptr when the stack is empty.
BaseFObj* CurrentTable();
// Whether the table of that name (as PushTable takes it) is the current one.
bool CurrentTableIs(const std::string& name);

// The program's one row filter.
struct FilterRecord {
  int32_t Mode = 0;    // 1 the cell contains the value, 2 equals it, 5 a date in a range
  int32_t Option = 0;  // 2: the value is turned from day.month.year into year.month.day
  int32_t Column = 0;  // 1-based
  int32_t Upcase = 0;  // 1: compare in Windows-1251 upper case
  std::string Value;   // mode 5: two sortable dates separated by a blank
};
extern FilterRecord FilterRec;
// The whole text of the record the last filter search read.
extern std::string CurStockRow;

// Opens the table and makes it current; false (nothing pushed) when it cannot be
// opened without ending the program. The 101st open table is error 15.
bool PushTable(const std::string& name);
// Closes the top table; popping an empty stack is error 9.
void PopTable();

// The cell of row, col of a table (pushed and popped around the read); empty
// outside 1 .. last and 1 .. column count.
void GetTableCell(const std::string& table, int32_t row, int32_t col, std::string& text);

void SetFilter(const std::string& value, int32_t column, int32_t mode, int32_t option, int32_t upcase);
// A cell (trailing blanks removed) against FilterRec.
bool FilterMatch(const std::string& cell);
// The next record after row (row 0 starts at record 0) of an open table whose
// filter column matches: row := its number, text := its whole text (at most 255
// characters). Without a match row is unchanged and text empty. When record 0
// itself matches, row := -1 and text is empty. A filter column outside the table
// is error 8.
void FilterFindNext(BaseFObj& table, int32_t& row, std::string& text);
// Contains value, case-insensitive, on CurrentTable.
void FindRowByValue(const std::string& value, int32_t col, int32_t& row, std::string& text);
// Equal to value (upper-cased) in keyCol on CurrentTable, after row: row := the
// record, text := its resultCol cell; row 0 and an empty text without a match.
void LookupCell(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                std::string& text);
// LookupCell on a table pushed and popped around it.
void LookupCellDisk(const std::string& value, const std::string& table, int32_t keyCol,
                    int32_t resultCol, int32_t& row, std::string& text);
// VDiskLookup (always from record 1) for a table of the in-memory store (one
// loaded there, or whose definition carries the V-disk flag, or that has no
// data file), else LookupCellDisk through the column index, after row. Both
// compare the upper-cased cell with the upper-cased value for equality.
void LookupCellAny(const std::string& value, const std::string& table, int32_t keyCol,
                   int32_t resultCol, int32_t& row, std::string& text);
// Whether the table lives in the in-memory store (the rule of LookupCellAny).
bool TableOnVDisk(const std::string& table);
// VDiskGetCell when the browser shows an in-memory table (BrowserOnVDiskHook,
// data/hooks.h), else GetTableCell.
void GetTableCellAny(const std::string& table, int32_t row, int32_t col, std::string& text);
// The items of a list box that draws its rows from CurrentTable itself: one
// empty item per record 1 .. last (item i shows record i + 1); none without a
// current table.
std::vector<platform::PickItem> FillListFromTable();

// A new plain table newName (CurrentTable's widths, no flags) of the records of
// CurrentTable that match FilterRec. marker >= 0: the filter value is written
// into record 1 in the filter's column first (marker := 1); -1: the new table
// is cut back to record 0; -2: a blank record 2 is written. Afterwards marker
// is the new table's last record.
void FilterToTable(const std::string& newName, int32_t& marker);

// Creates the table name with CurrentTable's widths and copies CurrentTable's
// rows 1 .. last into it.
bool CopyCurrentTableTo(const std::string& name);

}  // namespace orvel::data
