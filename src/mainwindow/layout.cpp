// The main window's layout from its size, its colours and fonts, the button
// bar, the basket grid's painting and the watermark.
#include "mainwindow/layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/browser_state.h"
#include "data/client_record.h"
#include "data/definitions.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/basket.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/main_form.h"
#include "mainwindow/row_converters.h"
#include "mainwindow/startup.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/font_sizes.h"

namespace orvel::mainwindow {

double LayoutFactor = 1;
uint8_t SkipEraseFlag = 0;

namespace {

constexpr ui::TColor kUnfocusedEntryColor = 0xFFE8E0;
constexpr ui::TColor kReadOnlyEntryColor = 0xF8E8FF;
constexpr ui::TColor kListColor = 0xE0FFF8;
constexpr ui::TColor kWatermarkColor = 0xA0A0A0;
constexpr ui::TColor kWatermarkTextColor = 0x808080;
// The watermark's font size before scaling.
constexpr int kWatermarkFontSize = 60;
namespace table_descriptions = data::table_descriptions;

int32_t Scaled(int n) { return data::ScaleSize(n); }
int32_t Units(double n) { return LayoutUnits(n); }

// The working table the basket's paint opened, for the row hook; nullptr
// while no paint runs or when the table is not in the store.
data::VTableObj* g_basket_table = nullptr;

// The basket's own row shown on screen row screenRow, with the line numbers
// of the view and the amounts centred as the rebuilt rows have them.
void ShowBasketRow(TSGrid& grid, int32_t screenRow, int32_t line, bool fromPage) {
  if (fromPage && line != screenRow)
    for (int32_t c = 1; c < grid.ColumnCount; ++c) grid.SetCell(c, screenRow, grid.Cell(c, line));
  for (int32_t c : {3, 4, 5})
    grid.SetCell(c, screenRow, data::CenterStr(data::TrimStr(grid.Cell(c, screenRow)), grid.Widths[c]));
  grid.SetCell(0, screenRow, data::CenterIntStr(line, grid.Widths[0]));
}

// The basket's column widths as its layout text gives them.
data::WidthArray BasketLayoutWidths() {
  data::FMTObj layout;
  data::CreateTableFromWidthStr(layout, BasketColumnWidths);
  data::WidthArray widths{};
  layout.GetWidths(widths);
  return widths;
}

// The basket's number columns (quantity, unit price, value) drawn as wide as
// their longest text, and never narrower than the layout gives them: a text
// wider than its cell is covered by the next cell, so a line value of 100000
// or more (9 characters in a column of 8) lost its last digit on the screen.
// Only the drawing widens; the layout and the working tables' cells stay.
void FitBasketNumberColumns(TSGrid& grid, int32_t lines) {
  static const data::WidthArray layout = BasketLayoutWidths();
  bool changed = false;
  for (int32_t c : {kBasketQuantity, kBasketPrice, kBasketValue}) {
    int32_t width = layout[static_cast<std::size_t>(c)];
    for (int32_t r = 1; r <= lines; ++r) {
      const std::string& text = grid.Cell(c, r);
      const std::size_t first = text.find_first_not_of(' ');
      if (first != std::string::npos)
        width = std::max(width, static_cast<int32_t>(text.find_last_not_of(' ') - first + 1));
    }
    changed = changed || grid.Widths[static_cast<std::size_t>(c)] != width;
    grid.Widths[static_cast<std::size_t>(c)] = width;
  }
  if (changed) grid.ComputeColumnEdges();
}

}  // namespace

int32_t LayoutUnits(double n) { return static_cast<int32_t>(std::lround(n * LayoutFactor)); }

bool IsBrowserMode(int32_t mode) { return mode != 0 && mode != 1; }

void SetFontBarQuietly(platform::ui::ScrollBar& bar, int32_t size) {
  bar.SetPositionQuietly(size);
  if (!Form1) return;
  Form1->FontLabel1->Caption = data::IntToStrS(GridFontSize);
  Form1->FontLabel2->Caption = data::IntToStrS(GridFontSize);
}

bool IsMaskedKeyCell(int32_t screenRow, int32_t column) {
  if (column != data::cash_operators::kKeyHash || !IsBrowserMode(CurrentDocument.ScreenMode)) return false;
  const int64_t record = static_cast<int64_t>(GridViewState.TopRow) + screenRow - 1;
  if (record <= 2) return false;
  return GridViewState.ViewKind == kEntryKeyViewKind ||
         data::ExtractFileNameStr(data::UpperCaseStr(data::BrowserTableName)) == data::cash_operators::kFile;
}

void LoadGridRowHook(TSGrid& grid, int32_t screenRow) {
  const int32_t record = GridViewState.TopRow + screenRow - 1;
  if (CurrentDocument.ScreenMode == 1 && &grid == BasketGrid()) {
    if (record < 1 || record > CurrentDocument.LineCount) return;
    data::VTableObj* table = g_basket_table;
    bool from_page = true;
    if (table && record <= table->LastRecord && table->ReadRecord(record)) {
      if (CurrentDocument.ServiceKind == 3) {
        ServiceRowToGrid(*table, table->Buffer, screenRow, grid);
        from_page = false;
      } else if (grid.ReloadFlag) {
        ItemRowToGrid(*table, table->Buffer, screenRow, grid);
        from_page = false;
      }
    }
    ShowBasketRow(grid, screenRow, record, from_page);
    return;
  }
  // The browser: the shown table's record.
  if (grid.InMemoryFlag) {
    data::VTableObj* table = data::CurrentVTable;
    if (!table || record < 0 || record > table->LastRecord || !table->ReadRecord(record)) return;
    for (int32_t c = 1; c < grid.ColumnCount; ++c) {
      std::string text;
      if (c <= table->column_count()) table->ExtractCell(table->Buffer, c, text);
      grid.SetCell(c, screenRow, text);
    }
    grid.SetCell(0, screenRow, data::CenterIntStr(record, grid.Widths[0]));
  } else {
    data::BaseFObj* table = data::CurrentTable();
    if (!table) return;
    std::string buffer;
    if (record >= 0 && record <= table->LastRecord) table->ReadRecordTo(record, buffer);
    for (int32_t c = 1; c < grid.ColumnCount; ++c) {
      std::string text;
      if (c <= table->column_count()) table->ExtractCell(buffer, c, text);
      grid.SetCell(c, screenRow, text);
    }
    grid.SetCell(0, screenRow, data::CenterIntStr(record - GridViewState.FixedRows, grid.Widths[0]));
  }
  // Entry keys are never shown, whatever the view.
  const int32_t key = data::cash_operators::kKeyHash;
  if (IsMaskedKeyCell(screenRow, key)) grid.SetCell(key, screenRow, std::string(34, '*'));
}

void ResetViewKind(const std::string& name) {
  GridViewState.ViewKind = 0;
  if (!data::VDiskContains(table_descriptions::kFile) && !data::TableExists(table_descriptions::kFile)) return;
  const std::string key = data::StripFileExtStr(data::UpperCaseStr(data::TrimStr(name)));
  if (key.empty()) return;
  int32_t row = 0;
  std::string kind;
  // The view kind is the table's edition column.
  data::VDiskLookup(key, table_descriptions::kFile, table_descriptions::kPath, table_descriptions::kEdition, row,
                    kind);
  int32_t n = 0;
  int bad = 0;
  data::StrToIntTrim(kind, n, bad);
  if (row > 0 && bad == 0 && !data::TrimStr(kind).empty()) GridViewState.ViewKind = n;
}

void ResetGridView() {
  GridViewRec& view = GridViewState;
  view.CurrentRow = view.CurrentColumn = view.TopRow = view.LeftColumn = 1;
  view.FixedRows = 0;
  view.ViewKind = 0;
  if (view.OnVDisk)
    ResetViewKind(data::BrowserTableName);
  else if (data::BaseFObj* table = data::CurrentTable())
    ResetViewKind(data::ExtractFileNameStr(table->TableName));
}

// ---- TForm1: the layout ----

void TForm1::FormResize() {
  if (data::TerminateFlag) return;
  FirstLayoutDone = 1;
  LayoutFactor = Width / 650.0;
  const int32_t width = ClientWidth();
  const int32_t height = ClientHeight();

  ShowPanel->SetBounds(0, 0, width, height - (HMemo->Visible ? HMemo->Height : 0));
  ShowPanel->Top = Units(2) + CodeEdit->Height;

  EntryLabel->Font.Name = "MS Sans Serif";
  EntryLabel->Font.Size = 18;
  EntryLabel->Caption = "Вход"_cp;
  EntryLabel->Left = Scaled(10);
  EntryLabel->Top = CodeEdit->Bottom() + Scaled(10);

  CodeEdit->Top = SavedEntryTop;
  CodeEdit->Left = Units(4);
  CodeEdit->MaxLength = 15;
  CodeEdit->Width = Units(161);
  DocLabel->Left = CodeEdit->Right() + Scaled(30);

  SumPanel->Height = Units(25);
  PlaceBasket();
  SumPanel->Width = Units(120);
  SumPanel->Left = width - SumPanel->Width - 20;

  StockBox->SetBounds(CodeEdit->Left, GridBox->Top, width - 2 * CodeEdit->Left, SumPanel->Bottom() - GridBox->Top);
  DBox->SetBounds(StockBox->Left, StockBox->Top, StockBox->Width, StockBox->Height);

  PlaceHelpMemo();
  ApplyColors();
  ApplyFontSizes();
  UpdateDocumentLabels();
  ApplyModeLayout();

  BCShape->Pen.Style = ui::TPenStyle::psClear;
  BCShape->Brush.Color = kWatermarkColor;
  // The device indicators keep to the window's right edge.
  BCShape->Left = width - BCShape->Width - 8;
  IndShapeThere->Left = BCShape->Left + 6;
  PrinterShape->Left = BCShape->Left + 38;
  // The operator's name and role may run up to the device indicators, so a
  // long name is not cut at the label's first width.
  UserLabel->Width = std::max(0, BCShape->Left - UserLabel->Left - Scaled(8));
  ui::Application.Title = kProgramTitle;

  if (!HiddenEntryFlag) {
    CodeEdit->Hide();
    Enabled = false;
  }

  ShowGridForMode();
  if (data::TerminateFlag) return;
  ShowPanel->Visible = IsBrowserMode(CurrentDocument.ScreenMode);
  ShowStateHelp();
  Invalidate();
}

// The window's fonts grow with the screen as its layout does: the sizes are
// those of a 1024 x 768 screen, scaled by the screen-size factor.
void TForm1::ApplyFontSizes() {
  const int small = Scaled(SmallFontSize);
  const int normal = Scaled(NormalFontSize);
  CodeEdit->Font.Size = small;
  UserLabel->Font.Size = small;
  SetPanel->Font.Size = small;
  for (ui::Button* b : {BonBtn, ClieBtn, StornoBtn, PriBtn, SrvMBtn, UmnuBtn, DiscBtn, DGrupBtn, AnulBtn, FactBtn})
    b->Font.Size = small;
  DBox->Font.Size = normal;
  StockBox->Font.Size = Scaled(kStockListFontSize);
  ClientLabel->Font.Size = normal;
  SumPanel->Font.Size = static_cast<int>(std::lround(normal * 1.6));
  HMemo->Font.Size = static_cast<int>(std::lround(normal * 1.2));
  // The labels whose font grows are as tall as its line, so their text is
  // not cut at the height they have on a 1024 x 768 screen.
  const ui::TFont kept = Canvas->Font;
  for (ui::Label* label : {UserLabel, ClientLabel}) {
    Canvas->Font = label->Font;
    label->Height = std::max(label->Height, Canvas->TextHeight("Ay"));
  }
  Canvas->Font = kept;
}

void TForm1::ApplyColors() {
  if (CurrentDocument.OperatorCode != 0) SetEntryColor(*CodeEdit);
  SumPanel->Color = kUnfocusedEntryColor;
  DBox->Color = kUnfocusedEntryColor;
  StockBox->Color = kListColor;
  HMemo->Color = kListColor;
}

void TForm1::SetEntryColor(ui::Edit& control) {
  if (!control.Focused())
    control.Color = kUnfocusedEntryColor;
  else
    control.Color = control.ReadOnly ? kReadOnlyEntryColor : ui::clWindow;
}

void TForm1::PlaceBasket() {
  const int32_t width = ClientWidth();
  GridBox->Top = SetPanel->Bottom();
  GridBox->Left = CodeEdit->Left;
  GridBox->Width = std::max(0, width - 2 * GridBox->Left);
  // The total stays inside the window however narrow it is (the room of the
  // labels above the button bar is not in the units).
  const int32_t h = std::min(ClientHeight() - CodeEdit->Bottom() - SumPanel->Height - Units(40) - SetPanel->Height,
                             ClientHeight() - GridBox->Top - SumPanel->Height - 2 * Units(6));
  GridBox->Height = std::max(0, CurrentDocument.HelpMemoVisible ? static_cast<int32_t>(std::lround(h * 0.67)) : h);
  SumPanel->Top = GridBox->Bottom() + Units(6);
  DBox->Height = GridBox->Height;
  GridScrollBar->SetBounds(GridBox->Right() - GridScrollBar->Width, GridBox->Top, GridScrollBar->Width,
                           GridBox->Height);
  GridScrollBar->Visible = CurrentDocument.ScreenMode == 1 && CurrentDocument.LineCount > 0;
}

void TForm1::PlaceHelpMemo() {
  HMemo->Top = SumPanel->Bottom() + Units(6);
  HMemo->Height = std::max(0, ClientHeight() - HMemo->Top - Units(6));
  HMemo->Left = GridBox->Left;
  HMemo->Width = GridBox->Width;
}

void TForm1::ApplyModeLayout() {
  if (CurrentDocument.ScreenMode != 1) {
    CodeEdit->Left = Units(4);
    CodeEdit->Top = Units(4);
    CodeEdit->Color = ui::clWindow;
    CodeEdit->Ctl3D = false;
    CodeEdit->BorderStyle = ui::TBorderStyle::bsNone;
    SetPanel->Width = 0;
    ClientLabel->Hide();
    // Beside the input line, raised where its grown font would reach under
    // the browser's panel.
    UserLabel->Top = std::max(0, std::min(CodeEdit->Top, ShowPanel->Top - UserLabel->Height));
    UserLabel->Left = CodeEdit->Right() + Scaled(10);
  } else {
    CodeEdit->Top = SavedEntryTop;
    CodeEdit->Left = SavedEntryLeft;
    CodeEdit->Ctl3D = true;
    CodeEdit->BorderStyle = ui::TBorderStyle::bsSingle;
    CodeEdit->Color = ui::clWhite;
    // The operator's name below the input line, where "Вход" stood, at its
    // left edge.
    UserLabel->Top = CodeEdit->Bottom() + Scaled(4);
    UserLabel->Left = CodeEdit->Left;
  }
  EntryLabel->Visible = InputState == 1;
  RefreshHelpMemo();
  PartLabel->Left = DocLabel->Left;
  PayLabel->Left = DocLabel->Left;
}

void TForm1::RefreshHelpMemo() {
  ShowStateHelp();
  HMemo->Visible = CurrentDocument.HelpMemoVisible != 0;
  PlaceHelpMemo();
}

void TForm1::UpdateSaleButtons() {
  const DocumentRec& doc = CurrentDocument;
  const int32_t lines = doc.LineCount;
  const bool lists = StockBox->Visible || DBox->Visible;
  const bool sale_screen = doc.ScreenMode == 1;

  SetPanel->Width = GridBox->Width;
  SetPanel->Left = GridBox->Left;
  ScrollBar1->Width = Scaled(100);
  ScrollBar1->Left = SetPanel->Width - ScrollBar1->Width - Scaled(34);
  ScrollBar1->Top = BonBtn->Top + Scaled(4);
  FontLabel1->Top = ScrollBar1->Top;
  FontLabel1->Left = SetPanel->Width - Scaled(24);
  SetFontBarQuietly(*ScrollBar1, GridFontSize);
  SetFontBarQuietly(*ScrollBar2, GridFontSize);
  PlaceButtons();

  SetPanel->Visible = sale_screen;
  BonBtn->Enabled = lines > 0;
  StornoBtn->Enabled = lines == 0 && !lists;
  FactBtn->Enabled = lines == 0 && !lists;
  AnulBtn->Enabled = lines > 0 && !lists;
  PriBtn->Enabled = !lists;
  SrvMBtn->Enabled = lines == 0;
  DiscBtn->Enabled = lines > 0;
  ScrollBar1->Visible = lines > 0;
  FontLabel1->Visible = ScrollBar1->Visible;

  std::string letter;
  data::TaxGroupLetter(doc.GroupCode, letter);
  DGrupBtn->Caption = "Д.група "_cp + letter;
  DGrupBtn->Enabled = lines > 0 && doc.StornoDocNumber == 0;

  GridScrollBar->Visible = FGrid && lines > 0 && sale_screen && !lists;
  GridHScrollBar->Visible = GridScrollBar->Visible && BasketColumnsCut;
  ClieBtn->Enabled = !lists;
  UmnuBtn->Enabled = !lists;
  SrvMBtn->Enabled = !lists && lines == 0;

  // The emulator prints nothing and no device is worse: the buttons that start or
  // change a fiscal document are off (the keys still reach the emulator).
  if (data::EmulatorMode != 0) {
    for (ui::Button* b : {BonBtn, AnulBtn, StornoBtn, DiscBtn, DGrupBtn, SrvMBtn}) b->Enabled = false;
  }
  if (lines == 0) SumPanel->Hide();
  BonBtn->Caption = data::CurrentClient.Name.empty() ? "Бон"_cp : "Док."_cp;
}

void TForm1::PlaceButtons() {
  // Each button as wide as its caption needs, in a row left of the font bar;
  // a window too narrow for them all shares the room out evenly.
  ui::Button* const buttons[] = {BonBtn, ClieBtn,  StornoBtn, PriBtn,  SrvMBtn,
                                       UmnuBtn, DiscBtn, DGrupBtn,  AnulBtn, FactBtn};
  constexpr int kGap = 4;
  constexpr int kPadding = 16;
  const int min_width = Scaled(48);
  const int room = std::max(0, ScrollBar1->Left - kGap * 2);
  std::vector<int> widths;
  int total = 0;
  ui::TCanvas& measure = *Canvas;
  for (ui::Button* b : buttons) {
    measure.Font = b->Font;
    // The widest caption a button shows ("Д.група " and a letter, "Док.").
    const std::string widest = b == DGrupBtn ? "Д.група Ж"_cp : (b == BonBtn ? "Док.  "_cp : b->Caption);
    widths.push_back(std::max(min_width, measure.TextWidth(widest) + kPadding));
    total += widths.back() + kGap;
  }
  const double shrink = total > room && total > 0 ? static_cast<double>(room) / total : 1.0;
  int left = kGap;
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    ui::Button* b = buttons[i];
    const int w = std::max(1, static_cast<int>(widths[i] * shrink));
    b->SetBounds(left, b->Top, w, b->Height);
    left += w + static_cast<int>(kGap * shrink);
  }
}

void TForm1::ScrollBar12Change(ui::Component* sender) {
  const int32_t mode = CurrentDocument.ScreenMode;
  if (mode == 1 && sender == ScrollBar1) {
    GridFontSize = ScrollBar1->Position();
    FontLabel1->Caption = data::IntToStrS(GridFontSize);
    if (FGrid) FitGridToBox(*GridBox);
    RepaintBasket();
  } else if (IsBrowserMode(mode) && sender == ScrollBar2) {
    GridFontSize = ScrollBar2->Position();
    FontLabel2->Caption = data::IntToStrS(GridFontSize);
    if (FGrid) FitGridToBox(*ShowPBox);
    ShowPBox->Invalidate();
  } else {
    return;
  }
  if (CodeEdit->CanFocus()) CodeEdit->SetFocus();
}

void TForm1::FitGridToBox(ui::PaintBox& box) {
  if (!FGrid) return;
  const ui::ScrollBar& bar = CurrentDocument.ScreenMode == 1 ? *GridScrollBar : *VScrollBar;
  FGrid->Canvas = box.Canvas;
  box.Canvas->Font.Name = box.Font.Name;
  FGrid->SetClientSize(box.Width - bar.Width, box.Height);
  if (CurrentDocument.ScreenMode == 1) {
    FGrid->ComputeColumnEdges();
    BasketColumnsCut = FGrid->ColumnEdges[static_cast<std::size_t>(FGrid->ColumnCount - 1)] > FGrid->ClientWidth;
    if (!BasketColumnsCut) GridViewState.LeftColumn = 1;
    const int strip = BasketColumnsCut ? GridHScrollBar->Height : 0;
    FGrid->SetClientSize(box.Width - bar.Width, std::max(0, box.Height - strip));
    GridHScrollBar->SetBounds(box.Left, box.Bottom() - GridHScrollBar->Height, box.Width - bar.Width,
                              GridHScrollBar->Height);
    GridHScrollBar->Visible = BasketColumnsCut && GridScrollBar->Visible;
  }
  FGrid->SetFirstColumn(std::max(1, GridViewState.LeftColumn));
}

void TForm1::ShowGridForMode() {
  const int32_t mode = CurrentDocument.ScreenMode;
  if (mode == 1) {
    if (!FGrid) {
      // The basket's column layout comes from its widths text alone.
      FGrid = new TSGrid();
      FGrid->Init(BasketLayoutWidths(), GridBox->Width - GridScrollBar->Width, GridBox->Height);
      FGrid->SetHeader(kBasketTitles);
      FGrid->Canvas = GridBox->Canvas;
      GridRowHook = LoadGridRowHook;
      FGrid->Clear();
      FGrid->RowCount = CurrentDocument.LineCount;
      FGrid->SetFirstColumn(1);
    }
    FitGridToBox(*GridBox);
  } else if (IsBrowserMode(mode)) {
    GridBox->Hide();
    if (Admin.ShowBrowserGridHook) Admin.ShowBrowserGridHook();
  }
}

void TForm1::RefreshGridView(int32_t screenRow, int32_t column) {
  if (!FGrid) return;
  TSGrid& grid = *FGrid;
  if (grid.RowCount < 1) return;
  if (CurrentDocument.ScreenMode == 1) {
    grid.MoveRow(screenRow);
    grid.MoveColumn(column);
    UpdateBasketScrollBar();
    RepaintBasket();
    return;
  }
  // The browser: the cursor never stands on the rows held at the top.
  const GridViewRec& view = GridViewState;
  if (static_cast<int64_t>(view.TopRow) + screenRow - 1 < view.FixedRows + 1)
    screenRow = view.FixedRows - view.TopRow + 2;
  grid.MoveRow(screenRow);
  if (ShowPanel->Visible) grid.MoveColumn(column);
  ShowPBox->Invalidate();
  if (Admin.BrowserViewChangedHook) Admin.BrowserViewChangedHook();
}

void TForm1::VScrollBarScroll(ui::Component* sender) {
  if (!FGrid) return;
  TSGrid& grid = *FGrid;
  GridViewRec& view = GridViewState;
  if (sender == HScrollBar) {
    view.LeftColumn = std::max(1, HScrollBar->Position());
    grid.SetFirstColumn(view.LeftColumn);
    grid.ClampDataCell(view.CurrentRow, view.CurrentColumn);
  } else {
    view.TopRow = std::max(1, VScrollBar->Position());
    grid.ClampDataCell(view.CurrentRow, view.CurrentColumn);
    grid.CurrentScreenRow = view.CurrentRow - view.TopRow + 1;
  }
  if (IsBrowserMode(CurrentDocument.ScreenMode)) ShowPBox->Invalidate();
}

void TForm1::GridScrollBarScroll() {
  if (!FGrid) return;
  GridViewRec& view = GridViewState;
  view.TopRow = std::max(1, GridScrollBar->Position());
  FGrid->ClampDataCell(view.CurrentRow, view.CurrentColumn);
  FGrid->CurrentScreenRow = view.CurrentRow - view.TopRow + 1;
  RepaintBasket();
}

void TForm1::GridHScrollBarScroll() {
  if (!FGrid) return;
  GridViewRec& view = GridViewState;
  view.LeftColumn = std::clamp(GridHScrollBar->Position(), 1, std::max(1, FGrid->ColumnCount - 1));
  FGrid->SetFirstColumn(view.LeftColumn);
  RepaintBasket();
}

void TForm1::GridBoxPaint(ui::Component* sender) {
  const DocumentRec& doc = CurrentDocument;
  if (!FGrid || !BrowseF11Flag || data::TerminateFlag || data::ErrorPending() || doc.OperatorCode == 0) return;
  TSGrid& grid = *FGrid;
  const std::string name = data::OperatorWorkFile(
      doc.ServiceKind == 3 ? data::service_register::kKind : data::items_register::kKind, doc);
  bool opened = false;
  // What the working table holds is what is painted; a basket whose table is
  // not in the store (a storno keeps its rows elsewhere) paints its own rows.
  if (!name.empty() && data::VDiskContains(name) && !(data::CurrentVTable && data::CurrentVTable->Name == name))
    opened = data::VDiskOpenTable(name);
  g_basket_table = opened ? data::CurrentVTable : nullptr;
  grid.InMemoryFlag = 1;
  grid.RowCount = std::clamp(doc.LineCount, 0, kMaxBasketLines);
  FitBasketNumberColumns(grid, grid.RowCount);
  grid.SetFirstColumn(std::max(1, GridViewState.LeftColumn));
  SkipEraseFlag = sender ? 1 : 0;
  grid.Canvas = GridBox->Canvas;
  grid.Paint();
  SkipEraseFlag = 0;
  g_basket_table = nullptr;
  if (opened) data::VDiskPopCurrent();
  grid.ReloadFlag = 0;
}

void TForm1::GridBoxMouseDown(ui::TMouseButton button, ui::TShiftState, int x, int y) {
  if (button != ui::TMouseButton::mbLeft || !FGrid) return;
  bool scrolled = false;
  int32_t row = 0, column = 0;
  FGrid->HitTest(x, y, scrolled, row, column);
  if (row > 0 && row != FGrid->CurrentScreenRow) RefreshGridView(row, column);
}

bool TForm1::MainWindowProc(uint32_t message) {
  if (message == kEraseBackgroundMessage && SkipEraseFlag) {
    SkipEraseFlag = 0;
    return true;
  }
  return false;
}

void TForm1::FormPaint() {
  if (FGrid || CurrentDocument.ScreenMode != 0 || ShowPanel->Visible) return;
  ui::TCanvas& canvas = *Canvas;
  const ui::TRect rect{Scaled(7), Scaled(130), ClientWidth() - Scaled(13), ClientHeight() - Scaled(70)};
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.Brush.Color = kWatermarkColor;
  canvas.Pen.Style = ui::TPenStyle::psSolid;
  canvas.Pen.Color = ui::clBlack;
  canvas.Pen.Width = 1;
  canvas.Rectangle(rect);
  canvas.Font.Name = "Times New Roman";
  canvas.Font.Size = Scaled(kWatermarkFontSize);
  canvas.Font.Bold = true;
  canvas.Font.Color = kWatermarkTextColor;
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  const int tw = canvas.TextWidth(kProgramTitle);
  const int th = canvas.TextHeight(kProgramTitle);
  canvas.TextOut(rect.Left + (rect.Width() - tw) / 2, rect.Top + (rect.Height() - th) / 2 + Scaled(20), kProgramTitle);
}

}  // namespace orvel::mainwindow
