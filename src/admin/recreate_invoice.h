// Re-creating an A4 document from the registers: the invoice report's print
// button hands the chosen document's number here, and its page is made again
// with the heading "ПРЕСЪЗДАДЕН ДОКУМЕНТ - ".
//
// The document is rebuilt in a record of its own (documents::A4Input) from
// the register copies that the receipt list of the storno leaves
// (PrepareStornoSource): its row in the invoices report, the sold items of
// each of its sales (REPORTS\R18_3.TLK) and their payments
// (REPORTS\R18_2.TLK), each sale found by its УНП. The cashier's open sale is
// never touched: not the basket, the document and its client, the working
// tables, nor the A4 values of its save dialog (those the page reads are set
// for the page and put back afterwards). Texts are Windows-1251.
#pragma once

#include <functional>
#include <string>

#include "documents/a4_document.h"

namespace orvel::admin {

// Makes the page of the rebuilt document: documents::ProduceA4Document (tests
// put their own here to see the document handed over). "" when made, else the
// refusal's message.
extern std::function<std::string(const documents::A4Input& input)> ProduceRecreatedDocument;

// The answer for a number of digits only: an invoice the fiscal device printed.
extern const std::string kDeviceInvoiceRefusal;
// The beginning of the refusal of a document whose register rows cannot be
// turned back into its lines.
extern const std::string kRecreationRefusal;

// Rebuilds the document of the number (the first word of an invoice report
// row: "ф." invoice, "р." receipt document, "к." credit note, "с." storno
// document, then its number) and makes its page:
// - a number of digits only is refused with kDeviceInvoiceRefusal;
// - a number the invoices report of the receipt list's period does not hold
//   makes nothing;
// - a document of several sales is an invoice over earlier receipts (type
//   "7"), with one receipt for each payment row of its sales;
// - a credit note or storno document (type "6") has the lines and payments of
//   the document it names (its "към ф-ра" column), which is its storno source;
// - a sold item without its lines in the registers, or whose quantity, price,
//   discount or VAT rate does not read, refuses the document with a message
//   beginning with kRecreationRefusal; nothing is made.
// The page's own refusal is shown as a message.
void RecreateInvoiceFromRegister(const std::string& number);

}  // namespace orvel::admin
