// The sort of a browsed table and the goods summary of the sold positions:
// the rows sorted by a column and, grouped, merged into one row per stock code
// (or name) with the summed quantity and value and the average unit price, in
// the goods summary table (mainwindow::TempTable2Path).
#pragma once

#include <cstdint>
#include <string>

namespace orvel::admin {

// Sorts the rows fromRow .. toRow (fromRow < 0: 3 .. the last record) of the
// table name by keyColumn, as dates (day.month.year) when dateOrder is set,
// else as text. With grouping the key is the stock code (column 3), or the
// goods name (column 4) for summary 2, and the goods summary is built from the
// sorted sold positions: their code, goods, quantity, value and unit price
// columns copied into the summary table, each run of one code (or name)
// merged into a row of sums, the unit price made value / quantity (4
// decimals) where the quantity is not 0, and for summary 3, 4 or 5 the rows
// sorted by quantity, value or unit price. result := the table to show (the
// summary with grouping, else name); ReportRowCount := the summary's last
// record and ReportTotal := 0 with grouping. False when nothing was sorted.
bool SortBrowserTable(const std::string& name, int32_t summary, bool grouping, int32_t keyColumn, bool dateOrder,
                      int32_t fromRow, int32_t toRow, std::string& result);

}  // namespace orvel::admin
