/*
 * Turns a sale into the HTML page of an invoice, receipt or credit note and opens it. Data runs
 * from the cashier's state or a caller's A4Input through ProduceA4Document, which makes the
 * folder, loads the seller's data and then has BuildDocumentData work out the texts and run the
 * templates. The steps share SellerData, A4DocumentData and a few text globals that the templates
 * draw on, so their order matters. Failure travels as a message text, with the empty string for
 * success.
 */
#include "documents/a4_document.h"

#include <cmath>

#include "data/dates.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "documents/a4_files.h"
#include "documents/document_state.h"
#include "documents/save_dialog.h"
#include "mainwindow/basket.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace orvel::documents {

int64_t InvoiceDocNumber = 0;
int32_t DocReceiptNumber = 0;
std::string DocSaleNumberText;
uint8_t RecreatedDocumentFlag = 0;
std::string InvoiceRefText;
uint8_t StampFlag = 0;
std::array<std::string, 5> A4Parameters;

namespace {

// The digits in the order the check identifier's permutation uses.
constexpr char kScrambleTable[] = "7315904628";

std::string Cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

bool IsType(const A4Input& input, char type) { return !input.Document.DocType.empty() && input.Document.DocType[0] == type; }

bool AllDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string InvalidDate(const std::string& date) { return "Невалидна дата "_cp + date; }

}  // namespace

// Resets just the values callers set; SellerData and A4DocumentData keep what the last page left
// in them.
void ClearA4Values() {
  InvoiceDocNumber = 0;
  DocReceiptNumber = 0;
  DocSaleNumberText.clear();
  RecreatedDocumentFlag = 0;
  InvoiceRefText.clear();
  StampFlag = 0;
  for (std::string& p : A4Parameters) p.clear();
}

A4Input A4InputFromCurrentSale() {
  A4Input input;
  input.Document = data::CurrentDocument;
  input.Client = data::CurrentClient;
  input.Receipt = ReceiptDocumentFlag != 0;
  mainwindow::InvoiceGoodsRow row;
  // The braces fill A4GoodsRow by position, so this order must follow its fields: Number becomes
  // Position, Department becomes TaxGroup and UnitPrice becomes Price.
  while (mainwindow::FillInvoiceGoodsRow(row))
    input.Goods.push_back({row.Number, row.Code, row.Name, row.Department, row.Unit, row.Quantity, row.UnitPrice,
                           row.Value, row.Discount});
  // The invoice rows of an invoice over earlier receipts: one per receipt.
  const std::string sample = data::RegisterSampleFile(data::invoice_register::kKind);
  if (IsType(input, '7') && data::VDiskContains(sample) && data::VDiskOpenTable(sample)) {
    data::VTableObj& t = *data::CurrentVTable;
    for (int32_t r = 1; r <= t.LastRecord && !data::ErrorPending(); ++r) {
      std::string sale;
      t.GetCell(r, data::invoice_register::kSaleNumber, sale);
      // The table's empty title record and blank rows name no receipt.
      sale = data::TrimStr(sale);
      if (!sale.empty()) input.ReceiptSales.push_back(sale);
    }
    // Pairs with the successful open above and stands outside the loop, so it also runs when a
    // pending error ends the reading early.
    data::VDiskPopCurrent();
  }
  input.StornoSourceKey = StornoSourceKey;
  input.StornoSourceDate = StornoSourceDate;
  input.StornoSourceNumber = StornoSourceNumber;
  input.StornoSourceUNP = StornoSourceUNP;
  if (!OrderOperatorKey.empty()) input.OrderPaymentDate = OrderHeader.PaymentDate;
  input.VatRate = mainwindow::VatRate;
  input.VatIncluded = data::VatIncluded;
  return input;
}

// Shifts each digit by its place, counted from 1, and looks the result up in the table. A '2' in
// front gives index 2 + 0 + 1 = 3 and becomes '5'; at place ten the shift is 0 again.
std::string ScrambleDigits(const std::string& text) {
  if (!AllDigits(text)) return text;
  std::string out = text;
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = kScrambleTable[(static_cast<std::size_t>(text[i] - '0') + i + 1) % 10];
  return out;
}

std::string UnscrambleDigits(const std::string& text) {
  if (!AllDigits(text)) return text;
  std::string out = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t p = static_cast<std::size_t>(std::string_view(kScrambleTable).find(text[i]));
    // Takes the shift off the table index; the added 10 keeps the unsigned difference from going
    // below zero. A '5' in front has index 3, and (3 + 10 - 1) % 10 gives back 2.
    out[i] = static_cast<char>('0' + (p + 10 - (i + 1) % 10) % 10);
  }
  return out;
}

std::string BuildCheckIdentifier(const std::string& unp, const std::string& sumToPay) {
  const platform::SYSTEMTIME now = platform::GetSystemTimeUtc();
  const std::string stamp = data::IntToStrZeroPad(now.wYear, 4) + data::IntToStrZeroPad(now.wMonth, 2) +
                            data::IntToStrZeroPad(now.wDay, 2) + data::IntToStrZeroPad(now.wHour, 2) +
                            data::IntToStrZeroPad(now.wMinute, 2) + data::IntToStrZeroPad(now.wSecond, 2);
  // Offset 14 is where the last group starts: DT123456-0007-0000124 gives 0000124. A text of 14
  // characters or fewer gives no sequence and a shorter identifier.
  const std::string sequence = unp.size() > 14 ? unp.substr(14, 7) : std::string();
  // In stotinki, halves to even (the rounding mode in force is to nearest).
  const double stotinki = std::nearbyint(std::fabs(data::NumberOrZero(sumToPay) * 100));
  // The cap keeps the cast within int64_t. 120.00 becomes 0012000, and so does the -120.00 of a
  // storno, its sign having been dropped.
  const std::string amount = data::IntToStrZeroPad(static_cast<int64_t>(std::min(stotinki, 9e15)), 7);
  const std::string plain = stamp + SellerData.Eik + sequence + amount;
  const std::string scrambled = ScrambleDigits(plain);
  // The scrambled form is used only if it can be turned back into the plain one; a letter in the
  // seller's number, such as a BG prefix, leaves the whole text plain.
  return "*RS*" + (AllDigits(plain) && UnscrambleDigits(scrambled) == plain ? scrambled : plain);
}

// Appends to PaymentLineBreaks, so the caller empties it first. Items are split at blanks, and a
// run of blanks adds no line; for a storno A:1.00 becomes A:-1.00, while an item without a colon
// stays unsigned.
std::string PaymentPartsText(const A4Input& input) {
  std::string text;
  std::string parts = input.Document.PaymentParts;
  std::size_t start = 0;
  while (start < parts.size()) {
    std::size_t end = parts.find(' ', start);
    if (end == std::string::npos) end = parts.size();
    std::string item = parts.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    if (IsType(input, '6')) {
      const std::size_t colon = item.find(':');
      if (colon != std::string::npos) item = item.substr(0, colon) + ":-" + item.substr(colon + 1);
    }
    text += "<br>" + HtmlEscape(item);
    PaymentLineBreaks += "<br>";
  }
  return text;
}

std::string InvoiceReceiptList(const A4Input& input) {
  std::string list;
  for (const std::string& sale : input.ReceiptSales) list += (list.empty() ? "" : ", ") + sale;
  return list;
}

// A refused date returns before this function touches a file, but A4DocumentData may be partly
// filled by then. LoadFirmData must have run: the payment days, VAT basis, addition name and
// seller's number are read from what it stored.
std::string BuildDocumentData(const A4Input& input) {
  A4DocumentRec& d = A4DocumentData;
  const data::DocumentRec& doc = input.Document;
  const bool storno = IsType(input, '6');
  const bool overReceipts = IsType(input, '7');

  // Name and number.
  d.Name = "ФАКТУРА"_cp;
  d.Number = data::IntToStrZeroPad(InvoiceDocNumber, 10);
  if (input.Receipt) {
    d.Name = "РАЗПИСКА"_cp;
    d.Number = data::IntToStrZeroPad(DocReceiptNumber, 7);
  }
  if (storno) d.Name = input.Receipt ? "СТОРНО РАЗПИСКА"_cp : "КРЕДИТНО ИЗВЕСТИЕ"_cp;
  if (RecreatedDocumentFlag != 0) d.Name = Cut("ПРЕСЪЗДАДЕН ДОКУМЕНТ - "_cp + d.Name, 80);
  d.Date = Cut(InvoiceRefText.empty() ? doc.CloseDate : InvoiceRefText, 30);
  if (!data::IsValidDateStr(d.Date)) return InvalidDate(d.Date);

  // What the document refers to.
  if (overReceipts) {
    // The captions and texts are globals that outlive a page, so each branch sets all four.
    SaleNumberPrefix = "за бон номер:"_cp;
    UNPPrefix.clear();
    d.SaleNumberText = Cut(InvoiceReceiptList(input), 255);
    d.UNPText.clear();
  } else if (storno) {
    if (!input.StornoSourceKey.empty()) {
      SaleNumberPrefix = input.Receipt ? "към разписка:"_cp : "към фактура:"_cp;
      d.SaleNumberText = input.StornoSourceKey;
      if (!input.StornoSourceDate.empty()) d.SaleNumberText += " / " + input.StornoSourceDate;
    } else {
      SaleNumberPrefix = "към бон номер:"_cp;
      d.SaleNumberText = input.StornoSourceNumber;
    }
    d.SaleNumberText = Cut(d.SaleNumberText, 255);
    UNPPrefix = "унп:"_cp;
    d.UNPText = Cut(input.StornoSourceUNP, 255);
  } else {
    SaleNumberPrefix = "продажба номер:"_cp;
    UNPPrefix = "унп:"_cp;
    d.SaleNumberText = Cut(DocSaleNumberText, 255);
    d.UNPText = Cut(doc.UNP, 255);
  }

  // The payment.
  std::string kind;
  if (input.Client.PaymentCode != 0) data::PaymentKindName(input.Client.PaymentCode, kind);
  // Escaped here because PaymentText is already an HTML fragment when the template takes it; code
  // 0 or a code that yields no name falls back to cash.
  d.PaymentText = HtmlEscape(kind.empty() ? "БРОЙ"_cp : kind);
  PaymentLineBreaks.clear();
  if (input.Client.PaymentCode == 'X' && !doc.PaymentParts.empty()) d.PaymentText += PaymentPartsText(input);

  // The dates.
  d.TaxEventDate = overReceipts ? doc.CloseDate : data::EarlierDate(doc.DocDate, d.Date);
  if (!data::IsValidDateStr(d.TaxEventDate)) return InvalidDate(d.TaxEventDate);
  if (!data::DatePlusDays(d.TaxEventDate, data::StrToIntOrZero(d.PaymentDays), d.PaymentDate))
    return InvalidDate(d.TaxEventDate);
  if (!input.OrderPaymentDate.empty()) {
    if (!data::IsValidDateStr(input.OrderPaymentDate)) return InvalidDate(input.OrderPaymentDate);
    d.PaymentDate = Cut(input.OrderPaymentDate, 30);
  }
  SellerData.Issuer = Cut(doc.OperatorName, 80);

  // VAT and the amounts.
  if (input.VatIncluded == 1)
    d.VatBasisText = input.VatRate == 0 ? SellerData.VatBasis : "* Цените са с включен ДДС"_cp;
  else
    d.VatBasisText.clear();
  // Split as the payments register splits the total, so that the page's base
  // and VAT add up to the sum to pay and its VAT is the register's.
  double base = 0, vat = 0;
  data::SplitVatAtRate(base, vat, input.VatRate, doc.Total);
  d.SumToPay = data::FloatToDecimalsStr(doc.Total, 2);
  d.VatRate = data::FloatToDecimalsStr(input.VatRate, 2);
  d.TaxBase = data::FloatToDecimalsStr(base, 2);
  d.VatSum = data::FloatToDecimalsStr(vat, 2);
  // Signs go on after the split, so a storno shows the sale's own figures negated: 120.00 at 20 %
  // gives -100.00, -20.00 and -120.00. Trimming keeps the sign next to the first digit.
  if (storno)
    for (std::string* amount : {&d.TaxBase, &d.VatSum, &d.SumToPay}) *amount = "-" + data::TrimStr(*amount);

  // The client.
  const data::ClientRec& c = input.Client;
  SellerData.ClientName = Cut(c.Name, 30);
  SellerData.ClientVATNumber = Cut(c.VATNumber, 30);
  SellerData.ClientEik = Cut(c.Bulstat, 30);
  SellerData.ClientCity = Cut(c.City, 30);
  SellerData.ClientAddress = Cut(c.Address, 80);
  SellerData.ClientMOL = Cut(c.MOL, 80);
  SellerData.ClientRecipient = Cut(c.Recipient, 80);

  GoodsTableHtml = BuildGoodsTable(input.Goods, doc);
  d.CheckIdentifier = Cut(BuildCheckIdentifier(doc.UNP, d.SumToPay), 80);
  for (std::size_t i = 0; i < d.Parameters.size(); ++i) d.Parameters[i] = Cut(A4Parameters[i], 80);

  // The addition, when its file is a plain name in INVOICEDATA that exists,
  // then the page.
  const std::string filled = A4FileName(kFilledAdditionFile);
  // A filled addition left from an earlier run could otherwise be taken into this page.
  platform::delete_file(filled);
  const std::string addition = data::TrimStr(d.AdditionFile);
  std::string message;
  if (IsPlainA4FileName(addition) && platform::file_exists(A4FileName(addition)))
    message = ProcessTemplate(A4FileName(addition), filled, 2);
  // The addition goes first because the page's template pulls in its filled text. A missing or
  // refused addition is no error, but a failed fill stops the page.
  if (message.empty()) message = ProcessTemplate(A4FileName(kTemplateFile), A4FileName(kInvoiceHtmlFile), 1);
  platform::delete_file(filled);
  return message;
}

std::string ProduceA4Document(const A4Input& input) {
  std::string message = EnsureA4Files();
  // Loading clears SellerData, so it has to come before BuildDocumentData adds the client and
  // issuer to it.
  if (message.empty()) message = LoadFirmData();
  if (message.empty()) message = BuildDocumentData(input);
  if (!message.empty()) return message;
  // The page is made; a desktop without a program for it leaves it in
  // INVOICEDATA, where it can be opened by hand.
  platform::shell_open(platform::to_system_path(platform::full_path(A4FileName(kInvoiceHtmlFile))));
  return std::string();
}

void RemoveA4Page() { platform::delete_file(A4FileName(kInvoiceHtmlFile)); }

}  // namespace orvel::documents
