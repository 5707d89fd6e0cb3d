// Rows of the operator's working register tables turned back into basket rows
// and document fields: the recovery of an open sale rebuilds the basket with
// them, and the basket's paint hook shows what the working tables hold.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::data {
class VTableObj;
}

namespace orvel::mainwindow {

class TSGrid;

// A record (plain text, the layout of table) of the sold-items table
// (data::items_register) into basket row row: UNP := its kUnp (and
// StornoDocNumber := kSaleNumber while it is below 0); kCode with its barcode
// from the stock table, kName, kQuantity to 3 decimals, kUnitPrice (times the
// VAT factor of kVatRate when prices include VAT, VatRate := that rate),
// kDiscount, and the value data::ComputeLineAmounts gives them.
void ItemRowToGrid(const data::VTableObj& table, const std::string& record, int32_t row, TSGrid& grid);

// A record of the service sums table (data::service_register) into basket
// row row: the code ServiceCashItemCode with its stock name, quantity " 1",
// unit price and value the record's kAmount.
void ServiceRowToGrid(const data::VTableObj& table, const std::string& record, int32_t row, TSGrid& grid);

// A record of the payments table (data::payments_register, row row of the
// table's rows) into the document's payment fields, only when its kUnp is the
// document's UNP: one row gives the client's payment code, name and paid amount; several
// make a combined payment "X" with PaymentParts "name:amount ...".
void PaymentRowToDocument(const data::VTableObj& table, const std::string& record, int32_t row);

// Around the reading of a working table into the basket grid: the grid's rows
// and the view reset and Total := 0 before; the cursor on the last row and
// LineCount := the grid's row count after.
void BeginGridReload(TSGrid& grid);
void EndGridReload(TSGrid& grid);

}  // namespace orvel::mainwindow
