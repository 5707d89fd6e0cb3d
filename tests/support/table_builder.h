// Test support: small tables built by code, with given rows.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/vdisk.h"

namespace orvel::data::testing {

using Rows = std::vector<std::vector<std::string>>;

// An in-memory table name with the widths, its header of titles and the rows
// (cells of columns 1, 2, ... in order) from record 3 on.
inline void make_vtable(const std::string& name, const std::string& widths, const std::string& titles,
                        const Rows& rows) {
  VDiskCreateTableFromWidthStr(name, widths);
  ASSERT_TRUE(VDiskOpenTable(name));
  VTableObj& t = *CurrentVTable;
  t.InitHeader(titles, 1);
  for (const auto& row : rows) {
    t.FillBuffer(' ');
    for (std::size_t c = 0; c < row.size(); ++c) t.PutCell(static_cast<int32_t>(c + 1), row[c]);
    t.WriteRecord(t.LastRecord + 1);
  }
  VDiskPopCurrent();
}

}  // namespace orvel::data::testing
