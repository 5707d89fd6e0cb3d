// Test support: small tables built by code, with given rows, in memory or on
// disk.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/vdisk.h"
#include "platform/files.h"

namespace orvel::data::testing {

using Rows = std::vector<std::vector<std::string>>;

// Appends the rows (cells of columns 1, 2, ... in order) to an open table, on
// disk or in memory.
template <class Table>
void append_rows(Table& t, const Rows& rows) {
  for (const auto& row : rows) {
    t.FillBuffer(' ');
    for (std::size_t c = 0; c < row.size(); ++c) t.PutCell(static_cast<int32_t>(c + 1), row[c]);
    ASSERT_TRUE(t.WriteRecord(t.LastRecord + 1));
  }
}

// An in-memory table name (its data-file name: "T" is "T.TLK") with the
// widths, its header of titles and the rows (cells of columns 1, 2, ... in
// order) from record 3 on.
inline void make_vtable(const std::string& name, const std::string& widths, const std::string& titles,
                        const Rows& rows) {
  VDiskCreateTableFromWidthStr(name, widths);
  ASSERT_TRUE(VDiskOpenTable(DataFileName(name)));
  VTableObj& t = *CurrentVTable;
  t.InitHeader(titles, 1);
  append_rows(t, rows);
  VDiskPopCurrent();
}

// The titles a table of the program has in its record 1: its definition's
// (DefinitionForTable), or, for a table without one, the titles given.
inline std::string titles_of(const std::string& name, const std::string& otherwise) {
  TableDefRec def;
  return DefinitionForTable(name, def) ? def.Titles : otherwise;
}

// The same on disk: the table name created from the widths text as the
// program creates a table (NAME.FMT and NAME.TLK, stored as its definition
// says where it has one), its header of titles and the rows from record 3 on.
inline void make_disk_table(const std::string& name, const std::string& widths, const std::string& titles,
                            const Rows& rows) {
  ASSERT_TRUE(CreateTableFromWidthStr2(name, widths));
  BaseFObj t;
  ASSERT_TRUE(t.Open(name));
  ASSERT_TRUE(t.InitHeader(titles));
  append_rows(t, rows);
}

// The cells of records first .. last of a table on disk (last -1: to its last
// record); none when its data file is not there or cannot be opened.
inline Rows disk_table_rows(const std::string& name, int32_t first, int32_t last = -1) {
  Rows rows;
  if (!DataFilePresent(name)) return rows;
  BaseFObj t;
  if (!t.Open(name)) return rows;
  if (last < 0 || last > t.LastRecord) last = t.LastRecord;
  for (int32_t r = first; r <= last; ++r) {
    std::vector<std::string> cells;
    for (int32_t c = 1; c <= t.column_count(); ++c) {
      std::string cell;
      t.GetCell(r, c, cell);
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

// The data rows (from record 3 on) of a disk table, each cell trimmed, as the
// table layer reads them; none when the table is missing or cannot be opened.
inline Rows disk_table_rows(const std::string& name) {
  Rows out;
  BaseFObj t;
  if (!platform::file_exists(name) || !t.Open(name)) return out;
  for (int32_t r = 3; r <= t.LastRecord; ++r) {
    std::vector<std::string> row;
    for (int32_t c = 1; c <= t.column_count(); ++c) {
      std::string cell;
      t.GetCell(r, c, cell);
      row.push_back(TrimStr(cell));
    }
    out.push_back(row);
  }
  return out;
}

}  // namespace orvel::data::testing
