// TSGrid: a table drawn as a grid of cells on a paint box's canvas. The basket
// of the sale screen and the table browser both use it.
//
// The grid holds a page of 181 columns by 181 rows of short texts: row 0 the
// column titles, column 0 the row numbers, and rows 1 .. 180 a scratch page
// that the row hook (GridRowHook, mainwindow/hooks.h) fills for each screen
// row as it is painted.
// It does not read tables itself. Where the view stands in the data (cursor
// row and column, top row, left column) is kept in the shared GridViewState.
//
// Geometry: a cell of column c is widths[c] characters wide plus the padding
// and the line on both sides; column 0 is always drawn first, then the columns
// from GridViewState.LeftColumn on, then a filler cell after the last column.
// Screen row r lies at r x row height; row 0 is the title row.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/table_file.h"
#include "data/table_ops.h"
#include "mainwindow/hooks.h"
#include "platform/ui/canvas.h"
#include "platform/ui/types.h"

namespace orvel::mainwindow {

// Where the view stands in the shown data. Saved and restored as a whole by the
// callers that move it for a moment.
struct GridViewRec {
  int32_t CurrentRow = 0;     // record of the cursor
  int32_t CurrentColumn = 0;  // column of the cursor, from 1
  int32_t TopRow = 0;         // record shown in the first data row of the screen
  int32_t LeftColumn = 0;     // first data column shown after the row numbers
  int32_t FixedRows = 0;      // rows held at the top of the view (always 0)
  int32_t ViewKind = 0;       // table kind of the shown table, 0 none
  uint8_t OnVDisk = 0;        // the shown table lives in the in-memory store
};

// The view state of the basket or the browser.
extern GridViewRec GridViewState;
// The build mode of the browser's register view; not 0 while the browser shows
// one, and then new grids draw no horizontal lines.
extern int32_t BrowserViewMode;
// The register kind whose period view the browser shows (1 .. 5, 101, 102,
// 200, 300, 301, 601); 0 while it shows a plain table.
extern int32_t BrowserViewId;
// The part of the shown table the browser's sort and copy commands work on
// and its status bar shows; fromRow -1 while it is not set.
extern data::CellBlockRec SelectionRange;
// SelectionRange not set.
void ResetSelectionRange();

// The grid's font size, as the font-size bars set it (6 .. 50). The font's
// height in pixels is Round(size x 1.1) on a 1024 x 768 screen, scaled with
// the screen (data::SizeFactor) on others.
inline constexpr int32_t kGridFontSizeMin = 6;
inline constexpr int32_t kGridFontSizeMax = 50;
extern int32_t GridFontSize;  // 16 at start: the basket up to its line values fits a 1024-pixel window
// The grid's row-spacing variant (0 or 1), kept with the font size in the
// operator's screen state. Painting does not depend on it.
extern int32_t GridRowSpacing;

// The page: columns 0 .. 180, rows 0 .. 180.
inline constexpr int32_t kGridPageColumns = 181;
inline constexpr int32_t kGridPageRows = 181;
// A cell holds at most this many characters (cut where it is assigned).
inline constexpr std::size_t kGridCellMax = 80;

class TSGrid {
 public:
  // Fixed colours ($BBGGRR).
  static constexpr platform::ui::TColor kBackgroundColor = platform::ui::RGB(224, 232, 255);
  static constexpr platform::ui::TColor kLineColor = platform::ui::clBlack;
  static constexpr platform::ui::TColor kSecondLineColor = platform::ui::RGB(128, 128, 128);
  // The sample text measured for the character width (13 characters).
  static const std::string kSampleText;

  TSGrid();
  // A copy keeps the stamps with the cells (what they stand for is the same);
  // a move would leave cells behind without new stamps, so there is none.
  TSGrid(const TSGrid&) = default;
  TSGrid& operator=(const TSGrid&) = default;

  // widths: element 0 the number of columns n (at most 180), elements 1 .. n
  // their widths in characters (FMTObj::GetWidths). Sets the row count 0,
  // GridViewState's TopRow and LeftColumn 1, an empty header, the colours, the
  // line settings (no horizontal lines while BrowserViewMode is not 0), the
  // column count n + 1, widths[0] := 3 and the others, character width 10, font
  // height 20, row height 24, the client size and the visible rows.
  void Init(const data::WidthArray& widths, int32_t width, int32_t height);
  // New client size; measures the font on the canvas (when one is set): its
  // height is Round(GridFontSize x 1.1) pixels, the character width the sample
  // text's width div 13, the font height the sample's height, the row height
  // (padding y + horizontal line width) x 2 + font height; then the visible rows
  // and the row-number column's width.
  void SetClientSize(int32_t width, int32_t height);
  // Empties every cell, writes the title row and sets the reload flag.
  void Clear();
  void Done() { Clear(); }
  // Row 0: for c = 1 .. n the number c centred in widths[c] characters; then the
  // non-empty pieces of the header between commas go to the title cells 1, 2, ...
  // in turn (empty pieces are skipped).
  void SetColumnTitles();
  // The first visible column := first; the last visible column := the column at
  // which the cell widths summed from first reach the client width (or the
  // column count when they never do).
  void SetFirstColumn(int32_t first);
  // ColumnEdges[c] := the right edge of column c, columns laid out from 0 at x 0.
  // Init, SetClientSize and UpdateNumberColumnWidth also do it, so the edges
  // follow every change of the widths and the character width.
  void ComputeColumnEdges();
  // Sets the canvas and the client size, then paints.
  void Resize(platform::ui::TCanvas* canvas, int32_t width, int32_t height);
  // Draws the title row and the visible data rows (at most the rows left from
  // GridViewState.TopRow to the row count), calling GridRowHook for each data
  // row, and fills the rest of the client area with the background colour.
  // Does nothing without a canvas.
  void Paint();
  // The data cell under the point (x, y): screenRow 1 .. visible rows - 1 and
  // column first visible .. column count - 1, or 0 and 0 for a point on the
  // title row, the row-number column or outside every full data row. A hit
  // scrolls the first visible column right to the column when needed (scrolled).
  void HitTest(int32_t x, int32_t y, bool& scrolled, int32_t& screenRow, int32_t& column);
  // Moves the cursor to the screen row (clamped to the data; screenRow is lowered
  // to the data row when beyond it) and keeps it visible.
  void MoveRow(int32_t& screenRow);
  // Moves the cursor to the column (clamped to 1 .. column count - 1, which
  // column receives) and scrolls the view to it.
  void MoveColumn(int32_t& column);
  int32_t VisibleRows() const { return VisibleRowCount; }
  // row into 1 .. visible rows - 1, col into 1 .. column count - 1.
  void ClampScreenCell(int32_t& row, int32_t& col) const;
  // row into 1 .. row count, col into 1 .. column count - 1.
  void ClampDataCell(int32_t& row, int32_t& col) const;
  // Keeps GridViewState.CurrentRow on the screen: near the bottom (or below) the
  // top row moves so that it is the last full row, near the top (or above) so
  // that it is the first.
  void ScrollToRow(int32_t screenRow);
  // Moves leftColumn right until column col ends within the client width (or the
  // last column is the left one); changed tells whether it moved.
  void ScrollRightToColumn(int32_t col, int32_t& leftColumn, bool& changed);
  // The cursor's column := col, scrolling GridViewState's left column when col
  // is at or beyond the right end of the view, or left of it.
  void SetCurrentColumn(int32_t col);
  // With at least one row: widths[0] := Round(log10(row count) + 1) (at least 1).
  void UpdateNumberColumnWidth();

  // The page. Out-of-page cells read as empty and are not written.
  const std::string& Cell(int32_t col, int32_t row) const;
  // Writes a cell, cut to 80 characters.
  void SetCell(int32_t col, int32_t row, const std::string& text);
  // The row's stamp: a number no other row of any grid ever had, given anew
  // each time a cell of the row is written (SetCell, Clear). A reader that
  // kept the stamp with what it learnt of the row knows, finding the same
  // stamp again, that no cell of the row has been written since, without
  // reading them. Rows outside the page never change: 0.
  uint64_t RowStamp(int32_t row) const {
    return row >= 0 && row < kGridPageRows ? row_stamps_[static_cast<std::size_t>(row)] : 0;
  }
  // The column titles separated by commas (cut to 255 characters).
  void SetHeader(const std::string& text);
  const std::string& Header() const { return header_; }
  // The width in pixels of column c (the filler when c is the column count).
  int32_t CellWidth(int32_t c) const;
  // The font size (points) the grid writes its texts with.
  int32_t TextFontSize() const { return text_font_size_; }

  platform::ui::TColor BackgroundColor = kBackgroundColor;
  platform::ui::TColor LineColor = kLineColor;
  int32_t HorizontalLines = 1;
  int32_t VerticalLines = 1;
  int32_t PaddingX = 1;
  int32_t PaddingY = 0;
  int32_t VLineWidth = 1;
  int32_t HLineWidth = 1;
  int32_t ClientWidth = 0;
  int32_t ClientHeight = 0;
  int32_t CharWidth = 10;
  int32_t FontHeight = 20;
  int32_t RowHeight = 24;
  std::array<int32_t, kGridPageColumns> ColumnEdges{};
  int32_t LastVisibleColumn = 0;
  int32_t CurrentScreenRow = 0;  // the cursor's screen row (1 = first data row)
  int32_t CurrentColumn = 0;     // the cursor's column
  // Widths in characters; element 0 is the row-number column.
  std::array<int32_t, kGridPageColumns> Widths{};
  int32_t RowCount = 0;     // data rows of the source, set by the owner
  int32_t ColumnCount = 1;  // data columns + 1
  int32_t FirstVisibleColumn = 1;
  // Screen rows that fit in the client height, the title row included (Paint
  // draws this many data rows, the last one cut by the bottom edge); never more
  // than the page's 180 data rows.
  int32_t VisibleRowCount = 0;
  // The paint box's canvas, set by the owner.
  platform::ui::TCanvas* Canvas = nullptr;
  // Set when the rows must be loaded again (Clear); the owner's row hook reads
  // it and its paint handler clears it.
  uint8_t ReloadFlag = 0;
  // Set by the owner when the shown table lives in the in-memory store.
  uint8_t InMemoryFlag = 0;

 private:
  // The background of cell (c, r) by the cursor.
  platform::ui::TColor CellColor(int32_t c, int32_t r) const;
  // Draws cell (c, r) from the running x (which moves to its right edge).
  void DrawCell(int32_t c, int32_t r, int32_t& x);
  void DrawRow(int32_t r);
  void ApplyFont();
  void ComputeVisibleRows();

  // columns_[c][r]; a column's kGridPageRows cells are made when a text first
  // goes into it, so a grid of a few columns (the basket's) costs only those,
  // not the whole page, to make, clear and free.
  std::vector<std::vector<std::string>> columns_;
  std::array<uint64_t, kGridPageRows> row_stamps_;
  std::string header_;
  int32_t text_font_size_;
};

}  // namespace orvel::mainwindow
