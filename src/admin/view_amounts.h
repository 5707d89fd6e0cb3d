// Amounts in the register views: the price, tax, value and sum cells of a
// view's rows are shown with the two decimals of the money they are, whatever
// precision the register keeps (a unit price is stored as value / quantity, a
// sale's net and tax as the shortest text of their sums).
// Only what is painted changes; the view's table keeps its texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::admin {

// The columns of the view (BrowserViewId) that hold amounts; none for a view
// that is no register view.
std::vector<int32_t> ViewAmountColumns(int32_t view);

// The text shown for a cell of the view: an amount column's cell that reads
// wholly as a number with two decimals; every other cell as it is.
std::string ViewCellText(int32_t view, int32_t column, const std::string& cell);

}  // namespace orvel::admin
