/*
 * Builds the cells of a new stock record and finds an item by its name. NewStockCells takes the
 * name and price cells from StockNameCell and StockPriceText. FindStockByName uses StockNameCell
 * too, so a change to the cell's layout changes what the search looks for.
 */
#include "data/stock_record.h"

#include <algorithm>

#include "data/dates.h"
#include "data/schema.h"
#include "data/strings.h"
#include "platform/text.h"

namespace orvel::data {

const std::string kNewStockUnit = "БР"_cp;

namespace {

// text cut to width characters and blank-padded to them.
std::string Fit(const std::string& text, int32_t width) {
  std::string s = CopyStr(text, 1, width);
  // A width below 0 becomes 0 here, because a negative size turned into size_t would be huge.
  s.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return s;
}

}  // namespace

std::string StockNameCell(const std::string& name, const std::string& group, const std::string& unit,
                          int32_t nameWidth) {
  // For a width of 30 this gives 25 + 2 + 2 = 29 characters.
  return Fit(UpperCaseStr(TrimStr(name)), nameWidth - 5) + Fit(CopyStr(group, 1, 1), 2) + Fit(unit, 2);
}

std::string StockPriceText(double price) {
  std::string text = FloatToDecimalsStr(RoundFloat(2, price), 2);
  // 12.5 becomes "12.50" and gets three blanks in front.
  if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
  return text;
}

std::vector<StockCell> NewStockCells(const NewStockItem& item, int32_t nameWidth) {
  return {{stock::kCode, item.Code},
          {stock::kName, StockNameCell(item.Name, item.Group, item.Unit, nameWidth)},
          {stock::kPrice, StockPriceText(item.Price)},
          {stock::kBarcode, item.Barcode},
          {stock::kActive, "1"},
          {stock::kDate1, NthWord(TodayStr(), 1)}};
}

int32_t FindStockByName(BaseFObj& table, const std::string& name, int32_t first, KeyCompare compare) {
  // The column count is checked before Columns is indexed below.
  if (TrimStr(name).empty() || !table.Format || table.Format->ColumnCount < stock::kName) return 0;
  const int32_t row = IndexedFindRow(table, stock::kName, name, first, compare);
  if (row > 0) return row;
  const int32_t width = table.Format->Columns[static_cast<std::size_t>(stock::kName)].Width;
  return IndexedFindRow(table, stock::kName, TrimRightStr(StockNameCell(name, "", kNewStockUnit, width)), first,
                        compare);
}

}  // namespace orvel::data
