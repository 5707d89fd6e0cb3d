/*
 * Runs the table browser: it builds the report or register copy for a view, or takes a table file
 * chosen on disk, and shows it in a grid with its own lists, scroll bars and status bar. A request
 * flows from ShowReport through BuildBrowserReport to OpenTableInBrowser, which records the
 * table's name, its origin and the selected range in shared globals and has the window rebuild its
 * grid. The grid keeps no table open: painting reopens the table by its recorded name and closes
 * it again. The name and GridViewState.OnVDisk must therefore agree, since they alone tell which
 * table is shown and where it lives.
 */
#include "admin/browser.h"

#include <algorithm>
#include <vector>

#include "admin/browser_edit_controls.h"
#include "admin/register_extract.h"
#include "admin/report_state.h"
#include "admin/report_tables.h"
#include "admin/secret_columns.h"
#include "admin/view_amounts.h"
#include "data/browser_state.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_file.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/layout.h"
#include "mainwindow/main_form.h"
#include "mainwindow/dialogs/period_dialog.h"
#include "mainwindow/dialogs/progress_window.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"
#include "platform/ui/pick_list_controls.h"
#include "platform/ui/save_dialog.h"

namespace orvel::admin {

std::string BrowserOperatorFilter;

namespace {

namespace ui = platform::ui;
using mainwindow::BrowserViewId;
using mainwindow::BrowserViewMode;
using mainwindow::Form1;
using mainwindow::GridViewRec;
using mainwindow::GridViewState;
using mainwindow::SelectionRange;
using mainwindow::TForm1;
using mainwindow::TSGrid;

// These two kinds select the pick list that BuildPickList makes for the operator and the payment
// combo.
constexpr int32_t kOperatorsKind = 4;
constexpr int32_t kPaymentKindsKind = 1;
// Items with this code are taken out of the payment list, so they cannot be chosen as a filter.
constexpr char kCombinedPaymentCode = 'X';
// The view used at login, and by the period button when no view is chosen yet.
constexpr int32_t kSumsView = 102;
// The widest format a table may have: 180 columns of at most 2000 characters.
constexpr int32_t kMaxRecordLength = 2000;

int32_t Scaled(int n) { return data::ScaleSize(n); }

// The first word, "000", matters: OpComboChange reads it back from the combo's text and pads it to
// the filter "0000", which FillOperatorCombo tests for.
std::string NeutralOperatorItem() { return "000 НЕУТРАЛЕН"_cp; }

// ---- The shown table ----

// Opens the table the browser shows (in the store or from disk) as the
// current one; false when there is none to open.
bool OpenShownTable() {
  // A true result leaves a table on one of the two stacks, and the caller must pair it with
  // CloseShownTable. A false result leaves nothing to close. Existence is tested before either
  // open is tried.
  const std::string& name = data::BrowserTableName;
  if (name.empty() || data::ErrorPending()) return false;
  if (GridViewState.OnVDisk) return data::VDiskContains(data::DataFileName(name)) && data::VDiskOpenTable(name);
  return data::TableExists(name) && data::PushTable(name);
}

// The flag picks the stack to pop, so GridViewState.OnVDisk must not change between the open and
// this call.
void CloseShownTable() {
  if (GridViewState.OnVDisk)
    data::VDiskPopCurrent();
  else
    data::PopTable();
}

// The column widths and the last record of the table just opened.
void ShownTableShape(data::WidthArray& widths, int32_t& last) {
  // Both results start at zero, so a table that is not there or has no format yields no columns
  // and no records. In the store's branch slot 0 carries the column count and the widths start at
  // slot 1.
  widths.fill(0);
  last = 0;
  if (GridViewState.OnVDisk) {
    const data::VTableObj* t = data::CurrentVTable;
    if (!t) return;
    widths[0] = t->column_count();
    for (int32_t c = 1; c <= t->column_count(); ++c) widths[c] = t->Format.Columns[c].Width;
    last = t->LastRecord;
  } else if (const data::BaseFObj* t = data::CurrentTable(); t && t->Format) {
    t->Format->GetWidths(widths);
    last = t->LastRecord;
  }
}

// The view state of a panel that shows nothing.
void ResetEmptyView() {
  GridViewRec& view = GridViewState;
  view.CurrentRow = view.CurrentColumn = view.TopRow = view.LeftColumn = 1;
  view.FixedRows = 0;
  view.ViewKind = 0;
}

// The browser's row hook: the shown table's record with a register view's
// amounts in two decimals, and the secret cells of a data record (the entry
// keys, the operators' device passwords, the numbering access word) never
// painted.
void LoadBrowserRow(TSGrid& grid, int32_t screenRow) {
  // The order matters: the hook fills the row first, the amounts are then rewritten in place, and
  // masking comes last so that no later step can put a secret text back.
  mainwindow::LoadGridRowHook(grid, screenRow);
  for (int32_t c : ViewAmountColumns(BrowserViewId))
    if (c < grid.ColumnCount) grid.SetCell(c, screenRow, ViewCellText(BrowserViewId, c, grid.Cell(c, screenRow)));
  // TopRow + screenRow - 1 is the record number. Records 1 and 2 are left unmasked: with TopRow 1,
  // screen row 3 is the first one checked. The sum is made in 64 bits so that a large TopRow
  // cannot overflow.
  if (static_cast<int64_t>(GridViewState.TopRow) + screenRow - 1 <= 2) return;
  const auto cell = [&](int32_t c) { return c < grid.ColumnCount ? grid.Cell(c, screenRow) : std::string(); };
  // A cell holding any character other than an asterisk is filled with asterisks to the column's
  // width, so the length of the secret does not show either. An empty cell stays empty, and one
  // already masked is left as it is.
  for (int32_t c : SecretCellsOf(data::BrowserTableName).ColumnsOf(cell))
    if (c < grid.ColumnCount && grid.Cell(c, screenRow).find_first_not_of('*') != std::string::npos)
      grid.SetCell(c, screenRow, std::string(static_cast<std::size_t>(std::max(1, grid.Widths[c])), '*'));
}

// Builds the browser's grid on the shown table (the view reset to record 1,
// column 1); no grid when there is no table to show.
void BuildGrid(TForm1& form) {
  // Returning here leaves form.FGrid untouched, so callers must still test it for null.
  if (!OpenShownTable()) {
    ResetEmptyView();
    return;
  }
  data::WidthArray widths{};
  int32_t last = 0;
  ShownTableShape(widths, last);
  // The form takes over this grid through form.FGrid below. Its size comes from ShowPBox, which is
  // why ShowBrowserGrid lays the panel out before calling here.
  auto* grid = new TSGrid();
  grid->Init(widths, form.ShowPBox->Width, form.ShowPBox->Height);
  grid->SetHeader("");
  grid->Canvas = form.ShowPBox->Canvas;
  mainwindow::GridRowHook = LoadBrowserRow;
  grid->Clear();
  form.FGrid = grid;
  mainwindow::ResetGridView();
  GridViewRec& view = GridViewState;
  // Scrolling starts at the first record below the fixed rows. The screen row is counted from
  // there: with 2 fixed rows, TopRow and CurrentRow are 3 and CurrentScreenRow is 1.
  view.TopRow = view.FixedRows + 1;
  view.CurrentRow = view.TopRow;
  grid->CurrentScreenRow = view.CurrentRow - view.FixedRows;
  grid->CurrentColumn = view.CurrentColumn;
  grid->RowCount = last;
  grid->InMemoryFlag = GridViewState.OnVDisk;
  grid->ComputeColumnEdges();
  grid->SetFirstColumn(1);
  CloseShownTable();
  UpdateBrowserButtons();
}

// The panel's view after the table it showed went away (a report copy deleted
// by a later report): nothing is shown until the next table is opened.
void ForgetMissingTable(TForm1& form) {
  // The grid object is kept and only emptied. BrowserTableName stays as well, so a table that
  // appears again under that name is picked up by the next paint.
  TSGrid& grid = *form.FGrid;
  grid.Clear();
  grid.RowCount = 0;
  ResetEmptyView();
  mainwindow::ResetSelectionRange();
  data::TableInfoLine.clear();
  UpdateBrowserScrollBars();
  UpdateBrowserButtons();
}

// ---- Painting and the panel's handlers ----

void ShowPBoxPaint(TForm1& form) {
  // Paint events can arrive before a grid exists, on another screen, during shutdown or while an
  // error is pending; no table may be opened then.
  if (!mainwindow::BrowseF11Flag || !form.FGrid || !mainwindow::IsBrowserMode(mainwindow::CurrentDocument.ScreenMode) ||
      data::TerminateFlag || data::ErrorPending())
    return;
  TSGrid& grid = *form.FGrid;
  grid.ComputeColumnEdges();
  const bool opened = OpenShownTable();
  // The row count limits this to the first paint after the table vanished. ForgetMissingTable sets
  // it to 0, so later paints do not reset the view again.
  if (!opened && grid.RowCount > 0) ForgetMissingTable(form);
  int32_t last = 0;
  if (opened) {
    data::WidthArray widths{};
    ShownTableShape(widths, last);
  }
  // The count is read anew at each paint, so records added or removed since the last one are taken
  // into account. Without a table it is 0.
  grid.RowCount = last;
  grid.InMemoryFlag = GridViewState.OnVDisk;
  grid.SetFirstColumn(std::max(1, GridViewState.LeftColumn));
  // The flag is raised for this one Resize only. The table stays open until Resize is done,
  // because the row hook runs against the shown table.
  mainwindow::SkipEraseFlag = 1;
  grid.Resize(form.ShowPBox->Canvas, form.ShowPBox->Width, form.ShowPBox->Height);
  mainwindow::SkipEraseFlag = 0;
  if (opened) CloseShownTable();
}

void GiveFocusBack(TForm1& form) {
  if (form.CodeEdit->CanFocus()) form.CodeEdit->SetFocus();
}

// The dialog edits copies, so cancelling leaves the period as it was. Mode 1 is passed because
// BuildBrowserReport builds nothing in other modes, and a new period needs a new report.
void DtBtnClick(TForm1& form) {
  std::string date1 = ReportPeriod.FromDate;
  std::string date2 = ReportPeriod.ToDate;
  if (mainwindow::PeriodDialog(date1, date2)) {
    ReportPeriod.FromDate = date1;
    ReportPeriod.ToDate = date2;
    UpdatePeriodCaption();
    if (BrowserViewId == 0) BrowserViewId = kSumsView;
    ShowReport(BrowserViewId, 1);
  }
  GiveFocusBack(form);
}

// Serves both lists, told apart by the sender. A report is made again only when the choice differs
// from the filter in force, so picking the same item twice costs nothing.
void OpComboChange(TForm1& form, ui::Component* sender) {
  if (sender == form.OpCombo) {
    const ui::ComboBox& combo = *form.OpCombo;
    std::string code;
    // Item 0 stands for all operators and gives an empty filter. Any other code is padded to four
    // characters: "12" becomes "0012", and the neutral "000" becomes "0000".
    if (combo.ItemIndex > 0) {
      code = data::NthWord(combo.Text(), 1);
      if (code.size() < 4) code.insert(0, 4 - code.size(), '0');
    }
    if (code != BrowserOperatorFilter) {
      BrowserOperatorFilter = code;
      ShowReport(BrowserViewId, BrowserViewMode);
    }
  } else if (sender == form.PayCombo) {
    const std::string item = form.PayCombo->Text();
    if (!item.empty()) {
      // The item's first character is the payment code and the rest is its name. The code goes to
      // ReportPaymentFilter and the name to the period, from which FillPayCombo later finds the
      // item again.
      const std::string letter = item.substr(0, 1);
      if (data::TrimStr(letter) != data::TrimStr(ReportPaymentFilter)) {
        ReportPaymentFilter = letter;
        ReportPeriod.PaymentFilter = data::TrimStr(item.substr(1));
        ShowReport(BrowserViewId, BrowserViewMode);
      }
    }
  }
  GiveFocusBack(form);
}

// ---- Scroll bars ----

void SetupScrollBar(ui::ScrollBar& bar, const TSGrid* grid, bool vertical) {
  // The handler is taken off while the range and position change, so that the bar's own setup is
  // not handled as scrolling by the user. It must be put back on every path, hence no early
  // return.
  ui::TNotifyEvent handler = std::move(bar.OnChange);
  bar.OnChange = nullptr;
  bar.Min = 0;
  bar.Max = 1;
  bar.LargeChange = 1;
  bar.SetPositionQuietly(0);
  const bool sale_screen = mainwindow::CurrentDocument.ScreenMode == 1;
  const GridViewRec& view = GridViewState;
  // On the sale screen both bars follow the rows. In the browser the vertical bar follows rows and
  // the horizontal one columns. With nothing to scroll, the 0 to 1 range set above remains.
  if ((sale_screen || vertical) && grid && grid->RowCount > 0) {
    bar.Min = view.FixedRows + 1;
    bar.Max = std::max(bar.Min, grid->RowCount);
    bar.LargeChange = std::max(1, grid->VisibleRows());
    bar.SetPositionQuietly(view.TopRow - view.FixedRows);
  } else if (!sale_screen && !vertical && grid && grid->ColumnCount > 1) {
    bar.Min = 1;
    // ColumnCount is one more than the number of data columns, which are numbered from 1.
    bar.Max = grid->ColumnCount - 1;
    bar.SetPositionQuietly(view.LeftColumn);
  }
  bar.Show();
  bar.OnChange = std::move(handler);
}

// ---- The table file chosen on disk ----

// The format's widths of a table: from its definition's built-in widths, else
// from its format file; false when they cannot be read as a format.
bool ReadableFormat(const std::string& name, int32_t& recordLength) {
  recordLength = 0;
  data::TableDefRec def;
  std::string text;
  // Built-in widths are separated by commas. Turning these into line ends lets one loop read both
  // sources: "10,20,5" gives three columns and a record length of 35.
  if (data::DefinitionForTable(name, def) && !def.Widths.empty() && def.InternalFormat) {
    text = def.Widths;
    for (char& ch : text)
      if (ch == ',') ch = '\n';
  } else if (!platform::read_whole_file(data::FormatFileName(name), text)) {
    return false;
  }
  int32_t columns = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Until a first width has been counted, text from a '^' onwards is dropped. Without that sign
    // find returns npos and the whole line is kept.
    if (columns == 0) line = line.substr(0, line.find('^'));
    line = data::TrimStr(line);
    if (!line.empty() && line.back() == '\r') line = data::TrimStr(line.substr(0, line.size() - 1));
    if (line.empty()) continue;
    int32_t width = 0;
    int bad = 0;
    data::StrToIntTrim(line, width, bad);
    // One bad line refuses the whole format: each width must be a number from 1 to 255, and the
    // column count and total length have limits too. On failure recordLength may hold a partial
    // sum, so use it only after true. A text with no widths at all also fails.
    if (bad != 0 || width <= 0 || width > 255) return false;
    if (++columns > data::kMaxColumns) return false;
    recordLength += width;
    if (recordLength > kMaxRecordLength) return false;
  }
  return columns > 0;
}

// The name of a chosen file as the table functions take it: relative to the
// data folder (the current one, where the tables are opened) and in upper case
// when the file is found so; otherwise its full path, which keeps its case
// (the file system tells case apart).
std::string TableNameOfFile(const std::string& path) {
  std::string name = data::TrimStr(path);
  const std::string full = platform::full_path(name);
  // Only a rooted path is cut down to a relative name. The prefix ends in a backslash so that
  // \DATA does not match \DATA2. For the folder \DATA, the file \DATA\REPORTS\R1.TLK becomes
  // REPORTS\R1.TLK.
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
    std::string prefix = platform::current_dir();
    if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
    name = full;
    if (data::UpperCaseStr(full).compare(0, prefix.size(), data::UpperCaseStr(prefix)) == 0)
      name = data::TrimStr(full.substr(prefix.size()));
  }
  const std::string upper = data::UpperCaseStr(name);
  return data::TableExists(upper) ? upper : full;
}

}  // namespace

// The handlers hold the form by reference, so it must outlive the controls they are attached to.
void AttachBrowserHandlers(TForm1& form) {
  form.ShowPBox->OnPaint = [&form](ui::Component*) { ShowPBoxPaint(form); };
  form.DtBtn->OnClick = [&form](ui::Component*) { DtBtnClick(form); };
  form.OpCombo->OnChange = [&form](ui::Component* sender) { OpComboChange(form, sender); };
  form.PayCombo->OnChange = [&form](ui::Component* sender) { OpComboChange(form, sender); };
  AttachEditControlHandlers(form);
}

// Starts on a one-day report: the same date serves as both ends of the period, and the second
// boundary is not used.
void ShowLoginView() {
  std::string today;
  std::string unused;
  data::PeriodBoundaryStr(platform::GetLocalTime(), today, unused, 1);
  SetReportPeriod(today, today);
  ShowReport(kSumsView, 1);
}

void FollowBrowserView() {
  UpdateBrowserScrollBars();
  UpdateBrowserButtons();
}

// Checks a file before it is opened as a table: it must exist, its format must parse, and the data
// file's size must suit the record length taken from that format. The order matters, as the last
// test needs the length from the second.
bool IsReadableTable(const std::string& name) {
  if (!data::TableExists(name)) return false;
  int32_t record_length = 0;
  if (!ReadableFormat(name, record_length)) return false;
  const std::string data_name = data::DataFileName(name);
  int64_t tail = 0;
  return !data::DataFileSizeError(data_name, platform::file_size(data_name), record_length, tail);
}

// ---- Opening tables and register views ----

void OpenTableInBrowser(const std::string& name) {
  data::TableDefRec def;
  const bool on_vdisk = data::DefinitionForTable(name, def) && def.OnVDisk;
  // The default selection starts at record 3, past the two records LoadBrowserRow leaves unmasked,
  // and runs to the last record and column filled in below.
  data::CellBlockRec range{3, 1, 0, 0};
  if (on_vdisk) {
    if (!data::VDiskOpenTable(name)) return;
    GridViewState.OnVDisk = 1;
    data::BrowserTableName = name;
    mainwindow::ResetViewKind(name);
    range.toRow = data::CurrentVTable->LastRecord;
    range.toCol = data::CurrentVTable->column_count();
    // The info text is made while the table is still open, since the object it reads belongs to
    // the stack entry popped next.
    data::TableInfoText(nullptr, data::CurrentVTable);
    data::VDiskPopCurrent();
  } else {
    if (!data::TableExists(name)) return;
    // From here on the normalized name is used for the stack, the view and the global alike, so
    // painting reopens the same table.
    const std::string shown = TableNameOfFile(name);
    if (!data::PushTable(shown)) return;
    GridViewState.OnVDisk = 0;
    data::BrowserTableName = shown;
    mainwindow::ResetViewKind(shown);
    const data::BaseFObj& t = *data::CurrentTable();
    range.toRow = t.LastRecord;
    range.toCol = t.column_count();
    data::TableInfoText(&t, nullptr);
    data::PopTable();
  }
  // A range that is already set, such as the one BuildBrowserReport computes without title and
  // totals, is kept. Only -1 asks for the default.
  if (SelectionRange.fromRow == -1) SelectionRange = range;
  // Without a main window the globals are still set, but there is no grid to build.
  if (!Form1) return;
  TForm1& form = *Form1;
  // The old grid goes first, because ShowBrowserGrid builds a new one only when the form has none.
  form.FreeSaleGrid();
  // Before the window's first idle moment its layout is not yet run (it would
  // hide the input line): only the grid is built then.
  if (mainwindow::HiddenEntryFlag)
    form.FormResize();
  else
    form.ShowGridForMode();
  // The record number is turned into a screen row: with TopRow 5 and CurrentRow 7 it is 3.
  form.RefreshGridView(GridViewState.CurrentRow - GridViewState.TopRow + 1, GridViewState.CurrentColumn);
}

// The view and mode are stored before the build, so they hold even if no table results. In that
// case the table shown before stays.
void ShowReport(int32_t kind, int32_t mode) {
  BrowserViewId = kind;
  BrowserViewMode = mode;
  const std::string name = BuildBrowserReport(kind, mode);
  if (!name.empty()) OpenTableInBrowser(name);
}

// Returns the name of the finished copy, or an empty string when the mode is not 1, the kind is
// unknown, an error is pending or the copy is not found. The filter and the zeroed totals are
// globals and must be set before a builder runs.
std::string BuildBrowserReport(int32_t kind, int32_t mode) {
  mainwindow::ResetSelectionRange();
  data::ReportOperatorFilter = BrowserOperatorFilter;
  ReportTotal = 0;
  ReportRowCount = 0;
  std::string name;
  bool built = mode == 1;
  if (mode == 1) {
    switch (kind) {
      case 1:
      // Kinds 3 and 102 are built under the numbers 21 and 11, but the copy's name, title page and
      // row rules below still go by the original kind.
      case 2: BuildCrossRegisterReport(kind, 1); break;
      case 3: BuildCrossRegisterReport(21, 1); break;
      case 102: BuildCrossRegisterReport(11, 1); break;
      case 4:
      case 5:
      case 101:
      case 200:
      case 601: BuildRegisterExtract(kind, 1); break;
      case 300:
      case 301: YearlyRegisterExtract(kind); break;
      default: built = false; break;
    }
  }
  if (built && !data::ErrorPending()) {
    name = data::ReportCopyName(kind);
    if (data::TableExists(name)) {
      int32_t head = 0, last = 0;
      AddTitlePage(kind, head, last);
      // The range begins after the title page's head. With head 5 and last 20, kind 4 selects rows
      // 6 to 18, kind 301 rows 6 to 20, and kind 300 rows 4 to 20. If the format cannot be loaded,
      // the last column stays 0 and the status bar shows no range.
      data::CellBlockRec range{head + 1, 1, last, 0};
      data::FMTObj layout;
      if (data::LoadFormatObj(layout, name)) range.toCol = layout.ColumnCount;
      // The total lines at the end are no data; the closures copy has no rule.
      if (kind != 200 && kind < 300) range.toRow -= 2;
      if (kind == 300) range.fromRow -= 2;
      SelectionRange = range;
      if (kind == 300 || kind == 301) ReportRowCount = std::max(0, range.toRow - range.fromRow + 1);
    } else {
      ui::ShowMessage("file not found \"" + name + "\"");
      name.clear();
    }
  }
  mainwindow::ShowProgress("", "", 100);
  return name;
}

void OpenTableFromDisc() {
  if (!Form1) return;
  TForm1& form = *Form1;
  {
    // The inner block destroys the dialog before the focus goes back to the code field.
    ui::SaveDialog dialog(form.ShowPanel);
    dialog.OpenExisting = true;
    dialog.Filter = "Tilk Tables (*.TLK)|*.TLK;| All Files(*.*)|*.*";
    dialog.FileName = platform::current_dir_system() + "/";
    if (dialog.Execute()) {
      const std::string name = TableNameOfFile(dialog.FileName);
      if (IsReadableTable(name))
        OpenTableInBrowser(name);
      else
        ui::ShowMessage("Файлът не е таблица с формат, който може да се прочете:"_cp + "\r\n" + dialog.FileName);
    }
  }
  GiveFocusBack(form);
}

// ---- The panel ----

void UpdatePeriodCaption() {
  // Both dates are filled in when the first is missing. When only the second is missing, the
  // period becomes a single day.
  if (ReportPeriod.FromDate.empty()) {
    data::PeriodBoundaryStr(platform::GetLocalTime(), ReportPeriod.FromDate, ReportPeriod.ToDate, 2);
  }
  if (ReportPeriod.ToDate.empty()) ReportPeriod.ToDate = ReportPeriod.FromDate;
  SetReportPeriod("", "");
  if (Form1) Form1->DtBtn->Caption = "Период: "_cp + ReportPeriod.FromDate + " - " + ReportPeriod.ToDate;
}

void FillOperatorCombo(ui::ComboBox& combo) {
  std::string current;
  platform::PickList list = data::BuildPickList(data::operators::kFile, kOperatorsKind, "12N1", current)
                                .value_or(platform::PickList{});
  // The neutral item must be last and the "all" item first: the selection below and OpComboChange
  // rely on these positions.
  list.items.push_back({NeutralOperatorItem(), "000"});
  list.items.insert(list.items.begin(), {"ВСИЧКИ ОПЕРАТОРИ"_cp, ""});
  list.selected = -1;
  const std::string& filter = BrowserOperatorFilter;
  std::string name;
  if (!filter.empty() && filter != "0000") mainwindow::OperatorNameByCode(filter, name);
  if (filter == "0000") {
    list.selected = static_cast<int>(list.items.size()) - 1;
  } else if (!name.empty()) {
    // The operator's own item: the one whose code is the filter's number.
    const int32_t code = data::StrToIntOrZero(data::TrimStr(filter));
    // The loop skips the two added items at the ends. Codes are compared as numbers, so a list
    // code "12" matches the filter "0012".
    for (std::size_t i = 1; i + 1 < list.items.size(); ++i)
      if (data::StrToIntOrZero(data::TrimStr(list.items[i].code)) == code) list.selected = static_cast<int>(i);
  } else {
    // Shown for an empty filter, and also when no name is found for the code; the filter itself is
    // not changed.
    list.selected = 0;
  }
  ui::fill_combo(combo, list);
}

void FillPayCombo(ui::ComboBox& combo) {
  std::string current;
  platform::PickList list = data::BuildPickList(data::payment_kinds::kFile, kPaymentKindsKind, "12", current)
                                .value_or(platform::PickList{});
  std::erase_if(list.items, [](const platform::PickItem& item) {
    return data::TrimStr(item.code) == std::string(1, kCombinedPaymentCode);
  });
  list.selected = -1;
  const std::string& kind = ReportPeriod.PaymentFilter;
  if (kind.empty()) {
    list.selected = list.items.empty() ? -1 : 0;
  } else {
    char code = data::PaymentKindCode(kind);
    // A name without a known code falls back to cash.
    if (code == 0) code = data::kCashPaymentCode;
    for (std::size_t i = 0; i < list.items.size(); ++i)
      if (data::TrimStr(list.items[i].code) == std::string(1, code)) list.selected = static_cast<int>(i);
  }
  ui::fill_combo(combo, list);
  const int32_t view = BrowserViewId;
  // These views do not let the payment kind be chosen. The list stays visible but cannot be used.
  combo.Enabled = view != 200 && view != 101 && view != 4 && view != 5;
}

void LayoutBrowserPanel(TForm1& form) {
  if (mainwindow::CurrentDocument.ScreenMode == 1) return;
  form.GridBox->Hide();
  form.SumPanel->Hide();
  ui::Panel& panel = *form.ShowPanel;
  // The panel reaches down to the memo when that is visible, else to the window's bottom edge.
  const int32_t bottom = form.HMemo->Visible ? form.HMemo->Top : form.ClientHeight();
  panel.Height = std::max(0, bottom - panel.Top);

  form.ShowPBox->Left = 0;
  ui::Button& dt = *form.DtBtn;
  ui::ComboBox& op = *form.OpCombo;
  ui::ComboBox& pay = *form.PayCombo;
  // A window narrower than the row of the button, the two lists and the font
  // bar shares the room out among the three, so the font bar stays inside.
  const int32_t fixed = Scaled(10) + 2 * Scaled(5) + Scaled(10) + form.ScrollBar2->Width + Scaled(10) +
                        form.FontLabel2->Width + Scaled(4);
  const int32_t wanted = Scaled(330) + Scaled(250) + Scaled(220);
  // If 400 of the 800 wanted units are free, shrink is 0.5 and the widths become 165, 125 and 110.
  // It does not go below 0.3, which also covers a panel narrower than its fixed parts.
  const double shrink =
      panel.Width - fixed < wanted ? std::max(0.3, static_cast<double>(panel.Width - fixed) / wanted) : 1.0;
  auto w = [shrink](int32_t width) { return static_cast<int32_t>(width * shrink); };
  // Their texts shrink with them, so the period stays readable.
  const int font_size = std::max(8, static_cast<int>(orvel::DialogFontSize * std::min(1.0, shrink * 1.5)));
  dt.SetBounds(form.ShowPBox->Left + Scaled(10), Scaled(5), w(Scaled(330)), Scaled(32));
  dt.Font.Size = font_size;
  UpdatePeriodCaption();
  op.SetBounds(dt.Right() + Scaled(5), dt.Top + std::max(0, (dt.Height - op.Height) / 2), w(Scaled(250)), op.Height);
  pay.SetBounds(op.Right() + Scaled(5), op.Top, w(Scaled(220)), pay.Height);
  op.Font.Size = font_size;
  pay.Font.Size = font_size;
  form.ScrollBar2->Left = pay.Right() + Scaled(10);
  form.ScrollBar2->Top = pay.Top + Scaled(4);
  form.FontLabel2->Left = form.ScrollBar2->Right() + Scaled(10);
  form.FontLabel2->Top = form.ScrollBar2->Top;
  form.FontLabel2->Show();
  FillOperatorCombo(op);
  FillPayCombo(pay);
  const bool view = BrowserViewId > 0;
  dt.Visible = view;
  op.Visible = view;
  pay.Visible = view;
  form.CheckBoxActive->Top = op.Top;
  form.CheckBoxActive->Left = Scaled(100);

  // The grid takes the rest, above the horizontal bar and the status bar.
  ui::PaintBox& box = *form.ShowPBox;
  ui::ScrollBar& vbar = *form.VScrollBar;
  ui::ScrollBar& hbar = *form.HScrollBar;
  ui::StatusBar& status = *form.StatusBar1;
  // The status bar is placed first, from the bottom up, because the paint box's height is what
  // remains between it and the button row. The two scroll bars then follow the box's edges, so
  // this order must be kept.
  status.SetBounds(0, std::max(0, panel.Height - status.Height), panel.Width, status.Height);
  box.Top = dt.Bottom() + Scaled(10);
  box.Width = std::max(0, panel.Width - vbar.Width - 4);
  box.Height = std::max(0, status.Top - box.Top - hbar.Height - Scaled(4));
  vbar.SetBounds(box.Right(), box.Top, vbar.Width, box.Height);
  hbar.SetBounds(box.Left, box.Bottom(), box.Width, hbar.Height);
}

// The layout must come before BuildGrid, which sizes the grid from ShowPBox. The grid is tested
// again afterwards because BuildGrid creates none when no table can be opened.
void ShowBrowserGrid() {
  if (!Form1) return;
  TForm1& form = *Form1;
  form.GridBox->Hide();
  LayoutBrowserPanel(form);
  if (!form.FGrid) BuildGrid(form);
  if (form.FGrid) form.FitGridToBox(*form.ShowPBox);
  UpdateBrowserScrollBars();
}

void UpdateBrowserScrollBars() {
  if (!Form1) return;
  TForm1& form = *Form1;
  const TSGrid* grid = form.FGrid;
  SetupScrollBar(*form.VScrollBar, grid, true);
  SetupScrollBar(*form.HScrollBar, grid, false);
  // The third bar is set up only while the grid box is shown in place of the browser panel and the
  // document has lines.
  if (form.GridBox->Visible && !form.ShowPanel->Visible && mainwindow::CurrentDocument.LineCount > 0)
    SetupScrollBar(*form.GridScrollBar, grid, true);
  UpdateStatusBar();
}

void UpdateStatusBar() {
  if (!Form1 || !mainwindow::IsBrowserMode(mainwindow::CurrentDocument.ScreenMode)) return;
  TForm1& form = *Form1;
  if (!form.ShowPBox->Visible) return;
  const TSGrid* grid = form.FGrid;
  const GridViewRec& view = GridViewState;
  using data::IntToStrS;
  ui::StatusBar& bar = *form.StatusBar1;
  bar.Font.Size = orvel::DialogFontSize;
  // Resizing to four keeps panels that already exist, so the last one's width can be reused below.
  bar.Panels.resize(4);
  bar.Panels[0] = {" " + IntToStrS(view.CurrentRow - view.FixedRows) + " / " + IntToStrS(view.CurrentColumn) + " ", 90};
  const int32_t rows = grid ? grid->RowCount : 0;
  const int32_t columns = grid ? grid->ColumnCount - 1 : 0;
  bar.Panels[1] = {" " + IntToStrS(rows) + " / " + IntToStrS(columns) + " ", 90};
  // The name as this system writes a path ("REPORTS/R18_1"): the data set's
  // own "\" stays inside the program.
  std::string table = data::StripFileExtStr(data::BrowserTableName);
  std::replace(table.begin(), table.end(), '\\', '/');
  if (BrowserViewId > 0 && ReportTotal != 0)
    table += " (" + data::FloatToStrTrimmed(ReportTotal) + ") " + IntToStrS(ReportRowCount) + " линии"_cp;
  const data::CellBlockRec& r = SelectionRange;
  // Only a complete range is shown, so an unset one, or one without a last column, adds nothing to
  // the text.
  if (r.fromRow > 0 && r.fromRow <= r.toRow && r.fromCol > 0 && r.fromCol <= r.toCol)
    table += " от-до: "_cp + IntToStrS(r.fromRow) + "-" + IntToStrS(r.toRow);
  // The name's panel leaves the counts their room in a narrow window.
  bar.Panels[2] = {table, std::min(Scaled(500), std::max(Scaled(100), bar.Width - 2 * 90 - Scaled(260)))};
  std::string counts = "C=" + IntToStrS(data::VDiskOpenCount()) + "/D=" + IntToStrS(data::VDiskTableCount()) +
                       "/F=" + IntToStrS(data::OpenTableCount);
  if (!data::TableInfoLine.empty()) counts += " PL=" + data::TableInfoLine;
  bar.Panels[3] = {counts, bar.Panels[3].Width};
  bar.Invalidate();
}

}  // namespace orvel::admin
