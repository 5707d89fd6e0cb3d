#include "mainwindow/session.h"

#include "data/browser_state.h"
#include "data/client_record.h"
#include "data/dates.h"
#include "data/disk_table.h"
#include "data/entry_key.h"
#include "data/errors.h"
#include "data/hooks.h"
#include "data/lookups.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "data/vdisk.h"
#include "device/operations.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/basket.h"
#include "mainwindow/device_checks.h"
#include "mainwindow/document.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "mainwindow/input.h"
#include "mainwindow/labels.h"
#include "mainwindow/main_form.h"
#include "mainwindow/menu_commands.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/startup.h"
#include "mainwindow/stock_list.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/application.h"

namespace orvel::mainwindow {

namespace {

// Data rows of the master tables start here (records 1 and 2 are the titles
// and the rule).
constexpr int32_t kFirstRow = 3;
constexpr int32_t kOperatorKind = 4;
constexpr int32_t kRoleKind = 6;
constexpr std::size_t kLastLoginWidth = 20;
constexpr int32_t kSumsView = 102;
// The session start waits this long for OK when the device reports an error.
constexpr double kDeviceErrorSeconds = 3000;

// The data row of CurrentVTable whose column col equals value (both trimmed,
// upper-cased); 0 when none.
int32_t FindDataRow(const std::string& value, int32_t col) {
  data::VTableObj& t = *data::CurrentVTable;
  const std::string wanted = data::UpperCaseStr(data::TrimStr(value));
  for (int32_t r = kFirstRow; r <= t.LastRecord && !data::ErrorPending(); ++r) {
    std::string cell;
    t.GetCell(r, col, cell);
    if (data::UpperCaseStr(data::TrimStr(cell)) == wanted) return r;
  }
  return 0;
}

// Column col of the operator's screen-state row.
std::string OperatorStateCell(int32_t operatorCode, int32_t col) {
  std::string cell;
  if (data::ErrorPending() || !data::VDiskOpenTable(data::operator_state::kFile)) return cell;
  const std::string code = data::IntToShortStr(operatorCode);
  if (const int32_t row = FindDataRow(code, data::operator_state::kCode); row > 0)
    data::CurrentVTable->GetCell(row, col, cell);
  data::VDiskPopCurrent();
  return cell;
}

// The operator code of the key's active row of the entry keys; empty when the
// key is unknown or its row not active. Only the key's hash is compared.
std::string OperatorOfKey(const std::string& key) {
  const std::string hash = data::HashEntryKey(key);
  std::string code;
  if (hash.empty() || data::ErrorPending() || !data::VDiskOpenTable(data::cash_operators::kFile)) return code;
  if (const int32_t row = FindDataRow(hash, data::cash_operators::kKeyHash); row > 0) {
    std::string active;
    data::CurrentVTable->GetCell(row, data::cash_operators::kActive, active);
    if (data::TrimStr(active) == "1") data::CurrentVTable->GetCell(row, data::cash_operators::kCode, code);
  }
  data::VDiskPopCurrent();
  return data::TrimStr(code);
}

// An inactive operator or role ends the run, with its message.
void RefuseInactive(const std::string& text) {
  data::TerminateFlag = true;
  ShowTempMessage("Невалиден"_cp, text, false, 3);
}

// The operator's screen state: the operator's state row (made when there is
// none, and then also written to the table's file when it has one) gives the
// grid's row spacing and font size and takes the date of this log-in; the
// store is saved.
void RecordLoginState(int32_t operatorCode) {
  if (data::ErrorPending() || !data::VDiskOpenTable(data::operator_state::kFile)) return;
  data::VTableObj& t = *data::CurrentVTable;
  const std::string code = data::IntToShortStr(operatorCode);
  int32_t row = FindDataRow(code, data::operator_state::kCode);
  const bool made = row == 0;
  if (made) {
    t.FillBuffer(' ');
    t.PutCell(data::operator_state::kCode, code);
    row = t.LastRecord + 1;
    t.WriteRecord(row);
  }
  std::string font;
  t.GetCell(row, data::operator_state::kFont, font);
  font = data::TrimStr(font);
  if (!font.empty() && font[0] >= '0' && font[0] <= '9') {
    GridRowSpacing = font[0] - '0';
    const int32_t size = data::StrToIntOrZero(font.substr(1));
    if (size > kGridFontSizeMin && size < kGridFontSizeMax && size != GridFontSize) GridFontSize = size;
  }
  if (Form1) Form1->EntryLabel->Hide();
  InputState = 25;
  t.SetCell(row, data::operator_state::kLastLogin, data::CutStr(data::TodayStr(), kLastLoginWidth));
  data::BrowserTableName = data::CurrentRegisterFileName(data::sales_register::kKind);
  data::VDiskPopCurrent();
  if (made && platform::file_exists(data::operator_state::kFile)) {
    data::VTableObj* stored = nullptr;
    int32_t index = -1;
    data::VDiskFind(data::operator_state::kFile, stored, index);
    if (stored) data::VDiskFlushTable(*stored, data::operator_state::kFile, false);
  }
  if (!data::ErrorPending()) data::SaveVDiskOnExit();
}

// The help-memo flag and the receipt look-back days of the operator's screen
// state.
void ApplyHelpState(int32_t operatorCode) {
  const std::string help = OperatorStateCell(operatorCode, data::operator_state::kHelp);
  CurrentDocument.HelpMemoVisible = data::NthWord(help, 1) == "1" ? 1 : 0;
  const int32_t days = data::StrToIntOrZero(data::NthWord(help, 2));
  if (days > 0 && days <= data::kMaxReceiptDaysBack) data::ReceiptDaysBack = days;
}

// A box is on the screen whose closing ends the run, whenever the run is to
// end and the application still runs.
void MakeTheEndingSeen(const std::string& head, const std::string& text, double seconds) {
  if (data::TerminateFlag && !TempMessageVisible()) ShowTempMessage(head, text, false, seconds);
}

void PaintIndicator(platform::ui::TColor color) { Form1->PrinterShape->Brush.Color = color; }

// The sale screen's part of the session start; false when it stopped early.
bool StartSaleScreen(int32_t role) {
  TForm1& form = *Form1;
  BrowserViewMode = 0;
  BrowserViewId = 0;
  if (!data::CurrentTableIs(data::stock::kFile)) data::PushTable(data::stock::kFile);
  LoadStockList(*form.StockBox, false);

  if (role > 0) {
    device::initfp();
    if (data::TerminateFlag) {
      device::donefp();
      return false;
    }
    const bool had_device = data::EmulatorMode == 0;
    InitDeviceAndClock();
    device::donefp();
    if (InteractiveMode == 0 && had_device && data::EmulatorMode == 1) {
      // A run without interaction never goes on without its device.
      data::TerminateFlag = true;
      platform::ui::Application.Terminate();
      return false;
    }
  }

  if (device::generalerror()) {
    data::TerminateFlag = true;
    MakeTheEndingSeen("грешка (принтер?)"_cp, "не може да продължи"_cp, kDeviceErrorSeconds);
    return false;
  }
  // Every log-in reports the paper, whatever an earlier session showed.
  PaperWarningShown = 0;
  const int32_t paper = CheckPaperState();
  WaitWhileTempMessageVisible();

  DocumentRec& doc = CurrentDocument;
  if (paper != 2) {
    std::string role_name;
    data::RoleName(doc.ScreenMode, role_name);
    form.UserLabel->Caption = doc.OperatorName + "/" + role_name;
    doc.PartNumber = 0;
    doc.GroupCode = 0;
    doc.StornoDocNumber = 0;
    data::ClearCurrentClient();
    if (!form.FGrid) form.ShowGridForMode();
    if (!CheckDeviceNumbers()) return false;

    if (!Documents.LoadCountersAndLockWorkplaceHook) data::ReportMissingHook("LoadCountersAndLockWorkplaceHook");
    const CountersLoad counters = Documents.LoadCountersAndLockWorkplaceHook();
    if (data::TerminateFlag) return false;  // the workplace holds another operator's sale
    if (counters.SerialMissing) ShowTempMessage("Внимание"_cp, counters.Message, true, 10);
    if (!Documents.BuildUNPHook) data::ReportMissingHook("BuildUNPHook");
    doc.UNP = data::CutStr(Documents.BuildUNPHook(device::UNPNumberText, "-"), data::kDocText80);

    if (data::EmulatorMode == 1 && role > 0) StockSearchText.clear();
    // The recovery settles the device and any pending document, then
    // rebuilds the open sale (also in a run without interaction, which must
    // leave a cashier's sale alone).
    doc.DiscountTotal = 0;
    if (Documents.RecoverOpenSaleHook && form.FGrid) Documents.RecoverOpenSaleHook(*form.FGrid);
    if (data::TerminateFlag) return false;

    CheckServiceCodeLine("");
    std::string total = "-";
    if (form.FGrid) RecalcSaleDocument(*form.FGrid, total);
    form.SumPanel->Caption = total;
    form.GridBox->Visible = doc.LineCount > 0;
    form.SumPanel->Visible = doc.LineCount > 0;
    ResetDocType();
    form.UpdateDocumentLabels();
  }

  PaintIndicator(data::EmulatorMode == 1 ? platform::ui::clRed : platform::ui::clLime);
  if (role > 0) BuildSaleScreenMenus();
  form.UserLabel->Left = form.CodeEdit->Left;
  return true;
}

void StartBrowser() {
  TForm1& form = *Form1;
  BrowserViewId = kSumsView;
  BuildBrowserMenus();
  if (!form.FGrid) {
    BrowserViewMode = 1;
    if (Admin.BrowserLoginViewHook) Admin.BrowserLoginViewHook();
    form.ShowGridForMode();
  }
  const DocumentRec& doc = CurrentDocument;
  std::string role_name;
  data::RoleName(doc.ScreenMode, role_name);
  form.UserLabel->Left = form.CodeEdit->Right() + data::ScaleSize(10);
  form.UserLabel->Caption = doc.OperatorName + " / " + role_name;
  PaintIndicator(platform::ui::clYellow);
}

}  // namespace

namespace {

// The operator of an entry key whose key row, operator and role are active:
// its code and row in the operators' table and its role; code 0 otherwise.
// With refuse, an inactive operator or role is refused with its message.
struct KeyOwner {
  int32_t code = 0;
  int32_t row = 0;
  int32_t role = 0;
};

KeyOwner ActiveOwnerOfKey(const std::string& key, bool refuse) {
  KeyOwner owner;
  const std::string code = OperatorOfKey(key);
  if (code.empty()) return owner;
  int32_t status = 0, row = 0;
  data::CheckActive(kOperatorKind, data::operators::kFile, code, status, row);
  if (status != 1) {
    if (refuse && status == 2) RefuseInactive("Този участник не е активен"_cp);
    return owner;
  }
  std::string role_text;
  data::VDiskGetCell(data::operators::kFile, row, data::operators::kRole, role_text);
  const int32_t role_number = data::StrToIntOrZero(role_text);
  data::CheckActive(kRoleKind, data::roles::kFile, data::IntToShortStr(role_number), status);
  if (status != 1) {
    if (refuse && status == 2) RefuseInactive("Ролята на този участник не е активна"_cp);
    return owner;
  }
  owner.code = data::StrToIntOrZero(code);
  owner.row = row;
  owner.role = role_number;
  return owner;
}

}  // namespace

int32_t EntryKeyRole(const std::string& key) {
  const KeyOwner owner = key.empty() ? KeyOwner{} : ActiveOwnerOfKey(key, false);
  return owner.code > 0 ? owner.role : 0;
}

void CheckOperatorAccess(const std::string& key, std::string& name, int32_t& role, int32_t& operatorCode) {
  name.clear();
  role = 0;
  operatorCode = 0;
  const KeyOwner owner = ActiveOwnerOfKey(key, true);
  if (owner.row == 0) return;
  const int32_t row = owner.row;
  const int32_t role_number = owner.role;

  std::string operator_name;
  data::VDiskGetCell(data::operators::kFile, row, data::operators::kName, operator_name);
  const int32_t number = owner.code;
  if (number <= 0) return;
  name = operator_name;
  role = role_number;
  operatorCode = number;
  if (name.empty()) return;

  RecordLoginState(number);
  if (Form1) Form1->FormResize();
  LogOperatorAction(number, "1");
}

void StartOperatorSession(int32_t operatorCode, int32_t role) {
  if (operatorCode <= 0 || !Form1) return;
  DocumentRec& doc = CurrentDocument;
  if (role > 0) {
    LineEditorLookupHook = DeviceDiagnosticProbe;
    RestoreDocument(operatorCode);
    doc.ScreenMode = role;
    ApplyHelpState(operatorCode);
  }
  if (doc.ScreenMode == 1) {
    StartSaleScreen(role);
    return;
  }
  StartBrowser();
}

void OperatorLogin(const std::string& key) {
  if (!Form1 || device::DeviceBusy()) return;
  TForm1& form = *Form1;
  if (!key.empty() && key[0] == '.') {
    form.Close();
    return;
  }
  std::string name;
  int32_t role = 0, code = 0;
  if (!key.empty()) CheckOperatorAccess(key, name, role, code);
  const bool accepted = !name.empty() && code > 0;
  if (accepted) {
    form.EntryLabel->Caption.clear();
    form.FreeSaleGrid();
    if (data::OpenTableCount > 0) data::PopTable();
    ResetDocument();
    form.CodeEdit->SetText("*");
    form.CodeEdit->PasswordChar = 0;
    InputState = 2;

    StartOperatorSession(code, role);
    if (data::TerminateFlag) {
      MakeTheEndingSeen("Не може да работи без включен принтер"_cp, "Принтерът не отговаря"_cp, 6);
      data::DeleteOwnProcessIdFile();
    } else {
      form.FormResize();
      if (CurrentDocument.ScreenMode == 1) {
        PaperWarningShown = 0;
        data::ReportOperatorFilter = data::IntToStrZeroPad(code, 4);
        InitFiscalDeviceAtStart();
        if (CurrentDocument.DocNumber == 0) CurrentDocument.DocNumber = device::DocNumber;
      }
    }
    device::FPResetEmulatorTape();
  }

  if (data::TerminateFlag) {
    // Whatever set it, the run ends through a box the operator sees.
    MakeTheEndingSeen("Не може да работи без включен принтер"_cp, "Принтерът не отговаря"_cp, 6);
    return;
  }
  form.CodeEdit->SetText("");
  if (!accepted) {
    InputState = 1;
    return;
  }
  if (CurrentDocument.ScreenMode == 1 && CurrentDocument.LineCount > 0) {
    form.GridBox->Show();
    form.SumPanel->Show();
    InputState = 3;
    form.FormResize();
  }
}

void EndOperatorSession() {
  ParkDocument();
  CurrentDocument = DocumentRec{};
  data::CurrentClient = data::ClientRec{};
  if (!Form1) return;
  TForm1& form = *Form1;
  form.UserLabel->Caption.clear();
  form.CodeEdit->SetText("");
  for (ui::Control* c : std::initializer_list<ui::Control*>{form.StockBox, form.DBox, form.SumPanel, form.GridBox,
                                                            form.GridScrollBar, form.GridHScrollBar,
                                                            form.ShowPanel})
    c->Hide();
  FreeSessionMenus();
  if (TSGrid* grid = form.FGrid) {
    grid->RowCount = 0;
    for (int32_t c = 0; c < kGridPageColumns; ++c) grid->SetCell(c, 1, "");
  }
  form.CodeEdit->PasswordChar = '*';
  InputState = 1;
  // The password state shows its "Вход" again, as at the start.
  form.EntryLabel->Show();
  form.UpdateDocumentLabels();
  if (data::CurrentTableIs(data::stock::kFile)) data::PopTable();
  BrowserViewId = 0;
  BrowserViewMode = 0;
  PaintIndicator(IndicatorIdleColor);
  BrowseF11Flag = 0;
}

void RecreateCurrentTable(bool onVDisk, bool fileExisted) {
  const std::string name = data::DataFileName(data::BrowserTableName);
  if (onVDisk && data::VDiskContains(name)) {
    const bool on_top = data::CurrentVTable && data::CurrentVTable->Name == name;
    if (on_top) data::VDiskPopCurrent();
    data::VDiskCloseTable(name);
    data::VDiskLoadTable(name);
    if (on_top) data::VDiskOpenTable(name);
  }
  if (!fileExisted) data::DeleteTableFiles(name);
}

}  // namespace orvel::mainwindow
