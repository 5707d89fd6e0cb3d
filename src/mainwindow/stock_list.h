// The stock table as the sale screen reads it: the lookup of a code or a
// barcode, and the stock list StockBox with its searches; also the search in
// the list of earlier documents DBox.
//
// The stock table (data::stock, a disk table): kCode (CodeFieldWidth wide,
// stored as CodeFieldWidth - 1 digits with leading zeros and kept sorted),
// kName (its end carries the department letter and the unit), kPrice (first
// word), kBarcode, kActive ("1"). Records 1 and 2 are the titles and the rule.
// StockBox holds one item per record from record 1 on, so item i shows record
// i + 1.
#pragma once

#include <cstdint>
#include <string>

#include "data/schema.h"
#include "platform/ui/controls.h"

namespace orvel::mainwindow {

// The receipts the storno is chosen from, as the list of earlier documents
// shows them (the receipts report's table); the invoices of a credit note are
// the invoices register's copy, data::ReportCopyName(data::invoice_register::kKind).
inline const std::string kReceiptListTable = data::ReportTableFile(1);

// The stock record a search found, with the stock table current meanwhile:
// the constructor pushes it unless it is already the current table, the
// destructor pops what it pushed. Ok() is false when it cannot be opened.
class StockTableScope {
 public:
  StockTableScope();
  ~StockTableScope();
  StockTableScope(const StockTableScope&) = delete;
  StockTableScope& operator=(const StockTableScope&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool pushed_ = false;
};

// Looks value up in the stock table: the code column (for a column of 0 or
// less: the last column, any other: that column). The code column: the value
// left-padded with "0" to CodeFieldWidth - 1 characters, found by binary search over the data
// records. Any other column: the first record after startRow whose cell equals
// the value, both trimmed and upper-cased. A record whose active cell is not
// "1" counts as not found, and an empty (or blank) value finds nothing.
// Returns the record, or 0; when found, CurStockRow (data/table_stack.h) :=
// the record's text.
int32_t FindStockRow(int32_t startRow, const std::string& value, int32_t column);

// The record of a stock code by binary search over the data records of the
// code column (the code left-padded with "0" as the column stores it), whatever
// its active flag; 0 when absent.
int32_t FindStockCodeRecord(const std::string& code);

// The search column of a code text as the code entry chooses it: a text that
// reads as a number of at least 0 is a code (data::stock::kCode) when it is
// shorter than CodeFieldWidth, else a barcode (data::stock::kBarcode); any
// other text: 0 (the last column).
int32_t StockSearchColumn(const std::string& text);

// The same search for a code text (data::stock::kCode when the text has at
// most CodeFieldWidth + 1 characters, else data::stock::kBarcode): the found
// record's text, trimmed, or empty.
std::string LookupStockByCode(const std::string& code);

// Only when the stock table exists and no table error is pending: empties the
// list, with fill adds one item per record of the stock table (the list draws
// each item from its record), and in every case takes CodeFieldWidth (the code
// column's width) and CodeFieldEnd (code and name widths) from its layout.
void LoadStockList(platform::ui::ListBox& list, bool fill);

// "/": the list toggles. Shown: filled when empty, sized down to the bottom of
// SumPanel, focused with nothing selected, then the first record whose code
// contains StockSearchText selected (ShowStockFrom(0)); the button bar
// refreshed. Hidden: the input line focused.
void ShowStockList(const std::string& searchText);
// For 0 <= index < item count - 1: from the item index on, selects the next
// item whose code contains StockSearchText, or keeps the previous selection.
void ShowStockFrom(int32_t index);
// The first record after record fromRecord whose cell of column contains text
// (upper-cased); 0 when none.
int32_t FindStockListIndex(int32_t fromRecord, const std::string& text, int32_t column);
// F3 in the stock list: the name searched downwards from the current item.
void StockListSearchNext();
// F3 in the list of earlier documents (InputState 6 or 33): a number searched
// in column 1, else column 3, from the item after the selected one.
void DocumentListSearch();

}  // namespace orvel::mainwindow
