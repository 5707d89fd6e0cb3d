#include "mainwindow/basket.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "data/client_record.h"
#include "data/column_index.h"
#include "data/dataset.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/line_amounts.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/dialogs/discount_dialog.h"
#include "mainwindow/document.h"
#include "mainwindow/document_texts.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/payment_parts.h"
#include "mainwindow/startup.h"
#include "mainwindow/stock_list.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::mainwindow {

const std::string kBasketTitles =
    "шифър,наименование                          г м., колич.,ед.цена, стойн.,отс,баркод"_cp;
std::string AdvanceItemCode = "999996";
double VatRate = 0;
std::string VatRateText = "0";

namespace {

// The width of the stock name, as the basket's column 2 has it.
constexpr int kNameWidth = 43;
// The largest difference between a client's paid amount and the total that
// still counts as paid.
constexpr double kPaidTolerance = 0.003;

using data::CurrentClient;

// The registers keep a line's quantity and amounts in 14 characters, the
// amounts with four decimals and a sign: a line of 100,000,000 or more (or of
// such a quantity) would be cut there, and its sums would no longer be the
// basket's. It is refused before it reaches the basket.
constexpr double kLineLimit = 1e8;

bool LineFits(double quantity, double value) {
  if (std::fabs(quantity) < kLineLimit && std::fabs(value) < kLineLimit) return true;
  platform::ui::ShowMessage("Твърде голямо количество или стойност на реда"_cp);
  return false;
}

// A quantity the device would book rounded would make its total differ from
// the document's: refused with a message.
bool QuantityTaken(const std::string& name, double quantity) {
  std::string refusal;
  if (DeviceTakesQuantity(name, quantity, refusal)) return true;
  platform::ui::ShowMessage(refusal);
  return false;
}

// A line of the basket given a new quantity (its discount dropped).
bool QuantityFits(const TSGrid& grid, int32_t line, double quantity) {
  const std::string price = data::TrimStr(grid.Cell(kBasketPrice, line));
  return LineFits(quantity, data::ComputeLineAmounts(data::FloatToFixedStr(quantity), price, "").Gross) &&
         QuantityTaken(grid.Cell(kBasketName, line), quantity);
}

// A number text right-aligned in 7 characters; a longer one is kept whole
// (cut to 7, a value of 12345.67 would lose its cents, and the basket its
// agreement with the registers).
std::string RightAligned7(const std::string& text) {
  return text.size() >= 7 ? text : std::string(7 - text.size(), ' ') + text;
}

// An amount with 2 decimals right-aligned in 7 characters.
std::string Amount7(double x) { return RightAligned7(data::FloatToDecimalsStr(x, 2)); }

// Whether the text is empty or blanks only (empty when trimmed).
bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

bool IsWhole(double x) { return std::fabs(x - std::nearbyint(x)) < 1e-9; }

bool DocTypeIs(const char* type) { return CurrentDocument.DocType == type; }

void RecordAnnulled(int32_t line) {
  TSGrid* grid = BasketGrid();
  if (!grid) return;
  if (!Documents.WriteAnnulledToRegistersHook) return data::ReportMissingHook("WriteAnnulledToRegistersHook");
  Documents.WriteAnnulledToRegistersHook(*grid, line);
}

void UpdateLabels() {
  if (Form1) Form1->UpdateDocumentLabels();
}

// A basket cell set to text unless it holds it already: a recomputation after
// a change of one line finds nearly every cell as it was.
void SetChangedCell(TSGrid& grid, int32_t col, int32_t row, const std::string& text) {
  if (grid.Cell(col, row) != text) grid.SetCell(col, row, text);
}

// Each basket row's stamp after its line number was last set or found in
// place: a row with that stamp still holds it.
std::array<uint64_t, kMaxBasketLines + 1> numbered_stamps{};

// The line number r in column 0 (its decimal digits) unless it stands there.
void SetLineNumber(TSGrid& grid, int32_t r) {
  uint64_t* numbered = r >= 0 && r <= kMaxBasketLines ? &numbered_stamps[static_cast<std::size_t>(r)] : nullptr;
  if (numbered && *numbered == grid.RowStamp(r)) return;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, r).ptr;
  const std::string_view number(digits, static_cast<std::size_t>(end - digits));
  if (std::string_view(grid.Cell(0, r)) != number) grid.SetCell(0, r, std::string(number));
  if (numbered) *numbered = grid.RowStamp(r);
}

// The cell of a stock record text (STOKI.TLK's layout).
std::string StockCell(const std::string& record, int32_t col) {
  std::string text;
  StockTableScope scope;
  if (scope.Ok()) data::CurrentTable()->ExtractCell(record, col, text);
  return text;
}

// What the stock table gave for a line's code (FindStockRow in column 1):
// whether an active record was found, its text and the cells the line takes.
struct StockReading {
  bool found = false;
  std::string record, price, barcode;
};

// The readings of the basket's codes, kept from one refresh to the next while
// the stock table stands as it was read: the same data file, unchanged, with
// the same layout and code width. A refresh after every change of the basket
// then reads only the codes it has not read yet instead of searching the
// table for every line. Readings of a file that had not settled (its last
// change too recent for a later one to show in its stamp) serve one refresh
// only. They are dropped when they outgrow a few baskets.
constexpr std::size_t kKeptReadings = 4 * kMaxBasketLines;
struct StockReadings {
  data::FileStamp stamp;
  data::BaseFMTKit layout;
  int32_t last_record = -1;
  int32_t code_width = 0;
  bool settled = false;
  std::unordered_map<std::string, StockReading> by_code;

  // Whether the readings are of the table as it stands (stamped now).
  bool HoldFor(const data::FileStamp& now, const data::BaseFObj& table) const {
    const data::FMTObj& f = *table.Format;
    return settled && stamp == now && last_record == table.LastRecord && code_width == data::CodeFieldWidth &&
           layout.RecordLength == f.RecordLength && layout.ColumnCount == f.ColumnCount && layout.Flags == f.Flags &&
           std::equal(layout.Columns.begin(), layout.Columns.end(), f.Columns.begin(),
                      [](const data::ColumnRec& a, const data::ColumnRec& b) {
                        return a.Width == b.Width && a.Offset == b.Offset;
                      });
  }
};
StockReadings stock_readings;

// The reading each basket row's code cell found at its last refresh, while
// the readings stand: a row whose code cell is the same again takes it
// without trimming and looking the code up again. A row whose stamp is the
// one it had after that refresh still holds the reading's price and barcode:
// nothing of it is read.
struct RowReading {
  std::string code_cell;
  const StockReading* reading = nullptr;  // in stock_readings.by_code
  uint64_t stamp = 0;                     // the row's stamp after the refresh
};
std::array<RowReading, kMaxBasketLines + 1> row_readings;

StockReading ReadStock(const std::string& code) {
  StockReading reading;
  if (FindStockRow(0, code, 1) == 0) return reading;
  reading.found = true;
  reading.record = data::CurStockRow;
  const double price = data::NumberOrZero(data::NthWord(StockCell(reading.record, data::stock::kPrice), 1));
  // The stock's price as it stands, with at least two decimals (a price of
  // 1.005 stays 1.005), right-aligned in 7 characters.
  reading.price = RightAligned7(PriceText(price));
  reading.barcode = data::TrimStr(StockCell(reading.record, data::stock::kBarcode));
  return reading;
}

// Unit prices and barcodes of the lines from the stock table. Not for an
// invoice payment or a service cash document, whose line is the amount given
// (the service item's price in the stock table is none of it).
void RefreshLinePrices(TSGrid& grid, int32_t lines) {
  if (CurrentDocument.ServiceKind == 2 || CurrentDocument.ServiceKind == 3) return;
  StockTableScope scope;
  if (!scope.Ok()) return;
  const data::BaseFObj& table = *data::CurrentTable();
  data::FileStamp now;
  const bool stamped = data::FileStampOf(table.TableName, now);
  StockReadings& known = stock_readings;
  if (!stamped || !known.HoldFor(now, table) || known.by_code.size() > kKeptReadings) {
    known.by_code.clear();
    known.stamp = now;
    known.layout.AssignLayout(*table.Format);
    known.layout.Flags = table.Format->Flags;
    known.last_record = table.LastRecord;
    known.code_width = data::CodeFieldWidth;
    known.settled = stamped && data::FileStampSettled(now);
    for (RowReading& row : row_readings) row.reading = nullptr;
  }
  const StockReading* last_found = nullptr;
  for (int32_t r = 1; r <= lines && r <= kMaxBasketLines && !data::ErrorPending(); ++r) {
    RowReading& row = row_readings[static_cast<std::size_t>(r)];
    if (row.reading && row.stamp == grid.RowStamp(r)) {
      if (row.reading->found) last_found = row.reading;
      continue;
    }
    const std::string& cell = grid.Cell(kBasketCode, r);
    if (!row.reading || row.code_cell != cell) {
      const std::string code = data::TrimStr(cell);
      auto it = known.by_code.find(code);
      if (it == known.by_code.end()) {
        StockReading reading = ReadStock(code);
        // A search cut short by an error is no reading.
        if (data::ErrorPending()) break;
        it = known.by_code.emplace(code, std::move(reading)).first;
      }
      row.code_cell = cell;
      row.reading = &it->second;
    }
    const StockReading& reading = *row.reading;
    if (reading.found) {
      last_found = &reading;
      SetChangedCell(grid, kBasketPrice, r, reading.price);
      SetChangedCell(grid, kBasketBarcode, r, reading.barcode);
    }
    row.stamp = grid.RowStamp(r);
  }
  // The record of the last line found, as after the searches themselves.
  if (last_found) data::CurStockRow = last_found->record;
}

// The last computation of each basket row with what it was made from: the
// row's quantity, price and discount cells, the document's VAT rate and the
// VatIncluded setting. A recomputation of the basket after a change of one
// line computes again only the rows where one of them changed.
struct RowComputation {
  bool made = false;
  std::string quantity, price, discount_cell;
  double rate = 0;
  int32_t vat_included = 0;
  std::string value_text;  // the line's amount as column 5 shows it
  double value = 0;        // that text's number, which Total sums
  double discount = 0;
  // The row's stamp once column 5 held value_text: a row with that stamp
  // still holds the cells the computation was made from, and its amount.
  uint64_t stamp = 0;
};
std::array<RowComputation, kMaxBasketLines + 1> row_computations;

// (quantity: the row's quantity cell, which the caller has read.)
RowComputation& ComputeRow(const TSGrid& grid, int32_t row, const std::string& quantity, double rate) {
  RowComputation& c = row_computations[static_cast<std::size_t>(row)];
  const std::string& price = grid.Cell(kBasketPrice, row);
  const std::string& discount_cell = grid.Cell(kBasketDiscount, row);
  if (c.made && c.quantity == quantity && c.price == price && c.discount_cell == discount_cell &&
      std::bit_cast<uint64_t>(c.rate) == std::bit_cast<uint64_t>(rate) && c.vat_included == data::VatIncluded)
    return c;
  const data::LineAmounts a = data::ComputeLineAmounts(quantity, price, discount_cell);
  c.made = true;
  c.quantity = quantity;
  c.price = price;
  c.discount_cell = discount_cell;
  c.rate = rate;
  c.vat_included = data::VatIncluded;
  c.value_text = Amount7(a.Gross);
  c.value = data::NumberOrZero(c.value_text);
  c.discount = a.Discount;
  return c;
}

// The basket rows whose code cell was last found to start with no service
// item code, by their stamps then, with the codes it was compared with: a
// row with that stamp, while the codes are the same, is of no service kind
// without comparing it again.
struct PlainRows {
  std::string advance, payment, cash;
  std::array<uint64_t, kMaxBasketLines + 1> stamps{};

  // Forgets every row unless the codes are still those it was compared with.
  void Follow() {
    if (advance == AdvanceItemCode && payment == data::PaymentItemCode && cash == data::ServiceCashItemCode) return;
    advance = AdvanceItemCode;
    payment = data::PaymentItemCode;
    cash = data::ServiceCashItemCode;
    stamps.fill(0);
  }
  bool Holds(const TSGrid& grid, int32_t row) const {
    return row <= kMaxBasketLines && stamps[static_cast<std::size_t>(row)] == grid.RowStamp(row);
  }
  void Note(const TSGrid& grid, int32_t row) {
    if (row <= kMaxBasketLines) stamps[static_cast<std::size_t>(row)] = grid.RowStamp(row);
  }
};
PlainRows plain_rows;

// The check of a line's service kind against the basket. A new line (newLine)
// is compared with every line there; otherwise the lines are checked as they
// stand. A new line that is refused leaves the document's kind as it was.
bool CheckServiceLine(const std::string& lineText, bool newLine) {
  DocumentRec& doc = CurrentDocument;
  const uint8_t saved_kind = doc.ServiceKind;
  const std::string saved_type = doc.DocType;
  bool ok = true;
  bool reported = false;
  int32_t kind = 0;
  if (!lineText.empty()) {
    doc.ServiceKind = 0;
    ServiceKindOfLine(lineText, kind);
  }
  if (kind == 2 && (data::ClientRefKey(doc.ClientRef).empty() || InteractiveMode == 0)) {
    if (data::TableExists(data::payment_list::kFile)) {
      std::string c1, c2, c3;
      data::GetTableCell(data::payment_list::kFile, 1, 1, c1);
      data::GetTableCell(data::payment_list::kFile, 1, 2, c2);
      data::GetTableCell(data::payment_list::kFile, 1, 3, c3);
      SplitInThree(c1 + " " + c2 + " " + c3);
      c3 = data::TrimStr(c3);
      doc.ClientRef = data::CutStr("N" + c3, data::kDocText255 + 1);
      data::FindClient(doc.ClientRef, CurrentClient);
      CurrentClient.ClientRef = doc.ClientRef;
      CurrentClient.Name = c3;
      doc.Total = data::NumberOrZero(SplitPart3);
      UpdateLabels();
    } else {
      ShowTempMessage("Грешка"_cp, "Нямя сведения за фактури очакващи плащане"_cp, false, 2);
      doc.DocType = "0";
      doc.ServiceKind = 0;
      ok = false;
      reported = true;
    }
  }
  TSGrid* grid = BasketGrid();
  const int32_t lines = std::min(doc.LineCount, kMaxBasketLines);
  const int32_t total_lines = lines + (newLine ? 1 : 0);
  // (Only a service cash line makes the document's type "4" in the loop.)
  bool cash_document = DocTypeIs("4");
  plain_rows.Follow();
  for (int32_t r = 1; ok && grid && r <= lines; ++r) {
    if (cash_document) {
      // A service cash document keeps its one line.
      if (total_lines > 1) ok = false;
      continue;
    }
    int32_t existing = 0;
    if (!plain_rows.Holds(*grid, r)) {
      ServiceKindOfLine(grid->Cell(kBasketCode, r), existing);
      if (existing == 0) plain_rows.Note(*grid, r);
    }
    if (existing == 3) cash_document = true;
    if (!newLine) continue;
    if (existing == kind) {
      if (kind == 2) ok = false;
    } else if (kind != 0 || existing != 0) {
      ok = false;
    }
  }
  if (ok && CurrentClient.Name.empty() && (doc.ServiceKind == 2 || doc.ServiceKind == 3)) {
    ShowTempMessage("Грешка"_cp, "Анонимни плащания не са разрешени, моля уточнете клиента"_cp, false, 2);
    doc.DocType = "0";
    ok = false;
    reported = true;
  }
  if (!ok && !reported && !DocTypeIs("0"))
    ShowTempMessage("Грешка"_cp, "От плащанията са разрешени само единични записи"_cp, false, 2);
  if (!ok && newLine) {
    doc.ServiceKind = saved_kind;
    doc.DocType = saved_type;
  }
  return ok;
}

// Whether a line starts with a service item code: their first six
// characters, each blank-padded to six, are the same (a blank code is none).
// Compared in place, as it runs for every line after every change.
bool StartsWithCode(const std::string& text, const std::string& code) {
  constexpr std::size_t kHead = 6;
  for (std::size_t i = 0; i < kHead; ++i) {
    const char a = i < text.size() ? text[i] : ' ';
    const char b = i < code.size() ? code[i] : ' ';
    if (a != b) return false;
  }
  return !IsBlank(code);
}

}  // namespace

TSGrid* BasketGrid() { return Form1 ? Form1->FGrid : nullptr; }

bool HasCurrentLine() {
  const int32_t row = GridViewState.CurrentRow;
  return BasketGrid() && CurrentDocument.LineCount > 0 && row >= 1 && row <= CurrentDocument.LineCount;
}

int32_t CurrentLine() { return std::clamp(GridViewState.CurrentRow, 1, std::max(1, CurrentDocument.LineCount)); }

bool NoFiscalDevice() { return data::EmulatorMode != 0 && data::EmulatorMode != 1; }

bool CheckDeviceForSale(int32_t kind) {
  if (!NoFiscalDevice()) return false;
  platform::ui::ShowMessage(
      kind == 1
          ? "Не е позволено продаване, запис и печат са блокирани - Няма свързано фискално устройство."_cp
          : "Не е позволено, запис и печат са блокирани - Няма свързано фискално устройство."_cp);
  return true;
}

void SaveBasketToRegisters() {
  TSGrid* grid = BasketGrid();
  if (!grid) return;
  if (!Documents.SaveDocumentToRegistersHook) return data::ReportMissingHook("SaveDocumentToRegistersHook");
  Documents.SaveDocumentToRegistersHook(*grid);
}

void RepaintBasket() {
  if (Form1) Form1->GridBox->Invalidate();
}

void UpdateBasketScrollBar() {
  if (!Form1) return;
  platform::ui::ScrollBar& bar = *Form1->GridScrollBar;
  TSGrid* grid = BasketGrid();
  bar.Min = 0;
  bar.Max = 1;
  bar.SetPositionQuietly(0);
  if (!grid || grid->RowCount < 1) return;
  // The bar has no page of its own: its last position shows the last full
  // screen of lines.
  const int32_t page = std::max(1, grid->VisibleRows() - 1);
  bar.Min = GridViewState.FixedRows + 1;
  bar.Max = std::max(bar.Min, grid->RowCount - page + 1);
  bar.SmallChange = 1;
  bar.LargeChange = std::max(1, grid->VisibleRows());
  bar.SetPositionQuietly(GridViewState.TopRow - GridViewState.FixedRows);
  platform::ui::ScrollBar& columns = *Form1->GridHScrollBar;
  columns.Min = 1;
  columns.Max = std::max(1, grid->ColumnCount - 1);
  columns.SmallChange = 1;
  columns.LargeChange = 1;
  columns.SetPositionQuietly(std::max(1, GridViewState.LeftColumn));
}

bool BasketLocked() {
  if (!Documents.DocumentPendingHook || !Documents.DocumentPendingHook()) return false;
  Beep();
  return true;
}

bool LinesFixed() {
  if (!DocTypeIs("7")) return false;
  platform::ui::ShowMessage("Редовете на фактура върху издадени бонове не могат да се променят"_cp);
  return true;
}

void DropInvoiceOverReceipts() {
  if (!DocTypeIs("7") || CurrentDocument.LineCount <= 0 || !BasketGrid() || BasketLocked()) return;
  ClearBasketLines();
}

void AddLineToBasket(std::string& stockRecord, bool& ok, double quantity) {
  ok = false;
  if (BasketLocked() || LinesFixed()) return;
  TSGrid* grid = BasketGrid();
  DocumentRec& doc = CurrentDocument;
  if (!grid || !Form1) return;
  if (doc.LineCount >= kMaxBasketLines) {
    platform::ui::ShowMessage("Твърде много за една кошница"_cp);
    return;
  }
  if (CheckDeviceForSale(1)) return;
  StockTableScope scope;
  if (!scope.Ok()) return;
  quantity = data::RoundFloat(3, quantity);
  std::string price_text, value_text, discount_text;
  double value = 0;
  ParseBasketLine(quantity, stockRecord, price_text, value_text, value, discount_text, ok);
  std::string name = data::TrimStr(StockCell(stockRecord, data::stock::kName));
  const std::string barcode = data::TrimStr(StockCell(stockRecord, data::stock::kBarcode));
  if (!ok) return;
  if (doc.ServiceKind == 2) {
    // The payment of an earlier invoice: its amount, once.
    price_text = value_text = Amount7(doc.Total);
    quantity = 1;
    value = 0;
    name = data::PadField(SplitPart1 + " " + SplitPart2, kNameWidth - 3, 2, " ") + "НР"_cp;
    doc.InvoiceExtraText = data::CutStr(SplitPart3, data::kDocText30);
  }
  if (doc.LineCount == 0) StartNewDocument();
  const int32_t row = ++doc.LineCount;
  grid->RowCount = doc.LineCount;
  GridViewState.CurrentRow = row;
  grid->ScrollToRow(row - GridViewState.TopRow + 1);
  grid->UpdateNumberColumnWidth();

  grid->SetCell(0, row, data::IntToStrS(row));
  grid->SetCell(kBasketCode, row, Form1->CodeEdit->Text());
  grid->SetCell(kBasketName, row, name);
  grid->SetCell(kBasketQuantity, row, data::CenterFloatStr(grid->Widths[kBasketQuantity], quantity));
  grid->SetCell(kBasketPrice, row, price_text);
  grid->SetCell(kBasketValue, row, value_text);
  grid->SetCell(kBasketDiscount, row, discount_text);
  grid->SetCell(kBasketBarcode, row, barcode);

  doc.Total += value;
  std::string total_text;
  RecalcSaleDocument(*grid, total_text);
  doc.OrigInvoiceText.clear();
  doc.InvoiceNumberText.clear();
  doc.InvoiceDateText.clear();
  SaveBasketToRegisters();
}

void ParseBasketLine(double quantity, std::string& stockRecord, std::string& priceText, std::string& valueText,
                     double& value, std::string& discountText, bool& ok) {
  const std::string code = Form1 ? Form1->CodeEdit->Text() : std::string();
  const std::string padded = data::PadField(code, data::CodeFieldWidth, 2, " ");
  const std::string key = data::TrimStr(padded);
  // The record the input line's code found comes with its code cell there:
  // looking that code up again would find it again.
  if (key.empty() || stockRecord.empty() || data::TrimStr(StockCell(stockRecord, data::stock::kCode)) != key)
    stockRecord = LookupStockByCode(key).empty() ? std::string() : data::CurStockRow;
  else
    data::CurStockRow = stockRecord;
  const std::string quantity_text = data::FloatToFixedStr(quantity);
  priceText = data::TrimStr(data::NthWord(StockCell(stockRecord, data::stock::kPrice), 1));
  // The one line computation gives the value the registers will hold.
  value = data::ComputeLineAmounts(quantity_text, priceText, "").Gross;
  valueText = Amount7(value);
  discountText.clear();
  const std::string name = StockCell(stockRecord, data::stock::kName);
  const std::string line_text = padded + name + quantity_text + " " + valueText;
  ok = CheckUnitOfMeasure(name, quantity) && CheckServiceCodeLine(line_text) && !data::TrimStr(name).empty() &&
       value != 0 && LineFits(quantity, value) && QuantityTaken(name, quantity);
}

bool DeviceTakesQuantity(const std::string& name, double quantity, std::string& refusal) {
  int32_t decimals = 0;
  if (device::SaleQuantityKept(quantity, device::SaleLineDepartment(name), decimals)) return true;
  refusal = "Количество "_cp + data::FloatToStrTrimmed(data::RoundFloat(3, quantity)) +
            " не се приема: фискалното устройство приема до "_cp + data::IntToStrS(decimals) +
            " знака след десетичната точка"_cp;
  return false;
}

bool CheckUnitOfMeasure(const std::string& name, double quantity) {
  if (data::WrongUnitIsError == 0) return true;
  std::string unit;
  data::LineFieldText(name, unit);
  int32_t row = 0;
  std::string flag;
  if (!unit.empty()) data::VDiskLookup(unit, data::units::kFile, data::units::kCode, data::units::kWhole, row, flag);
  if (row == 0) {
    platform::ui::ShowMessage("Тази мярка не е описана /"_cp + unit + "/ " + data::TrimStr(name));
    return false;
  }
  flag = data::TrimStr(flag);
  if (flag == "0" || flag.empty()) return true;
  if (flag == "1" && IsWhole(quantity)) return true;
  platform::ui::ShowMessage("За тази мярка /"_cp + unit + "/ количеството трябва да е цяло число "_cp +
                            data::FloatToFixedStr(quantity));
  return false;
}

void ServiceKindOfLine(const std::string& text, int32_t& kind) {
  kind = 0;
  if (StartsWithCode(text, AdvanceItemCode))
    kind = 1;
  else if (StartsWithCode(text, data::PaymentItemCode))
    kind = 2;
  else if (StartsWithCode(text, data::ServiceCashItemCode))
    kind = 3;
  if (kind != 0) CurrentDocument.ServiceKind = static_cast<uint8_t>(kind);
  if (kind == 3) CurrentDocument.DocType = "4";
}

bool CheckServiceCodeLine(const std::string& lineText) { return CheckServiceLine(lineText, !lineText.empty()); }

void RecalcSaleDocument(TSGrid& grid, std::string& totalText) {
  DocumentRec& doc = CurrentDocument;
  const int32_t lines = std::clamp(doc.LineCount, 0, kMaxBasketLines);
  const bool editable = IsNonFiscalDocument();
  // The lines of an invoice over earlier receipts keep the prices they were
  // sold at.
  if (lines > 0 && editable && !DocTypeIs("7") && totalText != "-") RefreshLinePrices(grid, lines);

  for (int32_t r = 1; r <= lines; ++r) SetLineNumber(grid, r);
  const bool recompute = (editable || doc.StornoDocNumber != 0) && doc.ServiceKind != 3;
  // The rate the lines' computation reads, read once.
  std::optional<double> rate;
  double total = 0;
  double discount = 0;
  const auto read_rate = [&rate] {
    if (!rate) {
      std::string rate_text;
      rate = data::DocumentVatRate(rate_text);
    }
    return *rate;
  };
  for (int32_t r = 1; r <= lines; ++r) {
    if (recompute) {
      // A row not written since its computation (made only for a row with a
      // code and a quantity) needs none again while the rate is the same.
      const RowComputation& kept = row_computations[static_cast<std::size_t>(r)];
      if (kept.made && kept.stamp == grid.RowStamp(r) && kept.vat_included == data::VatIncluded &&
          std::bit_cast<uint64_t>(kept.rate) == std::bit_cast<uint64_t>(read_rate())) {
        discount += kept.discount;
        total += kept.value;
        continue;
      }
    }
    const std::string& quantity = grid.Cell(kBasketQuantity, r);
    if (recompute && !IsBlank(grid.Cell(kBasketCode, r)) && !IsBlank(quantity)) {
      RowComputation& c = ComputeRow(grid, r, quantity, read_rate());
      SetChangedCell(grid, kBasketValue, r, c.value_text);
      c.stamp = grid.RowStamp(r);
      discount += c.discount;
      total += c.value;
    } else {
      total += data::NumberOrZero(grid.Cell(kBasketValue, r));
    }
  }
  doc.Total = total;
  if (recompute)
    doc.DiscountTotal = discount;
  else if (!editable && doc.StornoDocNumber == 0)
    doc.DiscountTotal = 0;
  totalText = Amount7(doc.Total);
  if (Form1) Form1->SumPanel->Caption = totalText;
  if (editable) {
    if (std::fabs(CurrentClient.PaidAmount - doc.Total) > kPaidTolerance) ClearClientPayment();
    if (doc.ServiceKind == 3) {
      CurrentClient.Name = data::ClientRefKey(doc.ClientRef);
      CheckServiceLine(grid.Cell(kBasketCode, 1), false);
    } else {
      CheckServiceLine("", false);
    }
  }
  grid.RowCount = lines;
  grid.ReloadFlag = 1;
  UpdateBasketScrollBar();
}

void StepLineQuantity(int32_t delta, double& newQuantity) {
  newQuantity = 0;
  if (BasketLocked()) return;
  TSGrid* grid = BasketGrid();
  if (!IsNonFiscalDocument() || !HasCurrentLine() || LinesFixed()) return;
  const int32_t line = CurrentLine();
  const double quantity = data::RoundFloat(3, data::NumberOrZero(grid->Cell(kBasketQuantity, line)));
  newQuantity = quantity;
  // A service cash line is one amount: "+" leaves it, "-" removes it.
  if (CurrentDocument.ServiceKind == 3) {
    if (delta < 0) newQuantity = 0;
    return;
  }
  if (!IsWhole(quantity)) {
    if (delta == -1) newQuantity = 0;
    return;
  }
  if (!CheckUnitOfMeasure(grid->Cell(kBasketName, line), quantity)) {
    newQuantity = 0;
    return;
  }
  newQuantity = quantity + delta;
  if (data::RoundFloat(3, newQuantity) == 0) return;
  if (!QuantityFits(*grid, line, newQuantity)) {
    newQuantity = quantity;
    return;
  }
  RecordAnnulled(line);
  grid->SetCell(kBasketQuantity, line, data::CenterFloatStr(grid->Widths[kBasketQuantity], newQuantity));
  grid->SetCell(kBasketDiscount, line, "");
  std::string total_text;
  RecalcSaleDocument(*grid, total_text);
  SaveBasketToRegisters();
  RepaintBasket();
}

void EditLineQtyOrValue(int32_t& mode) {
  if (BasketLocked()) return;
  TSGrid* grid = BasketGrid();
  DocumentRec& doc = CurrentDocument;
  if (!IsNonFiscalDocument() || !HasCurrentLine() || LinesFixed()) return;
  const int32_t line = CurrentLine();
  if (mode == 1) {
    // A service cash line has no quantity but its one amount ("a" changes it).
    if (doc.ServiceKind == 3) return;
    const double old_quantity = data::RoundFloat(3, data::NumberOrZero(grid->Cell(kBasketQuantity, line)));
    double quantity = old_quantity;
    if (!EnterAmountDialog("Въведете ново"_cp, "Количество:"_cp, quantity)) return;
    quantity = data::RoundFloat(3, quantity);
    if (quantity == 0 || !CheckUnitOfMeasure(grid->Cell(kBasketName, line), quantity)) return;
    if (!QuantityFits(*grid, line, quantity)) return;
    if (quantity != old_quantity) RecordAnnulled(line);
    grid->SetCell(kBasketQuantity, line, data::CenterFloatStr(grid->Widths[kBasketQuantity], quantity));
    grid->SetCell(kBasketDiscount, line, "");
    std::string total_text;
    RecalcSaleDocument(*grid, total_text);
  } else if (mode == 2) {
    const bool cash = doc.ServiceKind == 3;
    const double old_price = data::NumberOrZero(grid->Cell(kBasketPrice, line));
    double amount = 0;
    if (!CommandLineUOC.empty()) {
      amount = data::NumberOrZero(CommandLineUOC);
    } else {
      amount = cash ? kAnySignAmount : old_price;
      if (!EnterAmountDialog("Това ще остане само стойност с една бройка"_cp,
                             cash ? "Сума за въвеждане/извеждане:"_cp : "Цена/Стойност:"_cp, amount)) {
        mode = -1;
        return;
      }
    }
    // A sum of cash is whole cents, as the register and the device keep it.
    if (cash) amount = data::RoundFloat(2, amount);
    if (amount == 0) return;
    if (!LineFits(1, amount)) {
      // A service sum that cannot be registered is no service document.
      if (cash) mode = -1;
      return;
    }
    if (cash)
      CurrentClient.Name = data::ClientRefKey(doc.ClientRef);
    else if (amount != old_price)
      RecordAnnulled(line);
    // The amount as the line's price and value: with its cents ("50.00",
    // "-20.00"), or with every decimal it has beyond them.
    const std::string shown =
        data::RoundFloat(2, amount) == amount ? data::FloatToDecimalsStr(amount, 2) : data::FloatToStrTrimmed(amount);
    const std::string amount_text = data::TrimRightStr(data::CenterStr(shown, grid->Widths[kBasketPrice]));
    grid->SetCell(kBasketQuantity, line, "  1");
    grid->SetCell(kBasketPrice, line, amount_text);
    grid->SetCell(kBasketValue, line, amount_text);
    grid->SetCell(kBasketDiscount, line, "");
    // The unit price typed stays: no refresh from the stock table.
    std::string total_text = "-";
    RecalcSaleDocument(*grid, total_text);
  } else {
    return;
  }
  SaveBasketToRegisters();
  RepaintBasket();
}

void StartServiceDeposit() {
  if (BasketLocked()) return;
  DocumentRec& doc = CurrentDocument;
  if (!Form1 || doc.LineCount > 0 || doc.ScreenMode != 1) return;
  doc.ServiceKind = 0;
  const std::string name = data::UpperCaseStr("Служебен внос"_cp);
  CurrentClient.ClientRef = "N" + name;
  doc.ClientRef = CurrentClient.ClientRef;
  CurrentClient.Name = name;
  std::string code;
  int32_t row = 0;
  data::LookupCellDisk(name, data::clients::kFile, data::clients::kName, data::clients::kCode, row, code);
  CurrentClient.Code = data::TrimStr(code);
  doc.ClientCode = data::CutStr(CurrentClient.Code, data::kDocText30);
  CurrentClient.PaymentCode = data::kCashPaymentCode;
  doc.DocType = "4";
  doc.ServiceKind = 3;
  Form1->CodeEdit->SetText(data::ServiceCashItemCode);
  Form1->CodeEditExit();
  doc.ServiceKind = 3;
  Form1->UpdateDocumentLabels();
  int32_t mode = 2;
  if (doc.LineCount > 0)
    EditLineQtyOrValue(mode);
  else
    mode = -1;
  if (mode != -1) return;
  if (doc.LineCount > 0) Form1->AnnulCurrentSale(false);
  data::ClearCurrentClient();
  doc.ClientRef = CurrentClient.ClientRef;
  doc.ClientCode.clear();
  doc.ServiceKind = 0;
  doc.DocType = "0";
  Form1->UpdateDocumentLabels();
}

std::string ShortestDiscountSpec(double discount, double gross) {
  if (gross == 0 || discount == 0) return "";
  const double percent = 100 * discount / gross;
  const std::string amount = "a" + data::FloatToStrTrimmed(discount);
  // A percent with more than the two decimals the discount dialog shows would
  // change when the line's discount is edited again: it stays an amount.
  if (std::fabs(percent * 100 - std::nearbyint(percent * 100)) > 1e-6) return amount;
  const std::string percent_text = "p" + data::FloatToStrTrimmed(std::nearbyint(percent * 100) / 100);
  return percent_text.size() <= amount.size() ? percent_text : amount;
}

std::string PriceText(double price) {
  const std::string shortest = data::FloatToStrTrimmed(price);
  const std::size_t dot = shortest.find('.');
  return dot == std::string::npos || shortest.size() - dot - 1 < 2 ? data::FloatToDecimalsStr(price, 2) : shortest;
}

void EditLineDiscount() {
  if (BasketLocked()) return;
  TSGrid* grid = BasketGrid();
  const DocumentRec& doc = CurrentDocument;
  if (!Form1 || doc.StornoDocNumber > 0 || !HasCurrentLine() || LinesFixed()) return;
  if (data::AllowDiscounts != 1) {
    platform::ui::ShowMessage("Отстъпки не са разрешени"_cp);
    return;
  }
  const int32_t line = CurrentLine();
  const std::string cell = data::TrimStr(grid->Cell(kBasketDiscount, line));
  if (!cell.empty() && cell[0] != 'a' && cell[0] != 'p') return;
  double percent = 0, amount = 0;
  if (!cell.empty()) {
    // The whole number after the letter, as the line computation reads it.
    const double n = data::NumberOrZero(cell.substr(1));
    (cell[0] == 'p' ? percent : amount) = n;
  }
  // A new discount replaces the old one: it is measured against the line's
  // value before any discount.
  const double gross = data::ComputeLineAmounts(grid->Cell(kBasketQuantity, line), grid->Cell(kBasketPrice, line), "").Value;
  DiscountBasePrice = data::RoundFloat(2, gross);
  const std::string item = data::TrimStr(grid->Cell(kBasketCode, line)) + " " + data::TrimStr(grid->Cell(kBasketName, line));
  if (AskDiscount(item, percent, amount)) {
    std::string discount_text;
    if (amount != 0)
      discount_text = "a" + data::FloatToDecimalsStr(amount, 2);
    else if (percent != 0)
      discount_text = "p" + data::FloatToStrTrimmed(data::RoundFloat(2, percent));
    grid->SetCell(kBasketDiscount, line, ShortestDiscountSpec(data::ParseDiscountCell(discount_text, gross), gross));
    std::string total_text;
    RecalcSaleDocument(*grid, total_text);
    SaveBasketToRegisters();
  }
  if (Form1->CodeEdit->CanFocus()) Form1->CodeEdit->SetFocus();
  RepaintBasket();
}

void TForm1::AnnulCurrentSale(bool confirm) {
  if (BasketLocked()) return;
  DocumentRec& doc = CurrentDocument;
  if (!FGrid || doc.LineCount <= 0) return;
  if (doc.LineCount == 1) {
    const bool no_question = DocTypeIs("4") || DocTypeIs("7") || doc.ServiceKind == 3;
    if (confirm && !no_question) {
      if (CheckDeviceForSale(2)) return;
      if (!ConfirmDialog("Внимание! Анулиране!"_cp, "Това ще анулира текущата продажба"_cp)) return;
      // Without the finishing the lines would vanish unrecorded: the document stays.
      if (!Documents.FinishDocumentHook) {
        Beep();
        return;
      }
      Documents.FinishDocumentHook(true);
    } else if (DocTypeIs("0")) {
      RecordAnnulled(1);
    }
    ClearBasketLines();
  } else {
    const int32_t line = CurrentLine();
    // (An order file's lines are never recorded: the recording itself knows.)
    if (IsNonFiscalDocument() && DocTypeIs("0")) RecordAnnulled(line);
    DeleteBasketRow(*FGrid, line);
    std::string total_text;
    RecalcSaleDocument(*FGrid, total_text);
    SaveBasketToRegisters();
  }
  RepaintBasket();
  SumPanel->Caption = doc.LineCount > 0 ? Amount7(doc.Total) : std::string();
  ShowBasket();
  UpdateDocumentLabels();
}

void DeleteBasketRow(TSGrid& grid, int32_t row) {
  DocumentRec& doc = CurrentDocument;
  const int32_t lines = std::clamp(doc.LineCount, 0, kMaxBasketLines);
  if (row < 1 || row > lines) return;
  for (int32_t r = row; r < lines; ++r)
    for (int32_t c = 0; c <= kBasketColumns; ++c) grid.SetCell(c, r, grid.Cell(c, r + 1));
  for (int32_t c = 0; c <= kBasketColumns; ++c) grid.SetCell(c, lines, "");
  doc.LineCount = lines - 1;
  grid.RowCount = doc.LineCount;
  GridViewRec& view = GridViewState;
  view.CurrentRow = std::clamp(view.CurrentRow, 1, std::max(1, doc.LineCount));
  if (view.TopRow > view.CurrentRow) view.TopRow = view.CurrentRow;
  if (view.TopRow < 1) view.TopRow = 1;
  grid.CurrentScreenRow = view.CurrentRow - view.TopRow + 1;
  grid.UpdateNumberColumnWidth();
}

void ClearBasketLines() {
  DocumentRec& doc = CurrentDocument;
  CurrentClient.ClientRef.clear();
  doc.ServiceKind = 0;
  doc.DocType = "0";
  doc.LineCount = 0;
  doc.StornoDocNumber = 0;
  doc.PartNumber = 0;
  doc.GroupCode = 0;
  if (TSGrid* grid = BasketGrid()) {
    grid->Clear();
    grid->RowCount = 0;
  }
  CopyClientToDocument();
  InputState = 2;
}

void ShowBasket() {
  if (!Form1) return;
  TForm1& form = *Form1;
  const bool lines = CurrentDocument.LineCount > 0;
  form.GridBox->Visible = lines;
  form.SumPanel->Visible = lines;
  if (TSGrid* grid = BasketGrid()) {
    form.FitGridToBox(*form.GridBox);
    if (lines) {
      int32_t row = GridViewState.CurrentRow, col = GridViewState.CurrentColumn;
      grid->ClampDataCell(row, col);
      GridViewState.CurrentRow = row;
      GridViewState.CurrentColumn = col;
      grid->CurrentScreenRow = row - GridViewState.TopRow + 1;
    }
  }
  UpdateBasketScrollBar();
  form.UpdateDocumentLabels();
  RepaintBasket();
}

void CopyClientToDocument() {
  DocumentRec& doc = CurrentDocument;
  doc.ClientRef = data::CutStr(CurrentClient.ClientRef, data::kDocText255 + 1);
  doc.ClientCode = data::CutStr(CurrentClient.Code, data::kDocText30);
  if (TSGrid* grid = BasketGrid()) {
    std::string total_text;
    RecalcSaleDocument(*grid, total_text);
  }
  UpdateLabels();
  SaveBasketToRegisters();
}

void ChooseClient() {
  if (!IsNonFiscalDocument()) return;
  if (!Documents.ClientDialogExecuteHook) {
    Beep();
    return;
  }
  DocumentRec& doc = CurrentDocument;
  const std::string client_payment_name = CurrentClient.PaymentKindName;
  const char payment_code = CurrentClient.PaymentCode;
  const std::string payment_name = doc.PaymentKindName;
  const std::string payment_parts = doc.PaymentParts;
  if (Documents.ClientDialogExecuteHook()) CopyClientToDocument();
  if (DocTypeIs("7")) {
    CurrentClient.PaymentKindName = client_payment_name;
    CurrentClient.PaymentCode = payment_code;
    doc.PaymentKindName = payment_name;
    doc.PaymentParts = payment_parts;
  }
}

InvoiceGoodsRow MakeInvoiceGoodsRow(int32_t number, const std::string& code, const std::string& name,
                                    const std::string& quantity, const std::string& price, const std::string& value,
                                    const std::string& discount, bool storno) {
  InvoiceGoodsRow row;
  row.Index = number;
  row.Number = data::IntToStrS(number);
  row.Code = data::TrimStr(code);
  // The name ends before the department letter, which the unit follows.
  row.Name = data::TrimRightStr(data::CopyStr(name, 1, data::CodeFieldEnd - data::CodeFieldWidth - 5));
  data::LineFieldText2(name, row.Department);
  data::LineFieldText(name, row.Unit);
  const std::string sign = storno ? "-" : "";
  row.Quantity = sign + data::TrimStr(quantity);
  row.UnitPrice = data::TrimStr(price);
  row.Value = sign + data::TrimStr(value);
  const std::string cell = data::TrimStr(discount);
  row.Discount = cell.empty() ? std::string() : cell.substr(1) + (cell[0] == 'p' ? " %" : "");
  return row;
}

bool FillInvoiceGoodsRow(InvoiceGoodsRow& row) {
  TSGrid* grid = BasketGrid();
  const DocumentRec& doc = CurrentDocument;
  if (!grid || row.Index < 0 || row.Index >= std::min(doc.LineCount, kMaxBasketLines)) return false;
  const int32_t r = row.Index + 1;
  row = MakeInvoiceGoodsRow(r, grid->Cell(kBasketCode, r), grid->Cell(kBasketName, r),
                            grid->Cell(kBasketQuantity, r), grid->Cell(kBasketPrice, r), grid->Cell(kBasketValue, r),
                            grid->Cell(kBasketDiscount, r), DocTypeIs("6"));
  return true;
}

void LoadVatRateForGroup() {
  double rate = 0;
  if (data::GroupVatRate(CurrentDocument.GroupCode, rate)) VatRateText = data::FloatToStrTrimmed(rate);
  VatRate = data::NumberOrZero(VatRateText);
}

void MakeDiscountText(std::string& head, std::string& text) {
  head.clear();
  text.clear();
  const DocumentRec& doc = CurrentDocument;
  if (doc.DiscountTotal == 0) return;
  head = "Вк.Отстъпка"_cp;
  const double gross = doc.Total + doc.DiscountTotal;
  if (gross == 0) return;
  const std::string p = data::FloatToDecimalsStr(doc.DiscountTotal / gross * 100, 0);
  std::string part;
  if (p != "0") part = (doc.LineCount == 1 ? p : "(" + p + ")") + "% ";
  text = part + "= " + data::FloatToDecimalsStr(doc.DiscountTotal, 2) + " лв"_cp;
}

}  // namespace orvel::mainwindow
