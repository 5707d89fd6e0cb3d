// The A4 documents: invoices, receipts of the "разписка" kind, credit notes
// and storno receipts made as an HTML page (INVOICE.HTML) that the desktop's
// browser opens. The page is filled from text files in the folder INVOICEDATA
// of the data directory: the parameter file with the seller's data, the HTML
// template with "@" placeholders and an optional HTML addition; each is
// written from its built-in form when it is missing.
//
// The document a page is made of is handed in whole (A4Input), so that a page
// can be made again from the registers without touching the cashier's open
// sale. Every value the engine inserts into the page is HTML-escaped; a
// template line is read once, left to right, and inserted text is never
// scanned again for placeholders. A step that fails (a file that cannot be
// written, a date that is no date) refuses the page with a message and leaves
// the document as it was. Texts are Windows-1251.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/client_record.h"
#include "data/document_record.h"

namespace orvel::documents {

// ---- The files (in INVOICEDATA below the data directory) ----
inline constexpr const char* kInvoiceDataFolder = "INVOICEDATA";
inline constexpr const char* kParametersFile = "InvioceParameters.TXT";  // spelled so
inline constexpr const char* kTemplateFile = "INVSAMPLE.TXT";
inline constexpr const char* kDefaultAdditionFile = "INVOICEADDITION.TXT";
inline constexpr const char* kFilledAdditionFile = "ADDITIONHTML.TXT";  // temporary
inline constexpr const char* kInvoiceHtmlFile = "INVOICE.HTML";

// The values the callers set before a page is made (the save dialog, the
// re-creation of an invoice, the order import).
extern int64_t InvoiceDocNumber;       // the invoice's number (10 digits on the page)
extern int32_t DocReceiptNumber;       // the receipt document's number (7 digits)
extern std::string DocSaleNumberText;  // the sale number printed on the page (30)
extern uint8_t RecreatedDocumentFlag;  // 1: the heading gets "ПРЕСЪЗДАДЕН ДОКУМЕНТ - "
extern std::string InvoiceRefText;     // the document date when one is given (255)
extern uint8_t StampFlag;              // 1: the stamp "ОРИГИНАЛ" ("Оригинал" ticked)
// The order's five parameters P1 .. P5 (80 characters each, plain text).
extern std::array<std::string, 5> A4Parameters;

// Forgets every A4 value above (the document is reset).
void ClearA4Values();

// One row of the page's goods table, as texts.
struct A4GoodsRow {
  std::string Position, Code, Name, TaxGroup, Unit, Quantity, Price, Value, Discount;
};

// The document a page is made of.
struct A4Input {
  data::DocumentRec Document;  // DocType, Total, UNP, DocDate, CloseDate, OperatorName, PaymentParts
  data::ClientRec Client;      // PaymentCode and the client's data
  bool Receipt = false;        // a receipt of the "разписка" kind (ReceiptDocumentFlag)
  std::vector<A4GoodsRow> Goods;
  // For an invoice over earlier receipts (type "7"): the sale numbers of its
  // invoice rows, in order.
  std::vector<std::string> ReceiptSales;
  // The document a storno or credit note reverses.
  std::string StornoSourceKey, StornoSourceDate, StornoSourceNumber, StornoSourceUNP;
  // The order's payment date, when an order gives one.
  std::string OrderPaymentDate;
  // The document's VAT rate and whether prices include VAT (1).
  double VatRate = 0;
  int32_t VatIncluded = 1;
};

// The sale in hand as an A4Input: CurrentDocument, CurrentClient,
// ReceiptDocumentFlag, the basket's lines, the invoice rows of UF_SAMPLE (type
// "7"), the storno source, the order's payment date and the VAT settings.
A4Input A4InputFromCurrentSale();

// Makes the folder and writes each of the three files from its built-in form
// when it is missing. "" on success, else the message of what failed.
std::string EnsureA4Files();

// Makes INVOICE.HTML from the input and the values above and opens it with the
// desktop's program. "" on success, else the refusal's message (nothing is
// opened, the document is unchanged).
std::string ProduceA4Document(const A4Input& input);

// Deletes INVOICE.HTML (an A4 document withdrawn).
void RemoveA4Page();

}  // namespace orvel::documents
