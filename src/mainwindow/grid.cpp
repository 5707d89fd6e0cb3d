/*
 * Holds one page of text cells, draws it on a canvas and moves the cursor and view over a larger
 * data source. Screen row 0 carries the titles and column 0 the row numbers, so data cells start
 * at 1. Init sets the layout, SetClientSize measures the font once a canvas exists, and Paint
 * draws from those sizes. The move methods turn screen positions into data rows and columns in the
 * global GridViewState, which all grids share. Each cell write gives its row a new stamp, so a
 * change can be noticed by comparing stamps.
 */
#include "mainwindow/grid.h"

#include <algorithm>
#include <cmath>

#include "data/strings.h"
#include "platform/text.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

GridViewRec GridViewState;
int32_t BrowserViewMode = 0;
int32_t BrowserViewId = 0;
data::CellBlockRec SelectionRange{-1, 0, 0, 0};
int32_t GridFontSize = 16;
int32_t GridRowSpacing = 0;
// Paint runs this before drawing each data row. Cell changes it makes to that row last for the
// drawing only.
std::function<void(TSGrid& grid, int32_t screenRow)> GridRowHook;

void ResetSelectionRange() { SelectionRange = data::CellBlockRec{-1, 0, 0, 0}; }

const std::string TSGrid::kSampleText = "ABCGH45678jЙу"_cp;

namespace {

constexpr ui::TColor Grey(int n) { return ui::RGB(n, n, n); }

// A width read from a layout never exceeds 255 characters; anything larger (or
// negative) would only come from a damaged source.
constexpr int32_t kMaxColumnWidth = 255;

// Takes 64-bit input so that callers can pass sums that would overflow 32 bits. If the limits
// cross, lo wins.
int32_t Clamped(int64_t v, int64_t lo, int64_t hi) {
  return static_cast<int32_t>(std::max(lo, std::min(v, hi)));
}

// The canvas font size (points, 96 pixels to 72 points) nearest to the grid
// font's pixel height Round(size x 1.1), grown with the screen as the window's
// layout is (the screen-size factor).
int32_t FontPointsForGridSize() {
  const int32_t size = Clamped(GridFontSize, kGridFontSizeMin, kGridFontSizeMax);
  // Size 16 with a factor of 1 gives 17.6, rounded to 18 pixels, and then (18 * 3 + 2) / 4 = 14
  // points. The added 2 makes the division round to nearest.
  const int32_t pixels = static_cast<int32_t>(std::lround(size * 1.1 * data::SizeFactor));
  return (pixels * 3 + 2) / 4;
}

// The last row stamp given (every grid's rows draw from it).
uint64_t last_row_stamp = 0;

}  // namespace

// The columns start without rows. SetCell allocates a column when it first receives text, so
// unused columns cost little.
TSGrid::TSGrid() : columns_(static_cast<std::size_t>(kGridPageColumns)), text_font_size_(FontPointsForGridSize()) {
  for (uint64_t& stamp : row_stamps_) stamp = ++last_row_stamp;
}

void TSGrid::Init(const data::WidthArray& widths, int32_t width, int32_t height) {
  RowCount = 0;
  GridViewState.TopRow = 1;
  GridViewState.LeftColumn = 1;
  header_.clear();
  BackgroundColor = kBackgroundColor;
  LineColor = kLineColor;
  HorizontalLines = BrowserViewMode != 0 ? 0 : 1;
  VerticalLines = 1;
  PaddingX = 1;
  PaddingY = 0;
  VLineWidth = VerticalLines;
  HLineWidth = HorizontalLines;

  // widths[0] is the number of data columns and the widths follow from index 1. ColumnCount also
  // includes the number column, so 9 data columns give 10.
  const int32_t n = Clamped(widths[0], 0, kGridPageColumns - 1);
  ColumnCount = n + 1;
  Widths.fill(0);
  Widths[0] = 3;
  for (int32_t c = 1; c <= n; ++c) Widths[c] = Clamped(widths[c], 0, kMaxColumnWidth);

  // Starting sizes for a grid without a canvas. SetClientSize replaces them with measured ones.
  CharWidth = 10;
  FontHeight = 20;
  RowHeight = 24;
  ClientWidth = std::max(0, width);
  ClientHeight = std::max(0, height);
  text_font_size_ = FontPointsForGridSize();
  ComputeVisibleRows();
  ComputeColumnEdges();
}

void TSGrid::SetClientSize(int32_t width, int32_t height) {
  ClientWidth = std::max(0, width);
  ClientHeight = std::max(0, height);
  text_font_size_ = FontPointsForGridSize();
  if (Canvas) {
    // The font has to be set before measuring, or the sizes would belong to whatever font the
    // canvas held.
    ApplyFont();
    // Rounded up: a column a fraction of a pixel per character too narrow
    // cuts the last letter of a title that fills its width.
    const int32_t sample_chars = static_cast<int32_t>(kSampleText.size());
    // For a sample of 13 characters that is 118 pixels wide, this gives 10 where plain division
    // gives 9.
    CharWidth = (Canvas->TextWidth(kSampleText) + sample_chars - 1) / sample_chars;
    FontHeight = Canvas->TextHeight(kSampleText);
    RowHeight = (PaddingY + HLineWidth) * 2 + FontHeight;
  }
  ComputeVisibleRows();
  UpdateNumberColumnWidth();
}

void TSGrid::ComputeVisibleRows() {
  // Counts whole rows including the title row. A height of 500 with rows of 24 gives 20: rows 0 to
  // 19 fit, and row 20 is only partly visible. That is why painting goes up to this count while
  // the cursor stops one row earlier.
  VisibleRowCount = Clamped(ClientHeight / std::max(1, RowHeight), 0, kGridPageRows - 1);
}

void TSGrid::ApplyFont() {
  Canvas->Font.Size = text_font_size_;
  Canvas->Font.Color = LineColor;
}

void TSGrid::Clear() {
  for (auto& column : columns_)
    for (auto& cell : column) cell.clear();
  for (uint64_t& stamp : row_stamps_) stamp = ++last_row_stamp;
  // The titles live in row 0 of the same cells, so they have to be written again after the wipe.
  SetColumnTitles();
  ReloadFlag = 1;
}

void TSGrid::SetColumnTitles() {
  // Every column first gets its number as title, and the header items then overwrite from column
  // 1. Columns beyond the last item keep their number.
  for (int32_t c = 1; c < ColumnCount; ++c) SetCell(c, 0, data::CenterStr(data::IntToStrS(c), Widths[c]));
  int32_t next = 1;
  std::size_t start = 0;
  while (start <= header_.size() && next < kGridPageColumns) {
    std::size_t comma = header_.find(',', start);
    if (comma == std::string::npos) comma = header_.size();
    // next advances only for an item with text, so "a,,b" fills columns 1 and 2.
    if (comma > start) SetCell(next++, 0, header_.substr(start, comma - start));
    start = comma + 1;
  }
}

void TSGrid::SetHeader(const std::string& text) { header_ = data::CutStr(text); }

const std::string& TSGrid::Cell(int32_t col, int32_t row) const {
  // A static empty string gives the returned reference something lasting to point to for cells
  // outside the page or in unallocated columns.
  static const std::string kEmpty;
  if (col < 0 || col >= kGridPageColumns || row < 0 || row >= kGridPageRows) return kEmpty;
  const std::vector<std::string>& column = columns_[static_cast<std::size_t>(col)];
  return column.empty() ? kEmpty : column[static_cast<std::size_t>(row)];
}

void TSGrid::SetCell(int32_t col, int32_t row, const std::string& text) {
  if (col < 0 || col >= kGridPageColumns || row < 0 || row >= kGridPageRows) return;
  std::vector<std::string>& column = columns_[static_cast<std::size_t>(col)];
  if (column.empty()) {
    if (text.empty()) return;  // the cell reads empty already
    column.resize(static_cast<std::size_t>(kGridPageRows));
  }
  // Text longer than kGridCellMax is cut. The row is stamped even if the text is the same as
  // before.
  column[static_cast<std::size_t>(row)].assign(text, 0, kGridCellMax);
  row_stamps_[static_cast<std::size_t>(row)] = ++last_row_stamp;
}

int32_t TSGrid::CellWidth(int32_t c) const {
  if (c < 0 || c > ColumnCount) return 0;
  if (c == ColumnCount) return PaddingX;  // the filler after the last column
  // Three characters of 10 pixels with a line and padding of 1 give 30 + 4 = 34 pixels.
  return Widths[c] * CharWidth + (VLineWidth + PaddingX) * 2;
}

void TSGrid::SetFirstColumn(int32_t first) {
  FirstVisibleColumn = first;
  int32_t c = std::max(0, first);
  int32_t x = 0;
  while (c < ColumnCount) {
    x += CellWidth(c);
    if (x >= ClientWidth) break;
    ++c;
  }
  // This is the column that reaches or crosses the right edge, or ColumnCount when all of them
  // fit.
  LastVisibleColumn = c;
}

void TSGrid::ComputeColumnEdges() {
  int32_t x = 0;
  for (int32_t c = 0; c < kGridPageColumns; ++c) {
    if (c < ColumnCount) x += CellWidth(c);
    // Entries past the last column repeat the total width, so reading one still gives a usable
    // edge.
    ColumnEdges[c] = x;
  }
}

void TSGrid::Resize(ui::TCanvas* canvas, int32_t width, int32_t height) {
  Canvas = canvas;
  SetClientSize(width, height);
  Paint();
}

ui::TColor TSGrid::CellColor(int32_t c, int32_t r) const {
  const bool in_row = r == CurrentScreenRow;
  // Titles and row numbers turn darker in the cursor's row or column. Among data cells only the
  // cursor's row is shaded, with its current cell darkest.
  if (r == 0 || c == 0) return in_row || c == CurrentColumn ? Grey(205) : Grey(221);
  if (!in_row) return ui::clWhite;
  return c == CurrentColumn ? Grey(196) : Grey(222);
}

void TSGrid::DrawCell(int32_t c, int32_t r, int32_t& x) {
  const int32_t top = r * RowHeight;
  const int32_t bottom = top + RowHeight;
  const int32_t left = c == 0 ? 0 : x;
  const int32_t right = left + CellWidth(c);
  // x is moved on before the early return, so the caller's loop ends once the right edge is
  // passed.
  x = right;
  if (left >= ClientWidth) return;

  ui::TCanvas& canvas = *Canvas;
  canvas.Pen.Style = ui::TPenStyle::psSolid;
  canvas.Pen.Width = 1;
  for (int32_t i = 0; i < VLineWidth; ++i) {
    canvas.Pen.Color = i == 0 ? LineColor : kSecondLineColor;
    canvas.MoveTo(left + i, top);
    canvas.LineTo(left + i, bottom);
  }
  for (int32_t i = 0; i < HLineWidth; ++i) {
    canvas.Pen.Color = i == 0 ? LineColor : kSecondLineColor;
    canvas.MoveTo(left, top + i);
    canvas.LineTo(right, top + i);
  }

  // The interior, from inside the left and top lines up to where the next
  // cell's lines begin.
  canvas.Brush.Color = CellColor(c, r);
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  // The fill is shifted by the line widths, so it leaves this cell's lines intact and covers the
  // place where the next cell draws its own.
  canvas.FillRect({left + VLineWidth, top + HLineWidth, right + VLineWidth, bottom + HLineWidth});

  if (c >= ColumnCount) return;  // the filler has no text
  const std::string text = data::TrimRightStr(Cell(c, r));
  if (text.empty()) return;
  ApplyFont();
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  // Not clipped: the next cell's background covers what runs over.
  canvas.TextOut(left + PaddingX + VLineWidth + 1, top + PaddingY + HLineWidth + 1, text);
}

void TSGrid::DrawRow(int32_t r) {
  int32_t x = 0;
  DrawCell(0, r, x);
  // Column 0 stays fixed while the others start at LeftColumn. The range includes ColumnCount,
  // which is the filler.
  for (int32_t c = std::max(1, GridViewState.LeftColumn); c <= ColumnCount && x < ClientWidth; ++c) DrawCell(c, r, x);
  if (x < ClientWidth - 1) {
    Canvas->Brush.Color = BackgroundColor;
    Canvas->Brush.Style = ui::TBrushStyle::bsSolid;
    Canvas->FillRect({x, r * RowHeight, ClientWidth, (r + 1) * RowHeight});
  }
}

void TSGrid::Paint() {
  if (!Canvas) return;
  DrawRow(0);
  // A copy: the hook may install another one while it runs.
  const auto hook = GridRowHook;
  // With 100 rows and the top at row 95, 6 rows remain to be drawn.
  const int64_t rows_left = static_cast<int64_t>(RowCount) - GridViewState.TopRow + 1;
  int32_t last = 0;
  std::vector<std::string> saved(kGridPageColumns);
  for (int32_t r = 1; r <= VisibleRowCount && r <= rows_left; ++r) {
    if (hook) {
      // The whole row is saved because the hook may overwrite any cell. Restoring it goes through
      // SetCell, so painting with a hook also renews the row's stamp.
      for (int32_t c = 0; c < kGridPageColumns; ++c) saved[c] = Cell(c, r);
      hook(*this, r);
      DrawRow(r);
      for (int32_t c = 0; c < kGridPageColumns; ++c) SetCell(c, r, saved[c]);
    } else {
      DrawRow(r);
    }
    last = r;
  }
  const int32_t below = (last + 1) * RowHeight;
  if (below < ClientHeight) {
    Canvas->Brush.Color = BackgroundColor;
    Canvas->Brush.Style = ui::TBrushStyle::bsSolid;
    Canvas->FillRect({0, below, ClientWidth, ClientHeight});
  }
}

void TSGrid::HitTest(int32_t x, int32_t y, bool& scrolled, int32_t& screenRow, int32_t& column) {
  scrolled = false;
  screenRow = 0;
  column = 0;
  ComputeColumnEdges();
  // Leaves out the title row and the partly visible last row, so a click there reports row and
  // column 0.
  for (int32_t r = 1; r < VisibleRowCount; ++r) {
    const int32_t top = r * RowHeight;
    if (y < top || y >= top + RowHeight) continue;
    // Starts at the right edge of the number column, so a click on a row number matches no column.
    int32_t left = ColumnEdges[0];
    for (int32_t c = std::max(1, FirstVisibleColumn); c < ColumnCount; ++c) {
      const int32_t right = left + CellWidth(c);
      if (x >= left && x < right) {
        screenRow = r;
        column = c;
        // Scrolls FirstVisibleColumn only; the shared view keeps its left column.
        ScrollRightToColumn(column, FirstVisibleColumn, scrolled);
        return;
      }
      left = right;
    }
    // The row matched but x lies outside its data columns, so both results stay 0.
    return;
  }
}

void TSGrid::ScrollRightToColumn(int32_t col, int32_t& leftColumn, bool& changed) {
  changed = false;
  const auto edge = [this](int32_t i) { return ColumnEdges[Clamped(i, 0, kGridPageColumns - 1)]; };
  // Finds the first left column from which everything up to col fits beside the number column.
  // With edges 34, 134, 234, 334, 434 and a client width of 300, column 4 has 266 pixels
  // available: starting at 1 needs 400, at 2 needs 300, and at 3 needs 200, so the result is 3.
  // The search only moves right.
  int32_t l = std::max(1, leftColumn);
  while (l < ColumnCount - 1 && edge(col) - edge(l - 1) > ClientWidth - edge(0)) ++l;
  if (l != leftColumn) {
    leftColumn = l;
    changed = true;
  }
}

void TSGrid::ScrollToRow(int32_t screenRow) {
  GridViewRec& view = GridViewState;
  CurrentScreenRow = screenRow;
  const int32_t n = VisibleRowCount;
  if (n < 2) {
    // No full data row fits: the cursor row is the top row.
    view.TopRow = std::max(1, view.CurrentRow);
    CurrentScreenRow = 1;
    return;
  }
  // d is the screen row the cursor would have under the present top row. CurrentRow has to be set
  // before this call.
  const int64_t d = static_cast<int64_t>(view.CurrentRow) - view.TopRow + 1;
  if (d >= n - 1) {
    // With n = 20 and the cursor on row 50, the top becomes 32, which puts the cursor on screen
    // row 19, the last whole one.
    view.TopRow = Clamped(static_cast<int64_t>(view.CurrentRow) - n + 2, 1, INT32_MAX);
    CurrentScreenRow = n - 1;
  }
  // The cursor is on or above the top row, so the view starts at it.
  if (d <= 1) {
    view.TopRow = view.CurrentRow;
    CurrentScreenRow = 1;
  }
  // An empty source leaves the cursor on row 0; the view still starts at row 1.
  if (view.TopRow < 1) view.TopRow = 1;
}

void TSGrid::MoveRow(int32_t& screenRow) {
  GridViewRec& view = GridViewState;
  // With the top at row 32, screen row 5 stands for data row 36.
  int32_t row = Clamped(static_cast<int64_t>(screenRow) + view.TopRow - 1, INT32_MIN, INT32_MAX);
  data::ClampInt(view.CurrentColumn, 1, ColumnCount - 1);
  data::ClampInt(row, 1, RowCount);
  view.CurrentRow = row;
  // A data row cannot appear further down than its own number, since the view starts at row 1 or
  // later.
  if (screenRow > row) screenRow = row;
  ScrollToRow(screenRow);
  UpdateNumberColumnWidth();
}

void TSGrid::MoveColumn(int32_t& column) {
  GridViewRec& view = GridViewState;
  data::ClampInt(view.CurrentRow, 1, RowCount);
  data::ClampInt(CurrentScreenRow, 1, VisibleRowCount - 1);
  int32_t c = column;
  data::ClampInt(c, 1, ColumnCount - 1);
  // Unlike MoveRow, column is a data column number already, so no view offset is added.
  view.CurrentColumn = c;
  if (column > c) column = c;
  if (column < 1) column = 1;
  SetCurrentColumn(column);
  UpdateNumberColumnWidth();
}

void TSGrid::SetCurrentColumn(int32_t col) {
  GridViewRec& view = GridViewState;
  CurrentColumn = col;
  const int32_t p = view.CurrentColumn - view.LeftColumn + 1;
  bool scrolled = false;
  // Close to the right edge the view scrolls until col fits whole.
  if (col >= LastVisibleColumn - 1) ScrollRightToColumn(col, view.LeftColumn, scrolled);
  if (!scrolled && LastVisibleColumn <= p) {
    view.LeftColumn = view.CurrentColumn - LastVisibleColumn + 1;
    CurrentColumn = LastVisibleColumn;
  }
  if (p <= 1 && col < view.CurrentColumn) {
    view.CurrentColumn = col;
    view.LeftColumn = col;
  }
  // A column left of the view brings the view back to it (the cursor never
  // stays hidden on the left).
  if (col >= 1 && col < view.LeftColumn) view.LeftColumn = col;
  if (view.LeftColumn < 1) view.LeftColumn = 1;
  // The steps above may have changed CurrentColumn, so the shared view takes the final value.
  view.CurrentColumn = CurrentColumn;
}

void TSGrid::ClampScreenCell(int32_t& row, int32_t& col) const {
  // Stops at the last whole row, as the cursor does in ScrollToRow.
  data::ClampInt(row, 1, VisibleRowCount - 1);
  data::ClampInt(col, 1, ColumnCount - 1);
}

void TSGrid::ClampDataCell(int32_t& row, int32_t& col) const {
  data::ClampInt(row, 1, RowCount);
  data::ClampInt(col, 1, ColumnCount - 1);
}

void TSGrid::UpdateNumberColumnWidth() {
  // An empty source keeps the old width, because the logarithm of 0 is not finite. Rounding gives
  // at least the number of digits and sometimes one more: 200 rows give 3.3 and so 3, while 400
  // give 3.6 and so 4.
  if (RowCount >= 1) {
    // Round to nearest with ties to even (the default rounding mode).
    const double digits = std::nearbyint(std::log10(static_cast<double>(RowCount)) + 1.0);
    Widths[0] = std::max(1, static_cast<int32_t>(digits));
  }
  ComputeColumnEdges();
}

}  // namespace orvel::mainwindow
