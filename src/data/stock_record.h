// A new record of the stock table (STOKI.TLK) as the record editor builds
// one, and the search of an item by its name, for the record editor and for
// the lines that come from outside the cashier's input (an order file).
//
// The name cell holds the name, upper-cased, cut and blank-padded to the name
// column's width less 5; then the group (one character) blank-padded to 2;
// then the unit of measure cut and blank-padded to 2. A new record is active
// and carries only its creation date (the first date column); the other two
// dates stay blank. Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/column_index.h"
#include "data/disk_table.h"

namespace orvel::data {

// The unit a new item gets when none is chosen (the record editor's default).
extern const std::string kNewStockUnit;

// What a new item is made of.
struct NewStockItem {
  std::string Code;     // as it is written, zero-padded by the caller
  std::string Name;     // trimmed and upper-cased here
  std::string Group;    // its first character is taken
  std::string Unit;     // its first two characters are taken
  double Price = 0;
  std::string Barcode;  // as given
};

// One cell of a record: its column (from 1) and its text (cut to the column's
// width where it is put).
struct StockCell {
  int32_t Column = 0;
  std::string Text;
};

// The name cell of an item for a name column nameWidth wide (see above).
std::string StockNameCell(const std::string& name, const std::string& group, const std::string& unit,
                          int32_t nameWidth);

// A price as the stock table keeps it: rounded to 2 decimals, written with 2
// decimals, right-aligned in 8 characters (never cut: a longer price keeps
// every digit).
std::string StockPriceText(double price);

// The cells of the new item's record, to be put into a record of blanks: the
// code, the name cell, the price, the barcode, the active flag "1" and today's
// date (day.month.year) as its creation date.
std::vector<StockCell> NewStockCells(const NewStockItem& item, int32_t nameWidth);

// The first record from first on of the open stock table whose name cell
// matches name under compare; failing that, the first whose name cell is the
// one a new item of that name gets without a group and with kNewStockUnit, so
// that an item made from a bare name is found again by it. 0 when neither is
// there or the name is empty (see IndexedFindRow).
int32_t FindStockByName(BaseFObj& table, const std::string& name, int32_t first, KeyCompare compare);

}  // namespace orvel::data
