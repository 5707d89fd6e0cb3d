#include "admin/browser_commands.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "admin/browser.h"
#include "admin/goods_summary.h"
#include "admin/register_rows.h"
#include "admin/report_state.h"
#include "admin/secret_columns.h"
#include "data/browser_state.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_ops.h"
#include "data/table_stack.h"
#include "data/table_status.h"
#include "data/vdisk.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/main_form.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::admin {

std::string LastSearchText;

namespace {

using mainwindow::GridViewState;
using mainwindow::SelectionRange;


bool SameTable(const std::string& a, const std::string& b) {
  return data::DataFileName(a) == data::DataFileName(b);
}

// The shown table lives in the in-memory store (it is loaded there; its files,
// when there are any, may be older).
bool InStore(const std::string& name) { return data::VDiskContains(data::DataFileName(name)); }

bool TablePresent(const std::string& name) {
  return !data::TrimStr(name).empty() && (InStore(name) || data::TableExists(name));
}

// The grid of the browser, when the window has one.
mainwindow::TSGrid* BrowserGrid() { return mainwindow::Form1 ? mainwindow::Form1->FGrid : nullptr; }

// The cursor to screen line screenRow and column of the shown table: through
// the window's grid, or, while there is none, in the view state alone.
void MoveCursor(int32_t screenRow, int32_t column) {
  if (BrowserGrid()) {
    mainwindow::Form1->RefreshGridView(screenRow, column);
    return;
  }
  GridViewState.TopRow = std::max(1, GridViewState.TopRow);
  GridViewState.CurrentRow = GridViewState.TopRow + screenRow - 1;
  GridViewState.CurrentColumn = column;
}

// Writes the table (from the store or from its files) as the disk table
// target, readable on its own: a table whose widths are built in gets an
// explicit format file.
void CopyToDisk(const std::string& name, const std::string& target) {
  if (SameTable(name, target)) return;
  data::DeleteTableFiles(target);
  if (InStore(name)) {
    data::VTableObj* table = nullptr;
    int32_t index = -1;
    data::VDiskFind(data::DataFileName(name), table, index);
    if (table) data::VDiskFlushTable(*table, target, true);
    return;
  }
  data::CopyTableFiles(name, target);
  if ((data::GetTableFlags(name) & data::kFlagInternalFormat) == 0) return;
  data::FMTObj layout;
  if (!data::LoadFormatObj(layout, name)) return;
  layout.Flags &= ~(data::kFlagInternalFormat | data::kFlagOpen);
  layout.WriteFormatFile(data::FormatFileName(target));
}

// The first record after the cursor's whose text, upper-cased and with its
// secret cells blank, holds needle: row := its number, at := where the text
// begins in it; row 0 when none.
template <typename Table>
void FindRecord(Table& table, const data::FMTObj& layout, const SecretCells& secrets,
                const std::string& needle, int32_t from, int32_t& row, std::size_t& at) {
  auto look = [&](int32_t r, std::string record) {
    if (r >= data::kHeaderRecords) MaskSecretCells(secrets, layout, record, ' ');
    at = data::UpperCaseStr(record).find(needle);
    if (at == std::string::npos) return true;
    row = r;
    return false;
  };
  if constexpr (std::is_same_v<Table, data::BaseFObj>) {
    ForEachTableRow(table, from, table.LastRecord,
                    [&](int32_t r, std::string_view record) { return look(r, std::string(record)); });
  } else {
    for (int32_t r = from; r <= table.LastRecord && !data::ErrorPending(); ++r)
      if (!table.ReadRecord(r) || !look(r, table.Buffer)) break;
  }
}

// The column whose cells hold the byte at of a record: the first whose end
// lies at or after it, at most the last.
int32_t ColumnAt(const data::FMTObj& layout, std::size_t at) {
  for (int32_t c = 1; c <= layout.ColumnCount; ++c) {
    const data::ColumnRec& column = layout.Columns[static_cast<std::size_t>(c)];
    if (static_cast<std::size_t>(column.Offset) + column.Width > at) return c;
  }
  return std::max(1, layout.ColumnCount);
}

}  // namespace

std::string ScratchTableName() {
  platform::make_dir(data::ReportsDirName);
  return data::ReportsDirName + "\\TEMP.TLK";
}

void ShowTableStatus() {
  const std::string scratch = ScratchTableName();
  data::WriteTableStatus(scratch);
  data::CopyTableFiles(scratch, data::table_status::kFile);
  mainwindow::BrowserViewId = 0;
  data::VDiskCloseTable(data::table_status::kFile);
  if (!data::VDiskLoadTable(data::table_status::kFile)) return;
  data::VTableObj* table = nullptr;
  int32_t index = -1;
  data::VDiskFind(data::table_status::kFile, table, index);
  const int32_t last = table ? table->LastRecord : 0;
  data::SaveVDiskOnExit();
  data::DeleteTableFiles(scratch);
  data::DeleteTableFiles(data::table_status::kFile);
  if (data::ErrorPending()) return;
  data::SetCellBlock(SelectionRange, data::kHeaderRecords, 1, last, 1);
  OpenTableInBrowser(data::table_status::kFile);
}

void ExtractMatchingRows(int32_t mode) {
  mainwindow::BrowserViewId = 0;
  const int32_t column = std::max(1, GridViewState.CurrentColumn);
  const std::string shown = data::BrowserTableName;
  if (!TablePresent(shown)) return;
  const std::string extract = data::ExtractTableFileName();
  const std::string scratch = ScratchTableName();
  // The rows are filtered from a disk table as the browser shows it: the
  // shown one itself, or a copy when it is the extract (which is made anew),
  // lives in the store, or holds secrets (asterisks in the copy).
  const bool copied =
      (SameTable(shown, extract) || InStore(shown) || !SecretCellsOf(shown).empty()) && !SameTable(shown, scratch);
  const std::string source = copied ? scratch : shown;
  if (copied) {
    CopyToDisk(shown, scratch);
    MaskSecretCopy(shown, scratch);
  }
  std::string text = LastSearchText;
  if (mode == 1) data::GetTableCell(source, GridViewState.CurrentRow, column, text);
  data::SetFilter(data::UpperCaseStr(text), column, 1, 0, 1);
  const data::BaseFObj* top = data::CurrentTable();
  const bool push = !top || top->TableName != data::DataFileName(source);
  int32_t marker = 0;
  if (!push || data::PushTable(source)) {
    data::FilterToTable(extract, marker);
    if (push) data::PopTable();
  }
  if (copied) data::DeleteTableFiles(scratch);
  if (data::ErrorPending()) return;
  data::SetCellBlock(SelectionRange, 1, 1, marker, 1);
  OpenTableInBrowser(extract);
  MoveCursor(1, column);
}

void SortCurrentBrowserTable(int32_t summary, bool grouping) {
  if (summary > 0) {
    const data::BaseFObj* top = data::CurrentTable();
    if (!top || top->TableName != data::stock::kFile) {
      ShowReport(3, 1);
      // A summary of anything but the sold positions would be meaningless.
      if (!SameTable(data::BrowserTableName, data::ReportCopyName(data::items_register::kKind))) return;
    }
  }
  std::string source = data::BrowserTableName;
  if (!TablePresent(source)) return;
  platform::make_dir(data::ReportsDirName);
  const std::string extract = data::ExtractTableFileName();
  if (SameTable(source, extract)) {
    const std::string copy = data::TempTableName();
    CopyToDisk(source, copy);
    data::BrowserTableName = copy;
    source = copy;
  }
  CopyToDisk(source, extract);
  MaskSecretCopy(source, extract);
  if (data::ErrorPending()) return;
  std::string cell;
  data::GetTableCell(extract, GridViewState.CurrentRow, GridViewState.CurrentColumn, cell);
  // The goods summary's key is the stock code (or name), never a date.
  const bool dates = !grouping && cell.size() == 10 && cell[2] == '.' && cell[5] == '.';
  const int32_t from = SelectionRange.fromRow;
  std::string result;
  if (SortBrowserTable(extract, summary, grouping, std::max(1, GridViewState.CurrentColumn), dates, from,
                       SelectionRange.toRow, result) &&
      grouping)
    data::SetCellBlock(SelectionRange, from < 0 ? data::kHeaderRecords : from, 1, ReportRowCount, 5);
  if (data::ErrorPending()) return;
  OpenTableInBrowser(result);
}

void SearchInBrowserTable(int32_t mode) {
  std::string text = LastSearchText;
  if (mode == 1) {
    text = "*" + text;
    if (!mainwindow::EnterTextDialog("Търси в таблицата"_cp, "Въведете текст за търсене"_cp, text)) return;
  } else if (text.empty()) {
    return;
  }
  if (text.empty()) {
    LastSearchText.clear();
    return;
  }
  LastSearchText = data::CutStr(text, 255);
  const std::string name = data::BrowserTableName;
  if (!TablePresent(name)) return;
  const SecretCells secrets = SecretCellsOf(name);
  const std::string needle = data::UpperCaseStr(LastSearchText);
  const int32_t from = std::max(1, GridViewState.CurrentRow + 1);
  data::FMTObj layout;
  int32_t row = 0;
  std::size_t at = 0;
  if (InStore(name)) {
    if (!data::VDiskOpenTable(data::DataFileName(name))) return;
    data::VTableObj& table = *data::CurrentVTable;
    layout.AssignLayout(table.Format);
    FindRecord(table, layout, secrets, needle, from, row, at);
    data::VDiskPopCurrent();
  } else {
    data::BaseFObj table;
    if (!table.Open(name)) return;
    layout.AssignLayout(*table.Format);
    FindRecord(table, layout, secrets, needle, from, row, at);
  }
  if (data::ErrorPending()) return;
  if (row == 0) {
    platform::ui::ShowMessage("Не е намерено "_cp + LastSearchText);
    return;
  }
  // A record outside the view comes to its middle.
  const mainwindow::TSGrid* grid = BrowserGrid();
  const int32_t visible = grid ? grid->VisibleRows() : 0;
  mainwindow::GridViewRec& view = GridViewState;
  view.TopRow = std::max(1, view.TopRow);
  if (row > view.TopRow + visible - 2 || row < view.TopRow) view.TopRow = std::max(1, row - visible / 2);
  MoveCursor(row - view.TopRow + 1, ColumnAt(layout, at));
}

void AskReportDeviceSerial() {
  std::string text = "*" + ReportSerialFilter;
  if (mainwindow::EnterTextDialog("Фискално устройство за справките"_cp,
                                  "Въведете сериен номер"_cp + "\r\n" + "на фискално устройство"_cp, text))
    ReportSerialFilter = data::TrimStr(text);
}

}  // namespace orvel::admin
