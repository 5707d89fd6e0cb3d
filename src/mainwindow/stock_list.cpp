#include "mainwindow/stock_list.h"

#include <algorithm>

#include "data/column_index.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "data/table_stack.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/document.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/pick_list_controls.h"

namespace orvel::mainwindow {

namespace {

// Data records start after the titles and the rule.
constexpr int32_t kFirstDataRecord = 3;
// Item i shows record i + 1: the first item that is a stock record.
constexpr int32_t kFirstStockItem = kFirstDataRecord - 1;

bool IsStockTable(const data::BaseFObj* table) {
  return table && data::ExtractFileNameStr(data::UpperCaseStr(table->TableName)) == data::stock::kFile;
}

// A code as column 1 stores it: left-padded with "0" to CodeFieldWidth - 1
// characters (a longer text is kept whole, so that it never matches a
// shorter code).
std::string StoredCode(const std::string& value) {
  std::string code = data::TrimStr(value);
  const std::size_t width = static_cast<std::size_t>(std::max(0, data::CodeFieldWidth - 1));
  if (code.size() < width) code.insert(0, width - code.size(), '0');
  return code;
}

// The record of a code among the data records of the current (stock) table,
// the code compared as the binary search over the code-ordered table
// compares it; 0 when absent. Through the table's index of its codes: each
// probe of a binary search was a read of the file (seventeen for 100,000
// items, at every code the cashier enters), the index gives the record at
// once and is kept up to date with what the program writes. For a table in
// code order (as it is kept) the record is the one the search found; the
// table's buffer then holds it.
int32_t FindCodeRecord(data::BaseFObj& table, const std::string& value) {
  return data::IndexedFindRow(table, data::stock::kCode, StoredCode(value), kFirstDataRecord,
                              data::KeyCompare::kExact);
}

}  // namespace

StockTableScope::StockTableScope() {
  if (data::ErrorPending()) return;
  if (IsStockTable(data::CurrentTable())) {
    ok_ = true;
    return;
  }
  pushed_ = ok_ = data::PushTable(data::stock::kFile);
}

StockTableScope::~StockTableScope() {
  if (pushed_ && data::OpenTableCount > 0) data::PopTable();
}

int32_t FindStockRow(int32_t startRow, const std::string& value, int32_t column) {
  // An empty text is no key: it would match every item with an empty cell
  // in the column ("3*" and Enter would sell the first of them).
  if (data::TrimStr(value).empty()) return 0;
  StockTableScope scope;
  if (!scope.Ok()) return 0;
  data::BaseFObj& table = *data::CurrentTable();
  if (column <= 0) column = table.column_count();
  int32_t row = 0;
  if (column == data::stock::kCode)
    row = FindCodeRecord(table, value);
  else
    row = data::IndexedFindRow(table, column, value, std::max(startRow, 0) + 1, data::KeyCompare::kTrimmedUpper);
  if (row <= 0 || data::ErrorPending()) return 0;
  // Both searches leave the record found in the table's buffer.
  std::string active;
  table.ExtractCell(table.Buffer, data::stock::kActive, active);
  if (data::TrimStr(active) != "1") return 0;
  data::CurStockRow = table.Buffer;
  return row;
}

int32_t FindStockCodeRecord(const std::string& code) {
  StockTableScope scope;
  return scope.Ok() ? FindCodeRecord(*data::CurrentTable(), code) : 0;
}

int32_t StockSearchColumn(const std::string& text) {
  double x = 0;
  int bad = 0;
  data::StrToFloatTrim(text, x, bad);
  if (bad != 0 || data::TrimStr(text).empty() || !(x >= 0)) return 0;
  const bool short_text = static_cast<int32_t>(data::TrimStr(text).size()) < data::CodeFieldWidth;
  return short_text ? data::stock::kCode : data::stock::kBarcode;
}

std::string LookupStockByCode(const std::string& code) {
  const std::string text = data::TrimStr(code);
  const bool short_text = static_cast<int32_t>(text.size()) <= data::CodeFieldWidth + 1;
  const int32_t column = short_text ? data::stock::kCode : data::stock::kBarcode;
  return FindStockRow(0, text, column) > 0 ? data::TrimStr(data::CurStockRow) : std::string();
}

void LoadStockList(platform::ui::ListBox& list, bool fill) {
  if (!data::TableExists(data::stock::kFile) || data::ErrorPending()) return;
  list.Items.Clear();
  list.ItemIndex = -1;
  list.TopIndex = 0;
  if (fill) {
    StockTableScope scope;
    if (scope.Ok()) platform::ui::fill_list(list, data::FillListFromTable());
  }
  data::FMTObj loaded;
  const data::FMTObj* layout = StockFormat.get();
  if (!layout || layout->ColumnCount < 2) {
    if (!data::LoadFormatObj(loaded, data::stock::kFile) || loaded.ColumnCount < 2) return;
    layout = &loaded;
  }
  data::CodeFieldWidth = layout->Columns[data::stock::kCode].Width;
  data::CodeFieldEnd = layout->Columns[data::stock::kName].Offset + layout->Columns[data::stock::kName].Width;
}

void ShowStockList(const std::string& searchText) {
  TForm1& form = *Form1;
  platform::ui::ListBox& list = *form.StockBox;
  if (list.Visible) {
    list.Hide();
    form.CodeEdit->SetFocus();
    return;
  }
  StockSearchText = data::CutStr(searchText);
  if (list.Items.Count() == 0) LoadStockList(list, true);
  list.Height = std::max(list.row_height(), form.SumPanel->Bottom() - list.Top);
  list.ItemIndex = -1;
  list.TopIndex = 0;
  list.Show();
  list.SetFocus();
  ShowStockFrom(0);
  form.UpdateSaleButtons();
}

void ShowStockFrom(int32_t index) {
  platform::ui::ListBox& list = *Form1->StockBox;
  if (index < 0 || index >= list.Items.Count() - 1) return;
  const int previous = list.ItemIndex;
  list.ItemIndex = index;
  // Item i shows record i + 1: the search starts after the selected record.
  const int32_t record = FindStockListIndex(index + 1, StockSearchText, data::stock::kCode);
  list.ItemIndex = record > 0 ? record - 1 : previous;
  list.scroll_into_view();
}

int32_t FindStockListIndex(int32_t fromRecord, const std::string& text, int32_t column) {
  StockTableScope scope;
  if (!scope.Ok()) return 0;
  // The title and the rule are never found.
  int32_t row = std::max(fromRecord + 1, kFirstStockItem + 1);
  return data::CurrentTable()->FindNext(data::UpperCaseStr(text), row, column, false) ? row : 0;
}

void StockListSearchNext() {
  std::string text = "*" + LastStockSearch;
  if (!EnterTextDialog("Търсене на стока - надолу"_cp, "Въведете стока-търсене"_cp, text)) return;
  text = data::CutStr(data::UpperCaseStr(text));
  LastStockSearch = text;
  platform::ui::ListBox& list = *Form1->StockBox;
  const int32_t record = FindStockListIndex(list.ItemIndex + 1, text, data::stock::kName);
  if (record > 0) {
    list.ItemIndex = record - 1;
    list.scroll_into_view();
  } else {
    platform::ui::ShowMessage("Не е намерено "_cp + text);
  }
}

void DocumentListSearch() {
  TForm1& form = *Form1;
  platform::ui::ListBox& list = *form.DBox;
  data::BaseFObj* table = data::CurrentTable();
  if (!list.Visible || !table) return;
  std::string number = LastDocumentSearch;
  const bool receipts = InputState == 6;
  if (!EnterTextDialog(receipts ? "Търсене на бон"_cp : "Търсене на документ"_cp,
                       receipts ? "Въведете номер на бон-търсене"_cp : "Въведете номер на документ"_cp, number))
    return;
  number = data::CutStr(data::TrimStr(number));
  LastDocumentSearch = number;
  // Item i shows record i + 1: the search starts after the selected record.
  const int32_t first = list.ItemIndex + 2;
  int32_t row = first;
  bool found = table->FindNext(number, row, 1, false);
  if (!found) {
    row = first;
    found = table->FindNext(number, row, 3, false);
  }
  if (found) {
    list.ItemIndex = row - 1;
    list.scroll_into_view();
  } else {
    ShowTempMessage("Няма го"_cp, "Документ "_cp + number + " не е намерен"_cp, false, 3);
  }
}

// ---- The stock list's handlers ----

namespace {

// A selected row of a list: grey against the list's light colour.
constexpr ui::TColor kSelectedRowColor = 0xBBBBBB;

// The selection off the title and the rule: on the first stock item when the
// list has one.
void KeepSelectionOnStock(platform::ui::ListBox& list) {
  if (list.ItemIndex < 0 || list.ItemIndex >= kFirstStockItem) return;
  list.ItemIndex = list.Items.Count() > kFirstStockItem ? kFirstStockItem : -1;
  list.scroll_into_view();
  list.Invalidate();
}

// The number keys that move through a list as on a keypad: 7 the first item
// that may be chosen (first), 8 the previous, 9 a page back, 1 the last, 2 the
// next, 3 a page on. True (and the key consumed) for one of them.
bool MoveInList(platform::ui::ListBox& list, char& key, int first) {
  const int count = list.Items.Count();
  const int page = list.visible_rows();
  const int current = list.ItemIndex;
  int index = 0;
  switch (key) {
    case '7': index = first; break;
    case '8': index = current - 1; break;
    case '9': index = current - page; break;
    case '1': index = count - 1; break;
    case '2': index = current + 1; break;
    case '3': index = current + page; break;
    default: return false;
  }
  key = 0;
  if (count > first) {
    list.ItemIndex = std::clamp(index, first, count - 1);
    list.scroll_into_view();
  }
  return true;
}

}  // namespace

void TForm1::StockBoxKeyPress(char& key) {
  platform::ui::ListBox& list = *StockBox;
  if (MoveInList(list, key, kFirstStockItem)) {
    ShowStateHelp();
    return;
  }
  const int current = list.ItemIndex;
  switch (key) {
    case '\r':
    case '*':
      key = 0;
      ConfirmStockLine();
      break;
    case 27:
    case '-':
    case '/':
      key = 0;
      list.Hide();
      CodeEdit->Enabled = true;
      CodeEdit->SetFocus();
      InputState = CurrentDocument.LineCount > 0 && GridBox->Visible ? 3 : 2;
      break;
    case '+':
      key = 0;
      ShowStockFrom(std::max(0, current));
      break;
    default: return;
  }
  ShowStateHelp();
}

void TForm1::StockBoxClick() {
  KeepSelectionOnStock(*StockBox);
  ShowStateHelp();
}

void TForm1::StockBoxDblClick() { ConfirmStockLine(); }

void TForm1::StockBoxDrawItem(int index, const ui::TRect& rect, ui::TOwnerDrawState state) {
  ui::TCanvas& canvas = *StockBox->Canvas;
  std::string text;
  std::string active;
  {
    StockTableScope scope;
    if (scope.Ok()) {
      data::BaseFObj& table = *data::CurrentTable();
      table.GetRowText(index + 1, text);
      table.ExtractCell(text, data::stock::kActive, active);
    }
  }
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.Brush.Color = (state & ui::odSelected) ? kSelectedRowColor : StockBox->Color;
  canvas.FillRect(rect);
  canvas.Font = StockBox->Font;
  canvas.Font.Color = !active.empty() && active[0] == '0' ? ui::clMaroon : ui::clBlack;
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  canvas.TextOut(rect.Left + 2, rect.Top + 1, data::TrimRightStr(text));
}

void TForm1::ConfirmStockLine() {
  std::string code;
  if (StockBox->ItemIndex >= kFirstStockItem) {
    StockTableScope scope;
    if (scope.Ok()) {
      data::BaseFObj& table = *data::CurrentTable();
      std::string record;
      table.GetRowText(StockBox->ItemIndex + 1, record);
      table.ExtractCell(record, data::stock::kCode, code);
      // The code at its full width, as the column stores it.
      if (table.Format) code = data::PadField(code, table.Format->Columns[data::stock::kCode].Width, 2, " ");
    }
  }
  CodeEdit->Enabled = true;
  std::string line = CodeEdit->Text();
  const std::size_t star = line.find('*');
  double quantity = 0;
  int bad = 1;
  if (star != std::string::npos) data::StrToFloatTrim(line.substr(0, star), quantity, bad);
  line = bad == 0 && quantity > 0 ? line.substr(0, star + 1) + code : code;
  CodeEdit->SetText(line);
  CodeEdit->SetFocus();
  StockBox->Hide();
  CodeEditExit();
}

void TForm1::DBoxClick() { ShowStateHelp(); }

// ---- The list of earlier documents ----

namespace {

// The list colours: nothing against the row, reversed, covered (selected as
// in the stock list).
constexpr ui::TColor kListRowColor = 0xFFE8E0;
constexpr ui::TColor kReversedRowColor = 0x80E8E0;
constexpr ui::TColor kCoveredRowColor = 0xCFC0FF;

// 1 while the receipts are listed (their table the current one), 2 the
// invoices, 0 neither.
int32_t ListedKind() {
  if (data::CurrentTableIs(kReceiptListTable)) return 1;
  if (data::CurrentTableIs(data::ReportCopyName(data::invoice_register::kKind))) return 2;
  return 0;
}

bool NegativeInteger(const std::string& text) {
  int64_t n = 0;
  return data::ReadWholeNumber(text, n) && n < 0;
}

}  // namespace

void TForm1::DBoxDrawItem(int index, const ui::TRect& rect, ui::TOwnerDrawState state) {
  ui::TCanvas& canvas = *DBox->Canvas;
  ui::TColor color = kListRowColor;
  std::string text;
  data::BaseFObj* table = ListedKind() != 0 ? data::CurrentTable() : nullptr;
  if (table && table->ReadRecord(index + 1)) {
    const int32_t row = index + 1;
    std::string third, first, mark;
    table->ExtractCell(table->Buffer, 3, third);
    if (NegativeInteger(third)) {
      color = kReversedRowColor;
    } else if (InputState == 6) {
      // The marks were written when the list was made: drawing only reads.
      if (Admin.DocumentStatusHook && Admin.DocumentStatusHook(1, mark) == 2) color = kCoveredRowColor;
      table->ReadRecord(row);
    } else if (InputState == 33) {
      table->ExtractCell(table->Buffer, data::invoice_register::kInvoiceNumber, first);
      const bool credit_note = data::BeginsWithUpper(first, "к."_cp);
      if (credit_note || (Admin.DocumentStatusHook && Admin.DocumentStatusHook(2, mark) == 2)) color = kCoveredRowColor;
      table->ReadRecord(row);
    }
    table->GetColumnsText(table->Buffer, InputState == 33 ? "1,2,3,10,5,6,7,8" : "1,2,3,4,5,6,7,8", text);
  }
  if (state & ui::odSelected) color = kSelectedRowColor;
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.Brush.Color = color;
  canvas.FillRect(rect);
  canvas.Font = DBox->Font;
  canvas.Font.Color = ui::clBlack;
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  canvas.TextOut(rect.Left, rect.Top, data::TrimRightStr(text));
}

void TForm1::DBoxKeyPress(char& key) {
  // The document lists move from their first row, as they always have.
  platform::ui::ListBox& list = *DBox;
  if (MoveInList(list, key, 0)) {
    ShowStateHelp();
    return;
  }
  switch (key) {
    case '\r':
    case '*': {
      key = 0;
      const int32_t mode = ListedKind();
      const int32_t row = list.ItemIndex + 1;
      CodeEdit->SetFocus();
      InputState = 3;
      if (mode > 0) {
        list.Hide();
        // Item 0 is the titles: nothing is chosen there.
        if (row > 1 && Admin.StartStornoFromListHook) Admin.StartStornoFromListHook(row, mode);
      }
      break;
    }
    case 27:
    case '-':
    case '/':
      key = 0;
      InputState = 2;
      CodeEdit->SetFocus();
      list.Hide();
      break;
    default: return;
  }
  ShowStateHelp();
}

void TForm1::DBoxExit() {
  // Only the list's own table is closed: the table under it (the stock
  // table of the sale screen) stays.
  if (ListedKind() != 0) data::PopTable();
  const std::string invoices = data::ReportsDirName + "\\ALLINVOICES.TLK";
  if (data::TableExists(invoices)) data::DeleteTableFiles(invoices);
}

}  // namespace orvel::mainwindow
