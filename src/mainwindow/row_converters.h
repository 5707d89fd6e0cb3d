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
// (register 3) into basket row row: UNP := its column 1 (and StornoDocNumber
// := column 2 while it is below 0); code column 3, its barcode from STOKI.TLK,
// name column 4, quantity column 5 to 3 decimals, unit price column 6 (times
// the VAT factor of column 8 when prices include VAT, VatRate := that rate),
// discount column 7, and the value data::ComputeLineAmounts gives them.
void ItemRowToGrid(const data::VTableObj& table, const std::string& record, int32_t row, TSGrid& grid);

// A record of the service sums table (register 101) into basket row row: the
// code ServiceCashItemCode with its stock name, quantity " 1", unit price and
// value the record's column 4.
void ServiceRowToGrid(const data::VTableObj& table, const std::string& record, int32_t row, TSGrid& grid);

// A record of the payments table (register 2, row row of the table's rows)
// into the document's payment fields, only when its column 1 is the document's
// UNP: one row gives the client's payment code, name and paid amount; several
// make a combined payment "X" with PaymentParts "name:amount ...".
void PaymentRowToDocument(const data::VTableObj& table, const std::string& record, int32_t row);

// Around the reading of a working table into the basket grid: the grid's rows
// and the view reset and Total := 0 before; the cursor on the last row and
// LineCount := the grid's row count after.
void BeginGridReload(TSGrid& grid);
void EndGridReload(TSGrid& grid);

}  // namespace orvel::mainwindow
