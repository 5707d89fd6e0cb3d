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

// ---- The parts of a page (what ProduceA4Document is made of) ----

// The seller's data from the parameter file, the client's part of the page
// and the delivery and order data for the addition (texts cut to the widths
// given).
struct A4SellerRec {
  std::string Name, VATNumber, Eik, City;  // 30 each
  std::string Address, MOL, Issuer;        // 80 each
  std::string BankName, BankCode, Account;  // 30 each
  std::string SourceStore, Order, DispatchNote, Waybill;  // 30 each
  std::string VatBasis;                     // 255: ДДС_ОСНОВАНИЕ
  std::string ClientName, ClientVATNumber, ClientEik, ClientCity;  // 30 each
  std::string ClientAddress, ClientMOL, ClientRecipient;           // 80 each
  std::string DeliveryAddress, DeliveryDate, Vehicle, DeliverySite;  // 30 each
};
extern A4SellerRec SellerData;

// The texts of the page.
struct A4DocumentRec {
  std::string Name, Number, Date;       // 80, 30, 30
  std::string SaleNumberText, UNPText;  // 255 each
  std::string PaymentText;              // an HTML fragment: the payment kind and the combined payment's lines
  std::string PaymentDays, PaymentDate, TaxEventDate;       // 30 each
  std::string TaxBase, VatRate, VatSum, SumToPay;           // 30 each
  std::string VatBasisText;                                 // 255
  std::string AdditionFile;                                 // 80: ДОПЪЛНЕНИЕ
  std::string CheckIdentifier;                              // 80
  std::array<std::string, 5> Parameters;                    // 80 each
};
extern A4DocumentRec A4DocumentData;
// The sale reference's and the УНП's captions, and the line breaks that keep
// the payment's caption beside the combined payment's extra lines.
extern std::string SaleNumberPrefix, UNPPrefix, PaymentLineBreaks;
// The goods table of the page (HTML).
extern std::string GoodsTableHtml;

// The text with & < > " ' written as HTML entities.
std::string HtmlEscape(const std::string& text);

// Reads the parameter file into SellerData (cleared first) and into the
// payment days, the VAT basis and the addition's name of A4DocumentData.
// Nothing is read when the file is missing. "" or the message of a read error.
std::string LoadFirmData();

// One placeholder of a template and the HTML that replaces it.
struct A4Placeholder {
  std::string Name;  // "@ЗАГЛАВИЕ"
  std::string Html;  // escaped text, or a fragment the program built
};
// The placeholders of the document template (mode 1) or of the addition
// (mode 2) with their values from SellerData, A4DocumentData and the rest.
std::vector<A4Placeholder> A4Placeholders(int mode);
// One template line filled: read once left to right, each known placeholder
// lying wholly within the first 255 characters is replaced and the reading
// goes on after it in the template; the inserted text is never read again.
std::string FillTemplateLine(const std::string& line, const std::vector<A4Placeholder>& placeholders);
// Fills the template file input into output (both in INVOICEDATA or named
// with their folder): each line trimmed and filled, written with CR LF; the
// output is written whole or not at all. "" or the message of what failed.
std::string ProcessTemplate(const std::string& input, const std::string& output, int mode);

// The goods table for "@ДОКУМЕНТ_СЪДЪРЖАНИЕ": a row per goods row (one empty
// row without goods) and the total (with a "-" for a storno, type "6").
std::string BuildGoodsTable(const std::vector<A4GoodsRow>& goods, const data::DocumentRec& document);
// The stamp: empty when StampFlag is 0; kind 1 the caption "ОРИГИНАЛ", kind 0
// the style lines that put ORIGINAL.JPG behind the page.
std::string StampText(int kind);
// The filled addition (ADDITIONHTML.TXT, each line after a CR LF) when the
// page has one; empty otherwise.
std::string LoadAddition();
// The combined payment's lines ("<br>" and name:amount each, ":-" for a
// storno); PaymentLineBreaks gets a "<br>" per line.
std::string PaymentPartsText(const A4Input& input);
// The sale numbers of the receipts an invoice is made over, joined by ", ".
std::string InvoiceReceiptList(const A4Input& input);
// Fills A4DocumentData from the input and the values the callers set, then
// writes the addition and INVOICE.HTML. "" or the refusal's message.
std::string BuildDocumentData(const A4Input& input);

// "*RS*" and the check identifier of the page: the UTC time stamp (14 digits),
// the seller's ЕИК, the УНП's 7-digit sequence and the amount to pay in
// stotinki (7 digits), scrambled when all of it is digits, plain otherwise.
std::string BuildCheckIdentifier(const std::string& unp, const std::string& sumToPay);
// The digits permuted by their position, and back; a text holding anything
// but the ten digits comes back as it is.
std::string ScrambleDigits(const std::string& text);
std::string UnscrambleDigits(const std::string& text);

}  // namespace orvel::documents
