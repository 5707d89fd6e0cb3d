// Operations on a whole disk table: blocks of cells, creating a table's files
// from a loaded layout, listing a folder into a table, sorting a block of rows,
// subtotals over runs of equal keys, dividing one column by another, copying
// five columns into a new table, and exporting a table to a text file or
// importing a text file into one.
//
// Unless said otherwise they work on CurrentTable() (data/table_stack.h). Every
// error is fatal (FatalError, data/errors.h) with the table name as context
// unless said otherwise; while an error is pending each operation does nothing
// and reports false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/disk_table.h"
#include "data/strings.h"
#include "data/table_file.h"

namespace orvel::data {

// ---- Blocks of cells ----

// A block of cells: rows fromRow .. toRow, columns fromCol .. toCol.
struct CellBlockRec {
  int32_t fromRow = 0;
  int32_t fromCol = 0;
  int32_t toRow = 0;
  int32_t toCol = 0;
};

// block := {a, b, c, d} in field order (fromRow, fromCol, toRow, toCol).
void SetCellBlock(CellBlockRec& block, int32_t a, int32_t b, int32_t c, int32_t d);
// 1 <= fromRow <= toRow and 1 <= fromCol <= toCol.
bool IsValidCellBlock(const CellBlockRec& block);
// The block is valid and lies within CurrentTable(): both rows at most its last
// record, both columns at most its column count. False without a current table.
bool IsValidTableBlock(int32_t fromRow, int32_t fromCol, int32_t toRow, int32_t toCol);

// ---- Creation and listing ----

// Creates the files of table name from a loaded layout: NAME.FMT written from
// fmt (whatever its internal-format bit; FMTObj::WriteFormatFile, which may
// replace a register's stored bits in fmt.Flags) and NAME.TLK anew with records
// 0 and 1 blank (record 1 scrambled as record 1 when fmt has bit 16), left with
// the normal attribute set. A layout without columns (or with a column count or
// record length no table can have) is error 14 (context: name); an I/O error is
// error 13 (context: the file). True when no error is pending afterwards.
bool CreateTableFiles(FMTObj& fmt, const std::string& name);

// Creates tableName with the widths 50,20,20,20 (no titles) and appends one row
// per entry of a folder: column 1 the folder, "\" and the entry name, column 2
// the entry's attributes as AttrLetters, or "-SUBDIR" for a followed subfolder.
// Sets CurrentDir to the current folder, upper-cased. An empty folder lists the
// current folder (shown as CurrentDir) and follows its subfolders whose names do
// not begin with "." at any depth, each announced by its own "-SUBDIR" row
// before its entries; a given folder ("\" or "/" is the root) lists its files
// only. Folder links are listed as files, so the walk cannot loop. A folder that
// cannot be read adds no rows. The table is pushed on the open-table stack for
// the listing and popped afterwards, so the caller's open tables stay as they
// are. True when no error is pending afterwards.
bool CreateDirectoryTable(const std::string& tableName, const std::string& folder);

// ---- On the current table ----

// Sorts rows fromRow .. toRow of CurrentTable() by key1 (and, for the text
// orders, key2 and key3 when not 0, appended to key1's cell). The numbers are
// rounded to integers (ties to even). op: "+" text ascending, "-" text
// descending (byte order), ">" numeric ascending, "<" numeric descending (a
// cell that is no number counts as 0), "/" date ascending, "\" date descending
// (day.month.year; year * 10000 + month * 100 + day, 0 when day and month are
// both 0). Only the bytes of columns fromCol .. toCol move; the other columns
// stay in their rows. Rows with equal keys keep no particular order.
// Errors: 26 another op; 27 key2 or key3 not 0 for a numeric or date order, or
// a key outside fromCol .. toCol; 28 a block that IsValidTableBlock refuses.
// Clears CancelFlag first; reports progress through ReportProgress (empty title
// and text, below 100 while sorting, 100 at the end). When CancelFlag is set
// meanwhile the sort stops and leaves the table partly sorted: no error.
// True when no error is pending afterwards.
bool SortTable(const std::string& op, double fromRow, double fromCol, double toRow, double toCol,
               double key1, double key2, double key3);

// Replaces each run of consecutive rows of fromRow .. toRow with equal keyCol
// cells (trailing blanks removed, at most 80 characters) by one subtotal row:
// the group's last row with the key in keyCol and, in each of the sum columns
// sumFrom .. sumTo, the sum of the group's cells read as numbers (cells that are
// no number add nothing), as FloatToStrTrimmed centred. Subtotal rows are
// written from fromRow on. Afterwards, with truncate not 0, the table ends
// after the last subtotal row; otherwise the rows from there to toRow are made
// blank. The numbers are rounded to integers (ties to even); only the block's
// rows matter (whole records are processed). No sum columns when sumFrom is 0,
// sumTo < sumFrom or keyCol lies within them. Errors: 28 an unusable block
// (IsValidTableBlock); 8 keyCol, or a sum column, outside the table's columns.
bool GroupSubtotals(double fromRow, double fromCol, double toRow, double toCol, double keyCol,
                    double sumFrom, double sumTo, double truncate);

// For op "/" and each row fromRow .. toRow of CurrentTable(): when the colA cell
// as a number (0 when none) is not 0, the colResult cell := colB cell / colA
// cell rounded to 4 decimals (ties to even), centred (BaseFObj::PutFloatCell).
// Other operators change nothing. Rows and columns outside the table are the
// disk table's errors (8, 10, 11).
bool ColumnArithmetic(int32_t colA, int32_t colB, int32_t colResult, int32_t fromRow,
                      int32_t toRow, const std::string& op);

// Creates table name with the widths of columns col1 .. col5 of CurrentTable()
// (in this order) and writes each row 1 .. last of the current table at the same
// row of the new table with those five cells: titles, rule and data. A column
// outside the current table is error 8; widths summing above 250 are error 6.
// A name that is the current table's own file is refused (false, nothing
// changed), as creating it would destroy the rows being copied.
bool ExtractColumnsToTable(int32_t col1, int32_t col2, int32_t col3, int32_t col4, int32_t col5,
                           const std::string& name);

// Reads the text file fileName line by line (at most 255 characters a line) into
// table: each non-empty line split at the first character of separator (no
// split when it is empty) fills cells 1, 2, ... of a blank record, each field
// trimmed and cut to its width, fields beyond the column count dropped. The
// file's first line, when not empty, is written to record 1 (the titles); every
// other line is appended. Empty lines are skipped. A file that cannot be opened
// or read is error 13 (context: table's name). Callers pass *CurrentTable().
bool ImportTextToTable(BaseFObj& table, const std::string& fileName, const std::string& separator);

// ---- On a given open table ----

// Appends a cell to an export line of at most max characters: as it stands,
// or, when it holds the separator, a double quote, CR or LF, in double quotes
// with its quotes doubled. A cell that does not fit whole is cut (a quoted one
// inside its quotes, never between the two quotes of a doubled one, and still
// closed). False when the line is full.
bool AppendExportCell(std::string& line, const std::string& cell, char separator,
                      std::size_t max = kShortStringMax);

// Writes rows 1 .. last of table to the text file fileName (created anew), one
// line per row: the cells without trailing blanks joined by separator, the line
// cut to 255 characters; CR LF between lines and none after the last. A cell
// holding the separator, a double quote, CR or LF is written in double quotes
// with its quotes doubled; a line cut inside such a cell still closes it. The
// file is left with the normal attribute set. An I/O error is error 13
// (context: table name, " - ", fileName).
bool ExportTableText(BaseFObj& table, const std::string& fileName, char separator);

}  // namespace orvel::data
