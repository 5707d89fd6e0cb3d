/*
 * Rebuilds basket rows and document fields from records of the working tables. A reload of the
 * grid is framed by BeginGridReload and EndGridReload, with the item or service converter called
 * for each record between them. Payments go to CurrentDocument and CurrentClient instead of the
 * grid, and are taken only when their UNP equals the document's, which ItemRowToGrid sets; items
 * therefore have to be read before payments. VatRate is shared state as well and keeps the rate of
 * the last item converted.
 */
#include "mainwindow/row_converters.h"

#include <algorithm>

#include "data/client_record.h"
#include "data/dataset.h"
#include "data/disk_table.h"
#include "data/line_amounts.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/basket.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/layout.h"
#include "mainwindow/stock_list.h"

namespace orvel::mainwindow {

namespace {

namespace items_register = data::items_register;
namespace payments_register = data::payments_register;
namespace service_register = data::service_register;

// A column outside the table gives an empty text, which the callers then read as 0 or as an empty
// cell.
std::string CellOf(const data::VTableObj& table, const std::string& record, int32_t col) {
  std::string text;
  if (col >= 1 && col <= table.column_count()) table.ExtractCell(record, col, text);
  return text;
}

// A cell of the stock record of a code (found whatever its active flag).
std::string StockCellOfCode(const std::string& code, int32_t col) {
  // The stock table is the current table only through this scope, so the lookup and the cell read
  // must both stay inside it. A table that does not open and a code that is not found both give
  // "".
  StockTableScope scope;
  if (!scope.Ok()) return "";
  const int32_t row = FindStockCodeRecord(code);
  std::string text;
  if (row > 0) data::CurrentTable()->GetCell(row, col, text);
  return text;
}

}  // namespace

void ItemRowToGrid(const data::VTableObj& table, const std::string& record, int32_t row, TSGrid& grid) {
  DocumentRec& doc = CurrentDocument;
  doc.UNP = data::CutStr(CellOf(table, record, items_register::kUnp), data::kDocText80);
  // A negative number means that none is set yet. The first row with a readable sale number sets
  // it; an unreadable one leaves the field for the next row to try.
  if (doc.StornoDocNumber < 0) {
    int32_t number = 0;
    int bad = 0;
    data::StrToIntTrim(CellOf(table, record, items_register::kSaleNumber), number, bad);
    if (bad == 0) doc.StornoDocNumber = number;
  }
  const std::string code = data::TrimStr(CellOf(table, record, items_register::kCode));
  const std::string barcode = data::TrimStr(StockCellOfCode(code, data::stock::kBarcode));
  const std::string name = CellOf(table, record, items_register::kName);
  // Quantities keep three decimals.
  const double quantity = data::RoundFloat(3, data::NumberOrZero(CellOf(table, record, items_register::kQuantity)));
  // Must be set before the price below is worked out, since the sold price depends on the rate.
  VatRate = data::NumberOrZero(CellOf(table, record, items_register::kVatRate));
  const double unit_price = data::NumberOrZero(CellOf(table, record, items_register::kUnitPrice));
  const std::string price_text = PriceText(data::SoldPriceOfUnitPrice(unit_price, VatRate));
  const std::string discount = data::TrimStr(CellOf(table, record, items_register::kDiscount));
  // The value as the basket computes it, so a rebuilt line shows what the
  // working row was written from.
  const data::LineAmounts a =
      data::ComputeLineAmounts(data::FloatToStrTrimmed(quantity), price_text, discount);
  const std::string value_text = data::FloatToDecimalsStr(a.Gross, 2);

  grid.SetCell(kBasketCode, row, code);
  grid.SetCell(kBasketName, row, name);
  grid.SetCell(kBasketQuantity, row, data::CenterFloatStr(grid.Widths[kBasketQuantity], quantity));
  grid.SetCell(kBasketPrice, row, data::CenterStr(price_text, grid.Widths[kBasketPrice]));
  grid.SetCell(kBasketValue, row, data::CenterStr(value_text, grid.Widths[kBasketValue]));
  grid.SetCell(kBasketDiscount, row, discount);
  grid.SetCell(kBasketBarcode, row, barcode);
}

void ServiceRowToGrid(const data::VTableObj& table, const std::string& record, int32_t row, TSGrid& grid) {
  const std::string& code = data::ServiceCashItemCode;
  const std::string amount = data::TrimStr(CellOf(table, record, service_register::kAmount));
  grid.SetCell(kBasketCode, row, code);
  grid.SetCell(kBasketName, row, data::TrimStr(StockCellOfCode(code, data::stock::kName)));
  // With a quantity of one, the amount serves as both price and value.
  grid.SetCell(kBasketQuantity, row, " 1");
  grid.SetCell(kBasketPrice, row, amount);
  grid.SetCell(kBasketValue, row, amount);
  grid.SetCell(kBasketDiscount, row, "");
  grid.SetCell(kBasketBarcode, row, "");
}

// Call it for the rows in rising order from 1: row 1 clears the parts and the paid amount, and the
// later rows add to them.
void PaymentRowToDocument(const data::VTableObj& table, const std::string& record, int32_t row) {
  DocumentRec& doc = CurrentDocument;
  if (data::TrimStr(CellOf(table, record, payments_register::kUnp)) != data::TrimStr(doc.UNP)) return;
  const std::string letter_cell = data::TrimStr(CellOf(table, record, payments_register::kPaymentKind));
  // An empty cell gives the character 0 as its letter.
  const char letter = letter_cell.empty() ? '\0' : letter_cell[0];
  const std::string amount_text = data::TrimStr(CellOf(table, record, payments_register::kDue));
  const double amount = data::NumberOrZero(amount_text);
  std::string name;
  data::PaymentKindName(letter, name);
  doc.PaymentKindName = data::CutStr(name, data::kDocText255);
  data::ClientRec& client = data::CurrentClient;
  if (row == 1) {
    doc.PaymentParts.clear();
    client.PaidAmount = 0;
  }
  // The working table's rows are records 1 .. last.
  const int32_t rows = table.LastRecord;
  // A single payment keeps its own kind, and PaymentParts stays empty as row 1 left it.
  if (rows == 1) {
    client.PaymentCode = letter;
    client.PaymentKindName = name;
    client.PaidAmount = amount;
    return;
  }
  // With several rows each call marks the payment as combined and adds its share. Rows of 30 and
  // 70 give a paid amount of 30 after the first and 100 after the second.
  client.PaymentCode = 'X';
  client.PaidAmount += amount;
  std::string combined;
  data::PaymentKindName('X', combined);
  // Replaces the name of the single kind that was stored further up.
  doc.PaymentKindName = data::CutStr(combined, data::kDocText255);
  // Builds the form that SplitPaymentParts reads. Two rows give "БРОЙ:30 " and then "БРОЙ:30
  // КАРТА:70"; the last row adds no blank. The text is cut at kDocText255.
  doc.PaymentParts = data::CutStr(doc.PaymentParts + name + ":" + amount_text + (row < rows ? " " : ""),
                                  data::kDocText255);
}

// Must run before the first row is written, as it drops the old rows, the view position and the
// total.
void BeginGridReload(TSGrid& grid) {
  grid.RowCount = 1;
  ResetGridView();
  grid.CurrentScreenRow = 1;
  CurrentDocument.Total = 0;
}

void EndGridReload(TSGrid& grid) {
  GridViewRec& view = GridViewState;
  view.CurrentRow = grid.RowCount;
  // Turns the row number into a position on the screen, counted from 1: with 12 rows and TopRow 5
  // the cursor goes to 12 - 5 + 1 = 8.
  int32_t screen_row = view.CurrentRow - view.TopRow + 1;
  // An empty grid has no row to move to.
  if (grid.RowCount > 0) grid.MoveRow(screen_row);
  RepaintBasket();
  // Keeps the count between 0 and kMaxBasketLines whatever the grid holds.
  CurrentDocument.LineCount = std::clamp(grid.RowCount, 0, kMaxBasketLines);
}

}  // namespace orvel::mainwindow
