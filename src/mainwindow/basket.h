// The basket: the sale lines of the open document in the page of the basket
// grid (Form1->FGrid), rows 1 .. CurrentDocument.LineCount, and the document's
// total in SumPanel. Columns: 0 line number, 1 stock code as stored, 2 stock
// name (its end carries the department letter and the unit), 3 quantity
// (centred), 4 unit price, 5 line value (2 decimals, after the discount), 6
// discount ("p" + percent or "a" + amount, empty for none), 7 barcode.
//
// Every line value, Total and DiscountTotal come from data::ComputeLineAmounts,
// the computation the working registers and the receipt share; quantities are
// kept to three decimals. After every change the operator's working register
// tables are rewritten (Documents.SaveDocumentToRegistersHook), so that an interrupted
// sale survives.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::mainwindow {

class TSGrid;

// The largest basket.
inline constexpr int32_t kMaxBasketLines = 180;

// The basket grid's columns (see the top of this header).
enum BasketColumn : int32_t {
  kBasketCode = 1,
  kBasketName = 2,
  kBasketQuantity = 3,
  kBasketPrice = 4,
  kBasketValue = 5,
  kBasketDiscount = 6,
  kBasketBarcode = 7,
};
inline constexpr int32_t kBasketColumns = 7;
// The basket grid's titles.
extern const std::string kBasketTitles;

// The service item codes: an advance (ServiceKind 1; PaymentItemCode 2 and
// ServiceCashItemCode 3 are those of data/dataset.h). Only the first six
// characters of a line are compared with them.
extern std::string AdvanceItemCode;

// The VAT rate of the document's tax group, set by LoadVatRateForGroup (0 and
// "0" at start).
extern double VatRate;
extern std::string VatRateText;

// The basket grid (nullptr before the sale screen first built it).
TSGrid* BasketGrid();
// Whether the basket has a current line: lines, and the cursor on one of them.
bool HasCurrentLine();
// The current line (GridViewState.CurrentRow clamped to 1 .. LineCount).
int32_t CurrentLine();

// No fiscal device at all: EmulatorMode neither 0 (the device) nor 1 (the
// receipt emulator). Nothing can then be sold, printed or recorded.
bool NoFiscalDevice();

// In emulator mode 1 the emulator takes the documents; only without any
// fiscal device (EmulatorMode neither 0 nor 1) is a sale refused: true and the
// modal message, kind 1 "Не е позволено продаване, запис и печат са блокирани -
// Няма свързано фискално устройство.", kind 2 "Не е позволено, запис и печат са
// блокирани - Няма свързано фискално устройство.".
bool CheckDeviceForSale(int32_t kind);

// While the document's state is kept on disk (Documents.DocumentPendingHook) the lines
// stay as they are: true, with a beep. Every change of the lines asks first.
bool BasketLocked();

// The lines of an invoice over earlier receipts (document type "7") are those
// receipts' lines as they were sold: the page, the invoice rows and a credit
// note on the invoice all come from them. For such a document: true, with the
// modal message "Редовете на фактура върху издадени бонове не могат да се
// променят". Every change of a line asks first (a new line, a quantity, a
// value, a discount, a line entered again at a new price); removing all lines
// is no change of them.
bool LinesFixed();

// An invoice over earlier receipts is made in the session that chose its
// receipts, or not at all: at the log-out and the shut-down its lines are
// removed without a question (none recorded as annulled: they were sold on
// their receipts), so that no later session takes them for a sale. Nothing for
// any other document, nor while the document's state is kept on disk.
void DropInvoiceOverReceipts();

// Adds the stock record (its code is the text of the input line) with the
// quantity: refused at the 181st line ("Твърде много за една кошница"), without
// a device, for a nameless item, a zero value, a unit the quantity does not fit
// or a service line the basket cannot take; ok tells. The first line starts a
// new document. The line becomes the current one; the working tables are
// rewritten.
void AddLineToBasket(std::string& stockRecord, bool& ok, double quantity);

// The line the input line's code and the quantity make: the stock record
// that code finds (stockRecord := its text; a stockRecord given with that
// code in its code cell is taken as found), priceText := the first word of
// its price, valueText and value := quantity x price (2 decimals, in 7
// characters), discountText := empty; ok := the unit fits the quantity, the
// service line is allowed, the name is not empty and the value is not 0.
void ParseBasketLine(double quantity, std::string& stockRecord, std::string& priceText, std::string& valueText,
                     double& value, std::string& discountText, bool& ok);

// Whether the receiver of the sale lines books a line of the stock name with
// the quantity unchanged (device::SaleQuantityKept for the department the line
// is sent with). Otherwise refusal := "Количество " + the quantity + " не се
// приема: фискалното устройство приема до " + the decimals it takes + " знака
// след десетичната точка" and false.
bool DeviceTakesQuantity(const std::string& name, double quantity, std::string& refusal);

// With WrongUnitIsError 0: true. Otherwise the unit the name carries (its last
// three characters of the name field, trimmed) looked up in NOM_MERKI.TLK: not
// described: message, false; flag "1" (whole units): true only for a whole
// quantity, else message, false; "0" or empty: true; any other flag: false.
bool CheckUnitOfMeasure(const std::string& name, double quantity);

// kind := 1, 2 or 3 when the first 6 characters of text are AdvanceItemCode,
// PaymentItemCode or ServiceCashItemCode, else 0; a kind other than 0 is
// stored in ServiceKind, and 3 makes DocType "4".
void ServiceKindOfLine(const std::string& text, int32_t& kind);

// Whether a line of the text may join the basket (an empty text checks the
// lines there): service lines stand alone, one invoice payment at most, a
// service cash document keeps one line, and payments need a named client.
bool CheckServiceCodeLine(const std::string& lineText);

// Recomputes the basket: unit prices and barcodes refreshed from the stock
// table (not when totalText is "-" on entry, nor for an invoice payment, a
// service cash document or an invoice over earlier receipts), the lines
// renumbered and their values, Total and DiscountTotal recomputed;
// totalText := Total with 2 decimals, right-aligned
// in at least 7 characters (never cut), which SumPanel shows.
// The grid is marked for reloading and its scroll bar updated.
void RecalcSaleDocument(TSGrid& grid, std::string& totalText);

// "+" and "-": a whole quantity of the current line stepped by delta (the old
// line recorded as annulled, the discount dropped); newQuantity := the result,
// 0 when the line is to be removed (stepped to 0, not whole with delta -1, or
// a unit that does not fit). The line of a service cash document is its one
// amount: its quantity stays, and delta -1 gives 0.
void StepLineQuantity(int32_t delta, double& newQuantity);

// mode 1 "q": a new quantity for the current line (not for a service cash
// line); mode 2 "a": a new value with quantity 1 (for a service cash line any
// amount but 0, in whole cents). A cancelled dialog sets mode to -1 and
// changes nothing.
void EditLineQtyOrValue(int32_t& mode);

// "n": on an empty basket, a service cash in or out document: the line of
// ServiceCashItemCode for the client "СЛУЖЕБЕН ВНОС" with the amount asked.
// Cancelled: an empty basket and no client.
void StartServiceDeposit();

// The line discount (F4, the "Отстъпка" button): asked with the discount
// dialog and stored in its shorter form.
void EditLineDiscount();
// The shorter discount cell of a discount on a line of the gross value: "p" +
// 100 x discount / gross or "a" + discount, both without trailing zeros, "p" on
// a tie; a percent of more than two decimals (which the discount dialog could
// not show again unchanged) is always the amount; empty for no discount or a
// gross of 0.
std::string ShortestDiscountSpec(double discount, double gross);

// A unit price in its shortest decimal form, with at least the two decimals of
// a money amount ("14.9" is "14.90", "1.005" stays "1.005").
std::string PriceText(double price);

// Removes basket row screenRow's line (1 .. LineCount): the rows below move
// up, LineCount - 1, the cursor stays on the same row within the new count.
void DeleteBasketRow(TSGrid& grid, int32_t row);

// Every line removed without a question (and without recording them as
// annulled): an empty open document without client, part or group.
void ClearBasketLines();

// GridBox and SumPanel shown exactly when the basket has lines; the grid fitted
// to GridBox, the cursor clamped, the basket repainted.
void ShowBasket();

// ClientRef and ClientCode from CurrentClient, the basket recomputed, the
// labels refreshed, the working tables rewritten.
void CopyClientToDocument();
// For a document whose lines may be edited: the client card
// (Documents.ClientDialogExecuteHook); an accepted client goes into the document.
void ChooseClient();

// One goods row of an A4 document.
struct InvoiceGoodsRow {
  int32_t Index = 0;  // the caller's counter: row Index + 1 is read next
  std::string Number, Code, Name, Department, Unit, Quantity, UnitPrice, Value, Discount;
};
// While row.Index < LineCount: the basket line row.Index + 1 into row, and
// row.Index + 1; false (row unchanged) after the last line.
bool FillInvoiceGoodsRow(InvoiceGoodsRow& row);
// The goods row of the line numbered number (its Index and Number) from the
// line's cells as the basket holds them (code, the stock name with its
// department letter and unit, quantity, unit price, value, discount "p" +
// percent or "a" + amount): the name without the department and unit, which
// get their own fields; the discount as "10 %" or the amount; quantity and
// value with "-" in front for a storno document.
InvoiceGoodsRow MakeInvoiceGoodsRow(int32_t number, const std::string& code, const std::string& name,
                                    const std::string& quantity, const std::string& price, const std::string& value,
                                    const std::string& discount, bool storno);

// VatRateText := the rate text of the document's tax group in its shortest
// decimal form when it reads as a number; VatRate := the value of VatRateText.
void LoadVatRateForGroup();

// The document's discount as two receipt lines: both empty without one;
// otherwise head "Вк.Отстъпка" and text percent part + "= " + DiscountTotal
// + " лв".
void MakeDiscountText(std::string& head, std::string& text);

// The basket painted again soon (GridBox invalidated).
void RepaintBasket();

// Rewrites the operator's working register tables from the basket.
void SaveBasketToRegisters();

// The basket's scroll bar (GridScrollBar) set quietly from the grid: from the
// first line to the top row that shows the last screen of lines, at the view's
// top row.
void UpdateBasketScrollBar();

}  // namespace orvel::mainwindow
