/*
 * Keeps the open tables on a stack whose top is the current table, and searches, reads and copies
 * their records. Functions that take a table name push it, work on it as the current table and pop
 * it again, so the caller's table is current afterwards. Searches share one global filter:
 * SetFilter fills FilterRec, then FilterMatch tests cells against it, so a later search replaces
 * an earlier filter. The functions ending in Any choose between the virtual disk and the disk
 * file.
 */
#include "data/table_stack.h"

#include <algorithm>
#include <vector>

#include "data/hooks.h"
#include "data/column_index.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/vdisk.h"
#include "platform/files.h"

namespace orvel::data {

// Mirrors the size of open_tables and is updated after each push and pop. PushTable checks its
// limit against this count, so the two must agree.
int32_t OpenTableCount = 0;
FilterRecord FilterRec;
std::string CurStockRow;

namespace {

// The stack owns its tables through pointers, so a table keeps its address when the vector grows.
// FilterToTable depends on this: it holds the source table while pushing the target.
std::vector<std::unique_ptr<BaseFObj>> open_tables;

}  // namespace

BaseFObj* CurrentTable() { return open_tables.empty() ? nullptr : open_tables.back().get(); }

bool CurrentTableIs(const std::string& name) {
  const BaseFObj* t = CurrentTable();
  return t && UpperCaseStr(t->TableName) == UpperCaseStr(DataFileName(name));
}

bool PushTable(const std::string& name) {
  if (OpenTableCount >= kMaxOpenTables) {
    FatalError(kErrStackOver, name);
    return false;
  }
  // The table joins the stack only once it is open, so a failed open leaves the current table and
  // the count unchanged.
  auto table = std::make_unique<BaseFObj>();
  if (!table->Open(name)) return false;
  open_tables.push_back(std::move(table));
  OpenTableCount = static_cast<int32_t>(open_tables.size());
  return true;
}

void PopTable() {
  if (open_tables.empty()) {
    FatalError(kErrStackUnderBottom, "");
    return;
  }
  open_tables.back()->Close();
  open_tables.pop_back();
  OpenTableCount = static_cast<int32_t>(open_tables.size());
}

void GetTableCell(const std::string& table, int32_t row, int32_t col, std::string& text) {
  // Cleared first, so a table that does not open or a row or column out of range gives an empty
  // text.
  text.clear();
  if (!PushTable(table)) return;
  BaseFObj& t = *CurrentTable();
  if (row >= 1 && row <= t.LastRecord && col >= 1 && col <= t.column_count()) t.GetCell(row, col, text);
  PopTable();
}

void SetFilter(const std::string& value, int32_t column, int32_t mode, int32_t option, int32_t upcase) {
  std::string v = upcase == 1 ? UpperCaseStr(value) : value;
  // Option 2 turns the value into the sortable date form, so that plain text comparison follows
  // date order.
  if (option == 2) v = DateToSortable(v);
  FilterRec = {mode, option, column, upcase, CutStr(v)};
}

// Mode 1 looks for the value anywhere in the cell, mode 2 needs the whole cell to be equal, and
// mode 5 takes the cell's first word as a date between the value's two words, both ends included.
// Other modes match nothing.
bool FilterMatch(const std::string& cell) {
  const std::string c = FilterRec.Upcase == 1 ? UpperCaseStr(cell) : cell;
  switch (FilterRec.Mode) {
    case 1: return PosStr(FilterRec.Value, c) > 0;
    case 2: return c == FilterRec.Value;
    case 5: {
      const std::string date = DateToSortable(NthWord(c, 1));
      return NthWord(FilterRec.Value, 1) <= date && date <= NthWord(FilterRec.Value, 2);
    }
    default: return false;
  }
}

void FilterFindNext(BaseFObj& table, int32_t& row, std::string& text) {
  text.clear();
  const int32_t start = row;
  // The search starts after the given row: 5 reads record 6 first. Row 0 is the exception and
  // begins with record 0, where a match is reported as row -1 with an empty text.
  int32_t r = row == 0 ? -1 : row;
  const int32_t col = FilterRec.Column;
  while (r < table.LastRecord && !ErrorPending()) {
    ++r;
    if (!table.ReadRecord(r)) break;
    if (col < 1 || col > table.column_count()) {
      FatalError(kErrColumnOutOfTable, table.TableName);
      break;
    }
    std::string cell;
    table.ExtractCell(table.Buffer, col, cell);
    CurStockRow = CutStr(table.Buffer);
    if (FilterMatch(cell)) {
      if (r == 0) {
        row = -1;
        return;
      }
      row = r;
      text = CurStockRow;
      return;
    }
  }
  // Without a match the row keeps its starting value and the text stays empty.
  row = start;
}

void FindRowByValue(const std::string& value, int32_t col, int32_t& row, std::string& text) {
  SetFilter(value, col, 1, 1, 1);
  BaseFObj* table = CurrentTable();
  if (!table) {
    text.clear();
    return;
  }
  FilterFindNext(*table, row, text);
}

void LookupCell(const std::string& value, int32_t keyCol, int32_t resultCol, int32_t& row,
                std::string& text) {
  SetFilter(value, keyCol, 2, 1, 1);
  BaseFObj* table = CurrentTable();
  text.clear();
  // The column index answers as the record-by-record filter search would.
  const int32_t found =
      table ? IndexedFindRow(*table, keyCol, value, std::max(row, 0) + 1, KeyCompare::kUpper) : 0;
  row = found > 0 ? found : 0;
  if (row == 0) return;
  CurStockRow = CutStr(table->Buffer);
  table->ExtractCell(table->Buffer, resultCol, text);
}

void LookupCellDisk(const std::string& value, const std::string& table, int32_t keyCol,
                    int32_t resultCol, int32_t& row, std::string& text) {
  if (!PushTable(table)) {
    row = 0;
    text.clear();
    return;
  }
  LookupCell(value, keyCol, resultCol, row, text);
  PopTable();
}

bool TableOnVDisk(const std::string& table) {
  const std::string file = DataFileName(table);
  // The order decides: a table already on the virtual disk counts as there, then its definition is
  // asked, and without one a missing disk file means the virtual disk.
  if (VDiskContains(file)) return true;
  TableDefRec def;
  if (DefinitionForTable(file, def)) return def.OnVDisk;
  return !platform::file_exists(file);
}

void LookupCellAny(const std::string& value, const std::string& table, int32_t keyCol,
                   int32_t resultCol, int32_t& row, std::string& text) {
  if (TableOnVDisk(table)) {
    VDiskLookup(value, DataFileName(table), keyCol, resultCol, row, text);
    return;
  }
  LookupCellDisk(value, table, keyCol, resultCol, row, text);
}

void GetTableCellAny(const std::string& table, int32_t row, int32_t col, std::string& text) {
  if (!BrowserOnVDiskHook) return ReportMissingHook("BrowserOnVDiskHook");
  // Here the hook decides for every table, without asking TableOnVDisk.
  if (BrowserOnVDiskHook()) {
    VDiskGetCell(table, row, col, text);
    return;
  }
  GetTableCell(table, row, col, text);
}

std::vector<platform::PickItem> FillListFromTable() {
  const BaseFObj* table = CurrentTable();
  return std::vector<platform::PickItem>(table ? static_cast<std::size_t>(std::max(table->LastRecord, 0)) : 0);
}

void FilterToTable(const std::string& newName, int32_t& marker) {
  // Must be fetched before the push below, which makes the new table current.
  BaseFObj* source = CurrentTable();
  if (!source) return;
  std::string widths;
  BuildWidthsText(widths, source->Format->ColumnCount, source->Format->Columns, 0);
  if (!CreateTableFromWidthStr2(newName, widths) || !PushTable(newName)) return;
  BaseFObj& target = *CurrentTable();
  // On entry the marker selects how the new table begins: 0 or more puts the filter value into
  // record 1, -1 cuts the table at record 1, and -2 writes a blank record 2. Afterwards it holds
  // the number of the last copied record, if any row matched.
  if (marker >= 0) {
    target.FillBuffer(' ');
    target.PutCell(FilterRec.Column, FilterRec.Value);
    target.WriteRecord(1);
    marker = 1;
  } else if (marker == -1) {
    target.TruncateAt(1);
  } else if (marker == -2) {
    target.FillBuffer(' ');
    target.WriteRecord(2);
  }
  const int32_t col = FilterRec.Column;
  for (int32_t r = 1; r <= source->LastRecord && !ErrorPending(); ++r) {
    if (!source->ReadRecord(r)) break;
    std::string cell;
    source->ExtractCell(source->Buffer, col, cell);
    if (!FilterMatch(cell)) continue;
    // Whole records are copied unchanged, which works because the new table was built from the
    // source's column widths.
    target.WriteRecordFrom(target.LastRecord + 1, source->Buffer);
    marker = target.LastRecord;
  }
  PopTable();
}

bool CopyCurrentTableTo(const std::string& name) {
  BaseFObj* source = CurrentTable();
  return source && CopyTableTo(*source, name);
}

}  // namespace orvel::data
