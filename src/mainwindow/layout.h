// The main window's layout state and the painting of its grid: the sizes come
// from the window's width (LayoutFactor) and the screen (data::ScaleSize); the
// grid's rows are filled by LoadGridRowHook as they are painted. The layout
// and paint handlers themselves are members of TForm1 (layout.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "data/schema.h"
#include "platform/ui/controls.h"

namespace orvel::mainwindow {

class TSGrid;

// The stock list's font size on a 1024 x 768 screen; the layout scales it
// with the screen as the window's other fonts.
inline constexpr int32_t kStockListFontSize = 11;

// The window's width divided by 650, recomputed at every layout.
extern double LayoutFactor;
// n units: n x LayoutFactor rounded to the nearest whole pixel.
int32_t LayoutUnits(double n);

// Set by the grid paint handlers while they repaint; the window then swallows
// the next background-erase message.
extern uint8_t SkipEraseFlag;
inline constexpr uint32_t kEraseBackgroundMessage = 0x0014;

// Sets the font-size bar (ScrollBar1 or ScrollBar2) to size without running
// its change handler; FontLabel1 and FontLabel2 show GridFontSize.
void SetFontBarQuietly(platform::ui::ScrollBar& bar, int32_t size);

// The grid's row hook (GridRowHook): fills screen row screenRow of the page
// with record TopRow + screenRow - 1 of what the grid shows. On the sale
// screen: from the working table the basket's paint opened (a service cash
// row, or a sold-items row while the grid carries its reload mark), else from
// the basket's own row. In the browser: the cells of the shown table's record
// (in the store or on disk); cell 0 the record number. Entry keys are never
// shown (IsMaskedKeyCell).
void LoadGridRowHook(TSGrid& grid, int32_t screenRow);

// Whether the cell of screen row screenRow and column is an entry key: the key
// hash column of a data record (after the two header records) of the entry-key
// table (view kind 11, or a table named as data::cash_operators::kFile in any
// folder). Such a cell is painted as 34 asterisks.
bool IsMaskedKeyCell(int32_t screenRow, int32_t column);
inline constexpr int32_t kEntryKeyViewKind = 11;

// Whether the role works in the browser: neither 0 (nobody) nor 1 (the sale
// screen).
bool IsBrowserMode(int32_t mode);

// The view state reset: CurrentRow, CurrentColumn, TopRow and LeftColumn 1,
// FixedRows 0, and ViewKind of the in-memory table shown (GridViewState.OnVDisk)
// or of the disk table on top of the open-table stack.
void ResetGridView();
// ViewKind := the edition column of the table descriptions' row of the table's name without its
// extension; 0 without a row or with an empty cell.
void ResetViewKind(const std::string& name);

}  // namespace orvel::mainwindow
