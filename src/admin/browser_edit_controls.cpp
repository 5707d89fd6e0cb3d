#include "admin/browser_edit_controls.h"

#include <algorithm>
#include <initializer_list>

#include "admin/browser.h"
#include "admin/record_editor.h"
#include "data/browser_state.h"
#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/table_status.h"
#include "data/vdisk.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/layout.h"
#include "mainwindow/main_form.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/session.h"
#include "mainwindow/startup.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::admin {

RecordEditorFn RecordEditor = EditFileLine;

namespace {

namespace ui = platform::ui;
using data::CurrentDocument;
using mainwindow::Form1;
using mainwindow::GridViewRec;
using mainwindow::GridViewState;

// The kinds that take a cell edit, and those that take a new record with the
// input state the key-help shows while the editor is open.
constexpr int32_t kCellEditKinds[] = {1, 2, 4, 5, 7, 9, 10, 11, 14, 15, 16};
struct AddKind {
  int32_t kind;
  int32_t input_state;
};
constexpr AddKind kAddKinds[] = {{2, 27}, {4, 26}, {7, 28}, {9, 30}, {10, 32}, {11, 29}};
constexpr int32_t kPrinterSettingsKind = 14;
// Records 1 and 2 hold the titles and the rule.
constexpr int32_t kFirstDataRow = 3;
constexpr int32_t kTableStatusKind = 15;

bool TakesCellEdit(int32_t kind) {
  return std::find(std::begin(kCellEditKinds), std::end(kCellEditKinds), kind) != std::end(kCellEditKinds);
}

// The input state while a new record of the kind is edited; 0 for a kind that
// takes none.
int32_t AddInputState(int32_t kind) {
  for (const AddKind& a : kAddKinds)
    if (a.kind == kind) return a.input_state;
  return 0;
}

int32_t NumberOf(const std::string& text) {
  int32_t n = 0;
  int bad = 0;
  data::StrToIntTrim(text, n, bad);
  return bad == 0 ? n : -1;
}

// Two codes are the same when both read as the same whole number, or, when
// either does not read as one, when their trimmed texts are equal.
bool SameCode(const std::string& a, const std::string& b) {
  const std::string ta = data::TrimStr(a);
  const std::string tb = data::TrimStr(b);
  if (ta.empty() || tb.empty()) return false;
  const int32_t na = NumberOf(ta);
  const int32_t nb = NumberOf(tb);
  return na >= 0 && nb >= 0 ? na == nb : ta == tb;
}

// Read access to a table for the time of one decision: the loaded table of the
// in-memory store (read in place, the store is not changed) or the disk table
// pushed on the open-table stack.
class TableReader {
 public:
  explicit TableReader(const std::string& name) {
    const std::string file = data::DataFileName(name);
    if (data::VDiskContains(file)) {
      int32_t index = -1;
      data::VDiskFind(file, vtable_, index);
    } else if (!data::TableOnVDisk(file) && data::TableExists(file) && data::PushTable(file)) {
      disk_ = data::CurrentTable();
    }
  }
  ~TableReader() {
    if (disk_) data::PopTable();
  }
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  bool Ok() const { return vtable_ || disk_; }
  int32_t LastRecord() const { return vtable_ ? vtable_->LastRecord : disk_ ? disk_->LastRecord : -1; }
  int32_t ColumnCount() const { return vtable_ ? vtable_->column_count() : disk_ ? disk_->column_count() : 0; }
  // The cell trimmed; empty outside the table.
  std::string Cell(int32_t row, int32_t col) {
    std::string text;
    if (row < 1 || row > LastRecord() || col < 1 || col > ColumnCount()) return text;
    if (vtable_)
      vtable_->GetCell(row, col, text);
    else
      disk_->GetCell(row, col, text);
    return data::TrimStr(text);
  }

 private:
  data::VTableObj* vtable_ = nullptr;
  data::BaseFObj* disk_ = nullptr;
};

bool ShownTableExists() {
  const std::string file = data::DataFileName(data::BrowserTableName);
  return !data::BrowserTableName.empty() && (data::VDiskContains(file) || data::TableExists(file));
}

bool IsEntryKeyTable() {
  return data::ExtractFileNameStr(data::UpperCaseStr(data::DataFileName(data::BrowserTableName))) ==
         data::cash_operators::kFile;
}

// The view kind of the shown table as its OPIS row gives it now; the view
// state is left as it was.
int32_t ShownTableKind() {
  const int32_t kept = GridViewState.ViewKind;
  mainwindow::ResetViewKind(data::BrowserTableName);
  const int32_t kind = GridViewState.ViewKind;
  GridViewState.ViewKind = kept;
  return kind;
}

// The column that takes the date of a cell change (0: none): the second date
// column of the kind, which for the settings tables is their change date.
int32_t ChangeDateColumn(int32_t kind) { return data::TableKindOf(kind).DateColumn2; }

std::string TodayDate() { return data::NthWord(data::TodayStr(), 1); }

// Writes a cell of the shown table, in the store or in its file.
void SetShownCell(int32_t row, int32_t col, const std::string& text) {
  const std::string file = data::DataFileName(data::BrowserTableName);
  {
    TableReader reader(file);
    if (!reader.Ok() || row < 1 || row > reader.LastRecord() || col < 1 || col > reader.ColumnCount()) return;
  }
  if (data::VDiskContains(file)) {
    data::VDiskSetCell(file, row, col, text);
    return;
  }
  data::BaseFObj* current = data::CurrentTable();
  const bool pushed = !(current && current->TableName == file);
  if (pushed && !data::PushTable(file)) return;
  data::CurrentTable()->SetCell(row, col, text);
  if (pushed) data::PopTable();
}

// Whether switching the row of the shown table (of the view kind) off would
// lock the system out.
bool RowLockedOut(int32_t kind, int32_t row) {
  if (kind != 2 && kind != 4 && kind != 6 && kind != 7 && kind != 11) return false;
  const int32_t own = CurrentDocument.OperatorCode;
  TableReader shown(data::BrowserTableName);
  // Each of these tables holds its code in the first column.
  static_assert(data::trading_sites::kCode == 1 && data::operators::kCode == 1 && data::roles::kCode == 1 &&
                data::workplaces::kCode == 1 && data::cash_operators::kCode == 1);
  const std::string code = shown.Cell(row, data::operators::kCode);
  switch (kind) {
    case 2: {  // this workplace's site, and the site of an active first workplace
      if (SameCode(code, data::SiteCode)) return true;
      TableReader places(data::workplaces::kFile);
      const int32_t active_col = data::TableKindOf(7).ActiveColumn;
      for (int32_t r = kFirstDataRow; r <= places.LastRecord(); ++r)
        if (SameCode(places.Cell(r, data::workplaces::kSite), code)) return places.Cell(r, active_col) == "1";
      return false;
    }
    case 4:  // the logged-in operator
    case 11:  // his entry key
      return SameCode(code, data::IntToShortStr(own));
    case 6: {  // the administrator role and the logged-in operator's own
      if (SameCode(code, "2")) return true;
      TableReader operators(data::operators::kFile);
      for (int32_t r = kFirstDataRow; r <= operators.LastRecord(); ++r)
        if (SameCode(operators.Cell(r, data::operators::kCode), data::IntToShortStr(own)))
          return SameCode(operators.Cell(r, data::operators::kRole), code);
      return false;
    }
    case 7:  // this workplace, and the only one
      return SameCode(code, data::WorkplaceCode) || shown.LastRecord() == kFirstDataRow;
    default:
      return false;
  }
}

void ShowRoleRefusal(bool separatorLine) {
  std::string role;
  data::RoleName(CurrentDocument.ScreenMode, role);
  std::string text = "Това е запис в работна таблица, логва се и влияе на регистрите"_cp + "\r\n" +
                     "Тази роля /"_cp + data::TrimStr(role) + "/ не може да променя таблиците"_cp;
  if (separatorLine) text += "\r\n\r\n" + "Но до изключване разделителят ще работи."_cp;
  ui::ShowMessage(text);
}

// Shows the table again after a change, with the view (and so the cursor) as
// given.
void ShowAgain(const GridViewRec& view) {
  OpenTableInBrowser(data::BrowserTableName);
  GridViewState = view;
  if (Form1) Form1->RefreshGridView(view.CurrentRow - view.TopRow + 1, view.CurrentColumn);
  UpdateBrowserButtons();
}

void FocusInputLine() {
  if (Form1) Form1->CodeEdit->SetFocus();
}

// The edit round trip of a table of the in-memory store: the editor works on
// the table's file, so the store's rows are written there before and taken back
// after, when the editor changed the file (an editor that changed the store
// itself keeps its change). A file that was not there before goes again, and
// the fatal-error routine removes it on that path. The entry-key table's file is
// owner-only and never outlives the edit, even when a stale copy was there.
class EditRoundTrip {
 public:
  void Begin() {
    name_ = data::DataFileName(data::BrowserTableName);
    on_vdisk_ = data::VDiskContains(name_);
    if (!on_vdisk_) return;
    const bool private_copy = IsEntryKeyTable();
    if (private_copy) data::DeleteTableFiles(name_);
    file_existed_ = platform::file_exists(name_);
    const data::VTableObj* table = nullptr;
    if (data::CurrentVTable && data::CurrentVTable->Name == name_) {
      table = data::CurrentVTable;
    } else {
      data::VTableObj* found = nullptr;
      int32_t index = -1;
      data::VDiskFind(name_, found, index);
      table = found;
    }
    if (!table) return;
    if (!file_existed_) {
      data::AddFatalCleanupFile(name_);
      data::AddFatalCleanupFile(data::FormatFileName(name_));
    }
    data::VDiskFlushTable(*table, name_, false, platform::Privacy::kOwnerOnly);
    platform::read_whole_file(name_, written_);
  }

  void End() {
    if (!on_vdisk_) return;
    std::string now;
    const bool file_changed = platform::read_whole_file(name_, now) && now != written_;
    mainwindow::RecreateCurrentTable(file_changed, file_existed_);
    data::RemoveFatalCleanupFile(name_);
    data::RemoveFatalCleanupFile(data::FormatFileName(name_));
  }

  bool OnVDisk() const { return on_vdisk_; }

 private:
  std::string name_;
  std::string written_;
  bool on_vdisk_ = false;
  bool file_existed_ = false;
};

}  // namespace

bool HasActiveColumn(int32_t& kind) {
  kind = GridViewState.ViewKind;
  return data::TableKindOf(kind).ActiveColumn > 0;
}

bool IsInEditRange(std::string& caption) {
  const int32_t kind = GridViewState.ViewKind;
  caption = TakesCellEdit(kind) ? "Промени"_cp : std::string();
  const data::CellBlockRec& b = data::TableKindOf(kind).EditBlock;
  if (b.fromRow == 0 && b.fromCol == 0 && b.toRow == 0 && b.toCol == 0) return false;
  const int32_t row = GridViewState.CurrentRow;
  const int32_t col = GridViewState.CurrentColumn;
  if ((b.fromRow != 0 && row < b.fromRow) || (b.fromCol != 0 && col < b.fromCol) ||
      (b.toRow != 0 && row > b.toRow) || (b.toCol != 0 && col > b.toCol))
    return false;
  if (kind == 4) {  // OPERATORI: cashiers only, the device password when allowed
    TableReader shown(data::BrowserTableName);
    if (NumberOf(shown.Cell(row, data::operators::kRole)) != 1) return false;
    if (col == data::operators::kDevicePassword && data::DevicePasswordsAllowed == 0) return false;
  }
  return true;
}

bool CanAddRecord(std::string& caption) {
  const bool can = AddInputState(GridViewState.ViewKind) != 0;
  caption = can ? "Добави нов запис"_cp : std::string();
  return can;
}

void UpdateBrowserButtons() {
  if (!Form1) return;
  mainwindow::TForm1& form = *Form1;
  ui::CheckBox& box = *form.CheckBoxActive;
  ui::SpeedButton& modi = *form.ModiBtn;
  ui::SpeedButton& add = *form.AddBtn;

  const ui::TColor color = data::RoleCanEdit(CurrentDocument.ScreenMode) ? ui::clBlack : kNoEditColor;
  for (ui::Control* c : std::initializer_list<ui::Control*>{&box, &modi, &add}) {
    c->Font.Color = color;
    c->Visible = false;
  }
  box.Tag = 0;
  if (mainwindow::BrowserViewId != 0) return;

  const int32_t row = GridViewState.CurrentRow;
  int32_t kind = 0;
  const bool has_active = HasActiveColumn(kind);
  bool row_active = !has_active;
  if (has_active) {
    box.Caption = "Активен"_cp;
    box.Visible = true;
    box.Tag = kind;
    bool enabled = false;
    bool checked = false;
    if (ShownTableExists() && row >= kFirstDataRow && kind >= 1 && kind <= data::kTableKindCount) {
      TableReader shown(data::BrowserTableName);
      checked = shown.Cell(row, data::TableKindOf(kind).ActiveColumn) == "1";
      enabled = kind != 3 && !RowLockedOut(kind, row);
    }
    box.SetCheckedQuietly(checked);
    box.Font.Bold = checked;
    box.Enabled = enabled;
    row_active = checked;
  }

  std::string caption;
  if (IsInEditRange(caption)) {
    modi.Caption = caption;
    modi.Visible = true;
    modi.Tag = kind;
    modi.Enabled = row_active;
  }
  if (CanAddRecord(caption)) {
    add.Caption = caption;
    add.Visible = true;
    add.Enabled = true;
    add.Tag = kind;
  }
  modi.Top = add.Top = box.Top;
  modi.Left = box.Right() + data::ScaleSize(5);
  add.Left = modi.Right() + data::ScaleSize(5);
}

void ModiBtnClick(ui::Component* sender) {
  if (!Form1 || !sender) return;
  mainwindow::TForm1& form = *Form1;
  const bool adding = sender == form.AddBtn;
  const int32_t kind = sender->Tag;
  if (adding ? AddInputState(kind) == 0 : !TakesCellEdit(kind)) return FocusInputLine();
  const bool may_write = data::RoleCanEdit(CurrentDocument.ScreenMode);
  LineEditorExternalCall = may_write ? 1 : 0;

  const int32_t kept_state = mainwindow::InputState;
  mainwindow::InputState = adding ? AddInputState(kind) : kind == kPrinterSettingsKind ? 31 : 0;
  mainwindow::RunDialogHook();
  EditRoundTrip trip;
  trip.Begin();
  std::string text;
  int32_t changed = 0;
  const bool accepted = RecordEditor(text, kind, adding ? 2 : 1, changed);
  trip.End();
  mainwindow::InputState = kept_state;
  mainwindow::RunDialogHook();

  if (accepted && !may_write) {
    ShowRoleRefusal(!adding && SeparatorChangedFlag != 0);
  } else if (accepted && adding) {
    mainwindow::ResetSelectionRange();
    GridViewRec view = GridViewState;
    view.CurrentRow = std::max(TableReader(data::BrowserTableName).LastRecord(), kFirstDataRow);
    ShowAgain(view);
    mainwindow::LogOperatorAction(CurrentDocument.OperatorCode, "34");
  } else if (accepted && changed != 0) {
    const GridViewRec view = GridViewState;
    const int32_t date_col = ChangeDateColumn(kind);
    if (date_col > 0) SetShownCell(view.CurrentRow, date_col, TodayDate());
    if (kind == kTableStatusKind && view.CurrentColumn > data::table_status::kType) {
      // A table's row (type "0") switches that table's storage to the new flag.
      std::string type, file, value;
      {
        TableReader status(data::BrowserTableName);
        type = status.Cell(view.CurrentRow, data::table_status::kType);
        file = status.Cell(view.CurrentRow, data::table_status::kName);
        value = status.Cell(view.CurrentRow, view.CurrentColumn);
      }
      if (type == "0") data::ApplyTableStatusEdit(file, value, view.CurrentColumn);
    }
    ShowAgain(view);
    mainwindow::LogOperatorAction(CurrentDocument.OperatorCode, "33");
  }

  if (trip.OnVDisk()) {
    if (accepted && may_write) data::SaveVDiskOnExit();
    data::LoadSettings();
    mainwindow::LoadActiveOperators();
  }
  FocusInputLine();
}

void CheckBoxActiveClick(ui::Component* sender) {
  if (!Form1) return;
  ui::CheckBox& box = *Form1->CheckBoxActive;
  if (sender != &box || box.Tag == 0 || box.Tag != ShownTableKind()) return;
  const int32_t kind = box.Tag;
  const data::TableKindRec& k = data::TableKindOf(kind);
  const GridViewRec view = GridViewState;
  const int32_t row = view.CurrentRow;

  std::string event;
  bool differs = false;
  {
    TableReader shown(data::BrowserTableName);
    differs = k.ActiveColumn > 0 && row > k.HeaderRows && row <= shown.LastRecord() &&
              (shown.Cell(row, k.ActiveColumn) == "1") != box.Checked();
  }
  if (differs) {
    if (!box.Checked() && RowLockedOut(kind, row)) {
      box.SetCheckedQuietly(true);
    } else if (data::RoleCanEdit(CurrentDocument.ScreenMode)) {
      event = box.Checked() ? "31" : "32";
      int32_t marked = row;
      data::MarkRowActive(kind, event, marked);
    } else {
      box.SetCheckedQuietly(!box.Checked());
      ShowRoleRefusal(false);
    }
  }
  if (!event.empty()) {
    ShowAgain(view);
    mainwindow::LogOperatorAction(CurrentDocument.OperatorCode, event);
  }
  FocusInputLine();
}

void AttachEditControlHandlers(mainwindow::TForm1& form) {
  form.CheckBoxActive->OnClick = [](ui::Component* sender) { CheckBoxActiveClick(sender); };
  form.ModiBtn->OnClick = [](ui::Component* sender) { ModiBtnClick(sender); };
  form.AddBtn->OnClick = [](ui::Component* sender) { ModiBtnClick(sender); };
}

}  // namespace orvel::admin
