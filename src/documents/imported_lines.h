// Lines that come from outside the cashier's input (an order file, the
// registers of earlier receipts) made into the lines of the current document:
// collected first in a line buffer of ImportLineRec records, then appended to
// the basket by AddImportedLines, which can also make sure that every line has
// a stock record in STOKI.TLK (creating the item, or updating its price and
// barcode, as the line's flags ask, each change logged). FinishLoadedDocument
// then recalculates, shows and saves the loaded document. Texts are
// Windows-1251.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/disk_table.h"
#include "documents/document_state.h"

namespace orvel::documents {

// The line's flags: store the barcode / the price in the matching stock record.
inline constexpr int32_t kImportStoreBarcode = 1;
inline constexpr int32_t kImportStorePrice = 2;

// One line of the buffer.
struct ImportLineRec {
  std::string Code;      // stock code (STOKI.TLK column 1)
  std::string Name;      // stock name (column 2)
  std::string Barcode;   // barcode (column 4)
  double Quantity = 0;
  double Price = 0;      // unit price
  double Value = 0;      // line value
  std::string Discount;  // "p"/"P" + percent, "a"/"A" + amount, or empty
  // The document-number key ("part_group", optionally ending in "*"); only the
  // first line's counts.
  std::string DocKey;
  int32_t Flags = 0;     // kImportStoreBarcode, kImportStorePrice
};

// The lines in use are records 1 .. OrderHeader.LineCount (documents/document_state.h);
// OrderHeader.ExternalRef's first word is the invoice number, its second the date.

// The line buffer: record i (1 .. OrderHeader.LineCount) is element i - 1.
using ImportLineBuffer = std::vector<ImportLineRec>;

// The largest code among the data rows (records 3 on) of the open table whose
// column reads as a whole number; 0 without one. A new item or client takes
// it + 1, which no row has.
int64_t LargestNumericCode(data::BaseFObj& table, int32_t column);

// Records 1 .. OrderHeader.LineCount appended to the basket of the current
// document, while no table error is pending (an error stops at the next
// record; the lines added so far stay). With touchStock each line first gets
// its stock record: found by its barcode (column 4), else by its name (both
// compared trimmed and upper-cased, data::FindStockByName); not found, a new
// item after the last record with the next code (the largest numeric code + 1,
// then + 2 for the next new item, zero-padded to the code width less one),
// built as the record editor builds one (data::NewStockCells: the name
// upper-cased and padded, no group, the unit data::kNewStockUnit, the price
// with 2 decimals right-aligned in 8 characters, active, created today and no
// other date), and the line takes the name as stored (event "34"); found with
// flags, its price and/or barcode
// stored, active, changed today (event "33"), and the line takes its code;
// found without flags, nothing is written. Without touchStock STOKI.TLK is
// not read or written and every line keeps its own code. Then record 1's
// document-number key is read back into the document, and each line becomes
// basket row LineCount + 1 (number, code, name, quantity, price and value
// centred, discount, barcode) and raises the document's Total by its value.
// The caller recalculates the document.
void AddImportedLines(ImportLineBuffer& buffer, bool touchStock);

// After AddImportedLines: the document recalculated (its lines keep the prices
// they came with unless touchStock, where the stock table's prices, which
// AddImportedLines has just stored, are taken again), the payment kind name
// kept, the payment parts emptied, the labels, the total and the basket shown,
// the invoice number and date taken from OrderHeader.ExternalRef (unless
// takeInvoiceTexts is false: an order keeps the document's own), the
// document saved to the working registers (with the sum of its lines), and
// the input line emptied and focused.
void FinishLoadedDocument(bool touchStock, bool takeInvoiceTexts = true);

// The УНП the next document gets (BuildUNP of UNPNumberText + 1, 7 digits,
// "-"), as the new document takes it.
void NextUNPText(std::string& text);

// The order's lines into the working table of the external-orders register
// (UD_18_X_SAMPLE.TLK, made anew in the in-memory store; this year's register
// made when missing), which the commit files with the document: per line the
// УНП the next document gets, today's date and time, the current client's
// code and name, the line's code, name, quantity, price, the payment letter
// of the document's payment kind, the document key, barcode and discount, the
// operator's code (4 digits) and OrderFileName. The store is saved.
void PrepareImportRecord(const ImportLineBuffer& buffer);

}  // namespace orvel::documents
