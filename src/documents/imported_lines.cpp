#include "documents/imported_lines.h"

#include <algorithm>

#include "data/browser_state.h"
#include "data/client_record.h"
#include "data/column_index.h"
#include "data/dates.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/event_log.h"
#include "data/lookups.h"
#include "data/register_files.h"
#include "data/register_layouts.h"
#include "data/registers.h"
#include "data/registers_lock.h"
#include "data/vdisk.h"
#include "data/schema.h"
#include "data/stock_record.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/table_file.h"
#include "documents/counters.h"
#include "documents/work_registers.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/basket.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operator_log.h"

namespace orvel::documents {

namespace {

using data::CurrentDocument;
using mainwindow::GridViewState;
namespace stock = data::stock;

// Event codes of the stock table's changes.
const char kEventStockChanged[] = "33";
const char kEventStockCreated[] = "34";

// The stock row whose barcode equals value (trimmed, upper-cased), 0 when none
// (the data rows begin at record 3) or for an empty value.
int32_t FindStockRowByBarcode(data::BaseFObj& table, const std::string& value) {
  if (data::TrimStr(value).empty()) return 0;
  // Through the column index: the answer of a scan from the first data row.
  return data::IndexedFindRow(table, stock::kBarcode, value, 3, data::KeyCompare::kTrimmedUpper);
}

// The change of stock row logged with the browser's row set to it.
void LogStockEvent(int32_t row, const char* event) {
  const mainwindow::GridViewRec kept = GridViewState;
  const std::string kept_name = data::BrowserTableName;
  GridViewState.CurrentRow = row;
  data::BrowserTableName = stock::kFile;
  mainwindow::EnsureActionLogTable();
  data::WriteEventLog(CurrentDocument.OperatorCode, CurrentDocument.OperatorName, event, stock::kFile);
  GridViewState = kept;
  data::BrowserTableName = kept_name;
}

// The stock record of the line: found, updated or created as its flags say.
// nextCode is the code a new item takes (found on the first new item: the
// largest numeric code + 1, so a last row that is not the largest, or not a
// number, never makes a code repeat), raised for the next one.
void TakeStockRecord(ImportLineRec& line, int64_t& nextCode) {
  const bool was_current = data::CurrentTableIs(stock::kFile);
  if (!was_current && !data::PushTable(stock::kFile)) return;
  data::BaseFObj& table = *data::CurrentTable();
  int32_t row = FindStockRowByBarcode(table, line.Barcode);
  if (row == 0) row = data::FindStockByName(table, line.Name, 3, data::KeyCompare::kTrimmedUpper);
  const std::string today = data::NthWord(data::TodayStr(), 1);
  const char* event = nullptr;
  if (row == 0) {
    // A new item after the last one, with the next code (the codes stay in
    // the ascending order the code search relies on), built as the record
    // editor builds one: the group left empty and the editor's unit. The line
    // then carries the item's name as the stock table holds it.
    if (nextCode <= 0) nextCode = LargestNumericCode(table, stock::kCode) + 1;
    const int32_t digits = std::max(1, data::CodeFieldWidth - 1);
    line.Code = data::IntToStrZeroPad(nextCode++, digits);
    const data::NewStockItem item{line.Code, line.Name, "", data::kNewStockUnit, line.Price, line.Barcode};
    const int32_t name_width = table.Format->Columns[static_cast<std::size_t>(stock::kName)].Width;
    table.FillBuffer(' ');
    for (const data::StockCell& cell : data::NewStockCells(item, name_width)) table.PutCell(cell.Column, cell.Text);
    table.ExtractCell(table.Buffer, stock::kName, line.Name);
    line.Name = data::TrimStr(line.Name);
    row = table.LastRecord + 1;
    table.WriteRecord(row);
    event = kEventStockCreated;
  } else if (line.Flags != 0) {
    table.ReadRecord(row);
    table.ExtractCell(table.Buffer, stock::kCode, line.Code);
    line.Code = data::TrimStr(line.Code);
    if (line.Flags & kImportStorePrice) table.PutCell(stock::kPrice, data::StockPriceText(line.Price));
    if (line.Flags & kImportStoreBarcode) table.PutCell(stock::kBarcode, line.Barcode);
    table.PutCell(stock::kActive, "1");
    table.PutCell(stock::kDate2, today);
    table.WriteRecord(row);
    event = kEventStockChanged;
  }
  if (event && !data::ErrorPending()) LogStockEvent(row, event);
  if (!was_current) data::PopTable();
}

}  // namespace

int64_t LargestNumericCode(data::BaseFObj& table, int32_t column) {
  int64_t largest = 0;
  std::string record, cell;
  auto take_cell = [&] {
    // A code of at most 18 digits between blanks (as nearly every one is)
    // is read here: it cannot overflow and means what StrToInt64Trim makes
    // of it. Anything else is read by StrToInt64Trim.
    const std::size_t first = cell.find_first_not_of(' ');
    if (first == std::string::npos) return;
    const std::size_t end = cell.find_last_not_of(' ') + 1;
    int64_t n = 0;
    std::size_t i = first;
    for (; i < end && end - first <= 18 && cell[i] >= '0' && cell[i] <= '9'; ++i) n = n * 10 + (cell[i] - '0');
    if (i < end) {
      int code = 0;
      data::StrToInt64Trim(cell, n, code);
      if (code != 0) return;
    }
    if (n > largest) largest = n;
  };
  // The records are read many at a time: a table of 100,000 items is one
  // pass over its file, not a read for each record, and of each record only
  // the column's bytes are unscrambled and read. Where a block cannot be read
  // whole (or the column has no place in the record), the records are read
  // one by one from there (a read that fails, or a column outside the table,
  // is then the table layer's error, at its record).
  const int64_t length = table.record_length();
  int64_t offset = 0, width = 0;
  if (table.IsOpen() && column >= 1 && column <= table.column_count() && column <= data::kMaxColumns) {
    offset = table.Format->Columns[static_cast<std::size_t>(column)].Offset;
    width = table.Format->Columns[static_cast<std::size_t>(column)].Width;
  }
  const bool placed = width > 0 && offset >= 0 && offset + width <= length;
  constexpr int64_t kBlockBytes = 1 << 20;
  const int32_t per_block = placed ? static_cast<int32_t>(std::max<int64_t>(1, kBlockBytes / length)) : 0;
  const bool scrambled = table.IsScrambled();
  std::string block;
  int32_t row = 3;
  while (per_block > 0 && row <= table.LastRecord) {
    const int32_t count = std::min(per_block, table.LastRecord - row + 1);
    block.resize(static_cast<std::size_t>(count * length));
    if (table.DataFile.File.read_at(row * length, block.data(), count * length) != count * length) break;
    for (int32_t k = 0; k < count; ++k) {
      const int64_t at = k * length + offset;
      cell.assign(block, static_cast<std::size_t>(at), static_cast<std::size_t>(width));
      if (scrambled) data::ScrambleBytesAt(cell.data(), width, -1, row * length + at);
      take_cell();
    }
    row += count;
  }
  for (; row <= table.LastRecord; ++row) {
    if (!table.ReadRecordTo(row, record)) break;
    table.ExtractCell(record, column, cell);
    take_cell();
  }
  return largest;
}

void AddImportedLines(ImportLineBuffer& buffer, bool touchStock) {
  const int32_t count = std::min<int32_t>(OrderHeader.LineCount, static_cast<int32_t>(buffer.size()));
  if (touchStock) {
    // Each stock change is logged (and the log flushed) as it is made; the
    // registers lock is taken once for all of them instead of once a line,
    // so the log's appends only count it.
    // The stock table is opened once for all the lines, not once a line.
    data::RegistersLock lock;
    if (count >= 1) lock.Acquire(false);
    const bool pushed = count >= 1 && !data::CurrentTableIs(stock::kFile) && data::PushTable(stock::kFile);
    int64_t next_code = 0;
    for (int32_t i = 1; i <= count && !data::ErrorPending(); ++i)
      TakeStockRecord(buffer[static_cast<std::size_t>(i - 1)], next_code);
    if (pushed) data::PopTable();
  }
  if (count >= 1) mainwindow::ParseDocNumberPair(buffer[0].DocKey);

  mainwindow::TSGrid* grid = mainwindow::BasketGrid();
  if (!grid) return;
  data::DocumentRec& doc = CurrentDocument;
  for (int32_t i = 1; i <= count && !data::ErrorPending(); ++i) {
    if (doc.LineCount >= mainwindow::kMaxBasketLines) break;
    const ImportLineRec& line = buffer[static_cast<std::size_t>(i - 1)];
    const int32_t row = ++doc.LineCount;
    grid->RowCount = row;
    GridViewState.CurrentRow = row;
    grid->ScrollToRow(row - GridViewState.TopRow + 1);
    grid->CurrentScreenRow = row - GridViewState.TopRow + 1;
    grid->UpdateNumberColumnWidth();
    grid->SetCell(0, row, data::IntToStrS(row));
    grid->SetCell(mainwindow::kBasketCode, row, line.Code);
    grid->SetCell(mainwindow::kBasketName, row, line.Name);
    grid->SetCell(mainwindow::kBasketQuantity, row,
                  data::CenterFloatStr(grid->Widths[mainwindow::kBasketQuantity], line.Quantity));
    grid->SetCell(mainwindow::kBasketPrice, row, data::CenterFloatStr(grid->Widths[mainwindow::kBasketPrice], line.Price));
    grid->SetCell(mainwindow::kBasketValue, row, data::CenterFloatStr(grid->Widths[mainwindow::kBasketValue], line.Value));
    grid->SetCell(mainwindow::kBasketDiscount, row, line.Discount);
    grid->SetCell(mainwindow::kBasketBarcode, row, line.Barcode);
    doc.Total += line.Value;
  }
}

void FinishLoadedDocument(bool touchStock, bool takeInvoiceTexts) {
  mainwindow::BrowseF11Flag = 1;
  data::DocumentRec& doc = CurrentDocument;
  mainwindow::TSGrid* grid = mainwindow::BasketGrid();
  const std::string kind_name = data::CurrentClient.PaymentKindName;
  // "-": the lines keep the prices they came with; the stock table's prices
  // are read again only where the lines have just been stored there.
  std::string total_text = touchStock ? std::string() : std::string("-");
  if (grid) mainwindow::RecalcSaleDocument(*grid, total_text);
  data::CurrentClient.PaymentKindName = kind_name;
  doc.PaymentKindName = kind_name;
  doc.PaymentParts.clear();

  if (mainwindow::Form1) {
    mainwindow::TForm1& form = *mainwindow::Form1;
    form.UpdateDocumentLabels();
    form.SumPanel->Visible = doc.LineCount > 0;
    form.GridBox->Visible = doc.LineCount > 0;
    if (grid) {
      form.FitGridToBox(*form.GridBox);
      grid->ReloadFlag = 1;
    }
    mainwindow::UpdateBasketScrollBar();
  }
  if (takeInvoiceTexts) {
    doc.InvoiceNumberText = data::CutStr(data::NthWord(OrderHeader.ExternalRef, 1), data::kDocText30);
    doc.InvoiceDateText = data::CutStr(data::NthWord(OrderHeader.ExternalRef, 2), data::kDocText30);
  }

  // The working registers take the sum of the lines.
  doc.Total = -1;
  if (grid) SaveDocumentToRegisters(*grid);

  if (mainwindow::Form1) {
    mainwindow::TForm1& form = *mainwindow::Form1;
    form.CodeEdit->SetText("");
    form.Invalidate();
    form.CodeEdit->SetFocus();
  }
}

void NextUNPText(std::string& text) { text = NextDocumentUNPText(); }

void PrepareImportRecord(const ImportLineBuffer& buffer) {
  namespace orders = data::orders_register;
  if (!data::EnsureRegisterFile(orders::kKind, data::CurrentRegisterFileName(orders::kKind))) return;
  const std::string sample = data::RegisterSampleFile(orders::kKind);
  data::VDiskCreateTableFromWidthStr(sample, data::RegisterWidths(orders::kKind));
  if (!data::VDiskOpenTable(sample)) return;
  data::VTableObj& table = *data::CurrentVTable;
  std::string unp;
  NextUNPText(unp);
  const std::string now = data::TodayStr();
  const std::string payment(1, data::PaymentKindCode(CurrentDocument.PaymentKindName));
  const std::string operator_code = data::IntToStrZeroPad(CurrentDocument.OperatorCode, 4);
  const int32_t count = std::min<int32_t>(OrderHeader.LineCount, static_cast<int32_t>(buffer.size()));
  for (int32_t i = 1; i <= count && !data::ErrorPending(); ++i) {
    const ImportLineRec& line = buffer[static_cast<std::size_t>(i - 1)];
    table.FillBuffer(' ');
    table.PutCell(orders::kUnp, unp);
    table.PutCell(orders::kDate, data::NthWord(now, 1));
    table.PutCell(orders::kTime, data::NthWord(now, 2));
    table.PutCell(orders::kClientCode, data::CurrentClient.Code);
    table.PutCell(orders::kClientName, data::CurrentClient.Name);
    table.PutCell(orders::kCode, line.Code);
    table.PutCell(orders::kName, line.Name);
    table.PutCell(orders::kQuantity, data::FloatToStrTrimmed(line.Quantity));
    table.PutCell(orders::kPrice, data::FloatToStrTrimmed(line.Price));
    table.PutCell(orders::kPayment, payment[0] ? payment : std::string());
    table.PutCell(orders::kNotation, line.DocKey);
    table.PutCell(orders::kBarcode, line.Barcode);
    table.PutCell(orders::kDiscount, line.Discount);
    table.PutCell(orders::kOperator, operator_code);
    table.PutCell(orders::kFileName, OrderFileName);
    table.WriteRecord(i == 1 ? 1 : table.LastRecord + 1);
  }
  data::VDiskPopCurrent();
  data::SaveVDiskOnExit();
}

}  // namespace orvel::documents
