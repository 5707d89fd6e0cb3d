/*
 * Runs the modal dialog in which one cell, or one whole record, of the table named by
 * data::BrowserTableName is edited. EditFileLine resets the shared Editor state, builds the form,
 * has SetUpForTable lay it out for the table kind and the mode, and shows it until the entry is
 * stored or given up. The row and column come from GridViewState, and the set-ups and event
 * handlers pass what they find to each other through Editor, so one editor can run at a time.
 * OkBtnClick hands the fields to StoreRecord, and its result decides whether the dialog is shown
 * again. Each set-up starts from the full design layout, because ticking the check box sets up the
 * same form a second time.
 */
#include "admin/record_editor.h"

#include <algorithm>
#include <memory>

#include "admin/record_editor_form.h"
#include "admin/record_editor_table.h"
#include "admin/secret_columns.h"
#include "admin/stock_from_sale.h"
#include "data/browser_state.h"
#include "data/check_digits.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/strings.h"
#include "data/table_stack.h"
#include "mainwindow/device_checks.h"
#include "mainwindow/grid.h"
#include "mainwindow/hooks.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"
#include "platform/ui/pick_list_controls.h"

namespace orvel::admin {

uint8_t LineEditorExternalCall = 0;
uint8_t SeparatorChangedFlag = 0;
// Reset at the start of each EditFileLine call. Its Bottom points at a control of the open form,
// so it is valid just as long as that form exists.
EditorState Editor;

namespace {

using mainwindow::GridViewState;

// These sizes are design units and have to go through Scaled before they reach a control.
constexpr int kLabelHeight = 20;
constexpr int kEditHeight = 24;
constexpr int kComboHeight = 24;
constexpr int kEditLeft = 240;
constexpr int kEditTop = 50;
constexpr int kWideEdit = 433;
constexpr int kNarrowEdit = 305;
// The width of a character of the bold dialog font, for a label sized to its text.
constexpr int kCharWidth = 10;

const ui::TFont kBoldFont{"Courier New", DialogFontSize, true};
const ui::TFont kPlainFont{"Courier New", DialogFontSize, false};

// The device settings' positions (FindPrinterSettingKey).
constexpr int32_t kConnectionTypeKey = 3;
constexpr int32_t kPrinterModelKey = 8;
constexpr int32_t kPrinterPresentKey = 9;
// One past the last position with a heading: the tests below use it as an open upper bound, so
// positions 1 to 10 pass.
constexpr int32_t kLastPrinterKey = 11;

// Reads the bottom of the control above, so that one must already have its final place and height.
// The gap is in design units.
void Below(ui::Control& control, const ui::Control& above, int gap) { control.Top = above.Bottom() + Scaled(gap); }
void LevelWith(ui::Control& label, const ui::Control& edit) { label.Top = edit.Top + Scaled(4); }

std::string Trimmed(const ui::Edit& edit) { return data::TrimStr(edit.Text()); }

// Puts every control at its design place, with its design visibility.
void DesignLayout(TEditLForm& f) {
  // Whatever an earlier set-up moved, hid or masked is undone here. The texts in the edits are
  // left alone.
  f.HeadLabel->SetBounds(Scaled(16), Scaled(8), Scaled(730), Scaled(kLabelHeight));
  f.HeadLabel->Visible = true;
  f.HeadLabel->Font.Color = ui::clBlack;
  for (int n = 1; n <= 11; ++n) {
    // Rows are 24 units apart: label 3 stands at 48 + 48 = 96 and its edit at 88, eight higher.
    f.NthLabel(n)->SetBounds(Scaled(16), Scaled(48 + 24 * (n - 1)), Scaled(220), Scaled(kLabelHeight));
    f.NthLabel(n)->Visible = n == 1;
    // An empty caption later tells CellTail that the set-up chose none, and it then uses the
    // column's title.
    f.NthLabel(n)->Caption.clear();
    const int width = n <= 4 ? kWideEdit : kNarrowEdit;
    f.NthEdit(n)->SetBounds(Scaled(kEditLeft), Scaled(40 + 24 * (n - 1)), Scaled(width), Scaled(kEditHeight));
    f.NthEdit(n)->Visible = n <= 2;
    f.NthEdit(n)->ReadOnly = false;
    f.NthEdit(n)->Enabled = true;
    // Masking is cleared for all fields, so the code that masks one has to run after this layout.
    f.NthEdit(n)->PasswordChar = 0;
  }
  f.HintLabel1->SetBounds(Scaled(240), Scaled(16), Scaled(500), Scaled(kLabelHeight));
  f.HintLabel1->Visible = true;
  for (ui::ComboBox* combo : {f.Combo1, f.Combo2}) {
    combo->SetBounds(Scaled(kEditLeft), Scaled(kEditTop), Scaled(201), Scaled(kComboHeight));
    combo->Visible = false;
    combo->Enabled = true;
  }
  f.CheckBox1->SetBounds(Scaled(104), Scaled(328), Scaled(250), Scaled(kEditHeight));
  f.CheckBox1->Visible = false;
  const int shape_tops[] = {64, 88, 112, 280};
  ui::Shape* shapes[] = {f.ValidShape1, f.ValidShape2, f.ValidShape3, f.ValidShape4};
  for (int i = 0; i < 4; ++i) {
    shapes[i]->SetBounds(Scaled(689), Scaled(shape_tops[i]), Scaled(13), Scaled(17));
    shapes[i]->Visible = false;
  }
  f.OkBtn->SetBounds(Scaled(8), Scaled(360), Scaled(97), Scaled(25));
  f.OkBtn->Enabled = true;
  f.CancelBtn->SetBounds(Scaled(120), Scaled(360), Scaled(113), Scaled(25));
  f.HelpBtn->SetBounds(Scaled(456), Scaled(368), Scaled(289), Scaled(25));
  f.HelpBtn->Visible = false;
}

// The cell-mode set-ups; false for a kind without one.
bool SetUpCell(TEditLForm& f, int32_t kind) {
  const int32_t row = GridViewState.CurrentRow;
  const int32_t col = GridViewState.CurrentColumn;
  // Each call opens the table anew and lets it go before returning, so no table object lives on
  // while the set-up goes on.
  auto row_cell = [row](int32_t c) {
    EditedTable table(data::BrowserTableName);
    return table.Cell(row, c);
  };
  switch (kind) {
    case kPaymentKinds:
      f.HeadLabel->Caption = "Видове плащане"_cp;
      f.Caption = "Вид плащане"_cp;
      Editor.Hint = "Максимална сума (от 5 до 9999.99)"_cp;
      return true;
    case kTradingSites:
      f.HeadLabel->Caption = "Търговски обекти"_cp;
      f.Caption = "Търговски обект"_cp;
      if (col == data::trading_sites::kName) Editor.Hint = "Наименование на търговски обект"_cp;
      if (col == data::trading_sites::kAddress) Editor.Hint = "Описание/Адрес на търговски обект"_cp;
      return true;
    case kOperators:
      // Three columns share this set-up; those other than the device code and the device password
      // get the general heading.
      f.HeadLabel->Caption = col == data::operators::kDeviceCode       ? "Код за оператора във ФУ"_cp
                             : col == data::operators::kDevicePassword ? "Парола за оператора във ФУ"_cp
                                        : "Код/парола за оператор"_cp;
      f.Caption = "Потребител (Оператор)"_cp;
      if (col == data::operators::kDeviceCode) Editor.Hint = "до 4 символа от тип 0001 .. 0030"_cp;
      if (col == data::operators::kDevicePassword) Editor.Hint = "Паролата трябва да е само цифри - до 4 символа"_cp;
      // Each control is placed from the one before, so the order counts. In design units the
      // heading ends at 28, the hint takes 32 to 52, the edit 56 to 80, and Label2 starts at 84.
      Below(*f.HintLabel1, *f.HeadLabel, 4);
      Below(*f.Edit1, *f.HintLabel1, 4);
      LevelWith(*f.Label1, *f.Edit1);
      f.Label1->Left = f.HeadLabel->Left;
      Below(*f.Label2, *f.Edit1, 4);
      f.Label2->Width = Scaled(730);
      f.Label2->Caption = col == data::operators::kDeviceCode ? "Кодът трябва да е число от 0001 до 0030"_cp
                                   : "Трябва да бъде 8679 , или както е записана във ФУ"_cp;
      f.Label2->Show();
      f.Label3->Hide();
      return true;
    case kGeneralSettingsKind: {
      f.HeadLabel->Caption = "Таблица настройки"_cp;
      f.Caption = "Настройки"_cp;
      // Fills Editor.Setting, whose key becomes the hint and whose type decides here between edit
      // and list, and in CellTail the words after the title.
      data::SettingKeyOfRow(row, Editor.Setting, data::kGeneralSettings);
      Editor.Hint = Editor.Setting.Key;
      if (Editor.Setting.Type == data::kSettingPickList) {
        ShowComboInsteadOfEdit(f);
        const std::string key = data::UpperCaseStr(data::TrimStr(Editor.Setting.Key));
        // Key and names are both upper-cased, and the key is trimmed, so a difference in case or
        // padding in the table does not lose the list.
        if (key == data::UpperCaseStr("работно място код"_cp))
          FillPickList(*f.Combo1, data::workplaces::kFile, kGeneralSettingsKind, "123", Editor.Setting.Value);
        else if (key == data::UpperCaseStr("данъчна група /А..З/"_cp))
          FillPickList(*f.Combo1, "", kGeneralSettingsKind, "100", Editor.Setting.Value);
        else if (key == data::UpperCaseStr("CSV разделителен символ"_cp))
          FillPickList(*f.Combo1, "", kGeneralSettingsKind, "101", Editor.Setting.Value);
      }
      return true;
    }
    case kStock:
      f.HeadLabel->Caption = "Таблица стоки"_cp;
      f.Caption = "Стоки"_cp;
      Editor.Hint = data::CutStr(row_cell(data::stock::kCode) + " " + row_cell(data::stock::kName));
      if (col == data::stock::kBarcode) {
        LevelWith(*f.ValidShape1, *f.Edit1);
        const std::string code = data::TrimStr(row_cell(data::stock::kBarcode));
        // The first colour comes from the stored barcode; Edit2Change repaints it as the user
        // types. Any length other than 13 counts as not valid, even when the cell is empty.
        f.ValidShape1->Brush.Color =
            code.size() == 13 && data::ValidateEan13(code) ? kValidShapeColor : Editor.DefaultShapeColor;
        f.ValidShape1->Show();
      }
      return true;
    case kClients:
      SetUpClient(f);
      return true;
    case kEntryKeys:
      f.HeadLabel->Caption = "Входен ключ"_cp;
      f.Caption = "Въведете нов ключ (парола)"_cp;
      Editor.Hint = "до 15 цифри"_cp;
      ShowOperatorRole(row_cell(data::cash_operators::kCode), *f.Label2, *f.Label3);
      // Replaces the place under Label2 that ShowOperatorRole has just given Label3, since Label2
      // stays hidden here. The call has to come second.
      Below(*f.Label3, *f.Label1, 10);
      return true;
    case kDeviceSettingsKind:
      f.Caption = "Настройка за принтер"_cp;
      SetUpPrinterSetting(f);
      // Edit3 stays hidden and serves as a lower edge: it ends at 88 + 24 = 112, so the buttons
      // start at 162 and leave room for the protocol line of the printer model.
      f.Edit3->SetBounds(Scaled(kEditLeft), Scaled(88), Scaled(kWideEdit), Scaled(kEditHeight));
      Editor.Bottom = f.Edit3;
      return true;
    case kTableStatus:
      f.HeadLabel->Caption = "Статус на таблиците"_cp;
      f.Caption = "Въведете нова стойност (1/0)"_cp;
      Editor.Hint = "1=да / 0=не"_cp;
      return true;
    case kPermissionsKind:
      f.HeadLabel->Caption = "Операторски пълномощия"_cp;
      f.Caption = "Настройки"_cp;
      Editor.Hint = "1 = ДА ; 0 = НЕ"_cp;
      data::SettingKeyOfRow(row, Editor.Setting, data::kOperatorPermissions);
      Below(*f.HintLabel1, *f.HeadLabel, 10);
      Below(*f.Edit1, *f.HintLabel1, 10);
      f.Label1->Caption = Editor.Setting.Key;
      // Ten units a character and eight to spare: a key of 20 characters gets 208. The edit is put
      // to the right of this label and the hint above the edit, so the width must be set first.
      f.Label1->Width = Scaled(kCharWidth * static_cast<int>(Editor.Setting.Key.size()) + 8);
      LevelWith(*f.Label1, *f.Edit1);
      f.Edit1->Left = f.Label1->Right() + Scaled(10);
      f.Edit1->Width = Scaled(50);
      f.HintLabel1->Left = f.Edit1->Left;
      return true;
    default:
      // SetUpForTable then skips CellTail and the key box and hides the hint.
      return false;
  }
}

// The record-mode set-ups; false for a kind that takes no new record here.
bool SetUpRecord(TEditLForm& f, int32_t kind) {
  switch (kind) {
    case kTradingSites: SetUpSite(f); return true;
    case kOperators: SetUpOperator(f); return true;
    case kWorkplaces: SetUpWorkplace(f); return true;
    case kStock: SetUpStock(f); return true;
    case kClients: SetUpClient(f); return true;
    case kEntryKeys: SetUpEntryKey(f); return true;
    default: return false;
  }
}

// The entry-key box: shown under Edit1; the key is shown as "*" while it is
// checked.
void SetUpKeyBox(TEditLForm& f) {
  f.CheckBox1->Caption = "Скрий символите"_cp;
  Below(*f.CheckBox1, *f.Edit1, 5);
  f.CheckBox1->Left = f.Edit1->Left;
  f.CheckBox1->Show();
  // This runs again after each click on the box, since the layout before it has cleared the mask.
  f.Edit1->PasswordChar = f.CheckBox1->Checked() ? '*' : 0;
}

// Label1, the old value and the hint from the edited cell.
void CellTail(TEditLForm& f, int32_t kind) {
  std::string suffix;
  switch (Editor.Setting.Type) {
    case data::kSettingSwitch: suffix = " (1 или 0):"_cp; break;
    case data::kSettingNumber: suffix = " (1..99999):"; break;
    case data::kSettingPickList: suffix = " от списък:"_cp; break;
    default: break;
  }
  std::string title;
  bool numbering_word = false;
  {
    EditedTable table(data::BrowserTableName);
    // The old value is kept in Editor even where the field below is left blank because the value
    // is secret.
    Editor.EditOldValue = table.Cell(GridViewState.CurrentRow, GridViewState.CurrentColumn);
    // Record 1 holds the column titles.
    title = table.Cell(1, GridViewState.CurrentColumn);
    f.Edit1->MaxLength = table.Width(GridViewState.CurrentColumn);
    // In the general settings a secret depends on the row as well as the column, so the secret
    // columns are worked out from the current row's cells.
    if (kind == kGeneralSettingsKind) {
      const std::vector<int32_t> secret = SecretCellsOf(data::BrowserTableName).ColumnsOf(
          [&table](int32_t c) { return table.Cell(GridViewState.CurrentRow, c); });
      numbering_word = std::find(secret.begin(), secret.end(), GridViewState.CurrentColumn) != secret.end();
    }
  }
  // A price takes what is typed whole: its check refuses, with a message, a
  // text longer than the cell, which cutting it here would change unseen.
  if (kind == kStock && GridViewState.CurrentColumn == data::stock::kPrice) f.Edit1->MaxLength = 0;
  // A caption from the set-up, such as the permission's key, is kept.
  if (f.Label1->Caption.empty()) f.Label1->Caption = data::CutStr(title + suffix);
  // An entry key or the numbering access word is never shown, not even as its
  // stored hash: a new one is typed, the word as asterisks.
  f.Edit1->SetText(kind == kEntryKeys || numbering_word ? std::string() : Editor.EditOldValue);
  if (numbering_word) f.Edit1->PasswordChar = '*';
  f.HintLabel1->Caption = Editor.Hint;
}

}  // namespace

int Scaled(int n) { return data::ScaleSize(n); }

bool LoggedInRoleCanEdit() { return data::RoleCanEdit(data::CurrentDocument.ScreenMode); }

// Every control is owned by the form, which frees them with itself; the pointers must not be used
// after that.
TEditLForm::TEditLForm() {
  Name = "EditLForm";
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  SetBounds(0, 0, Scaled(754), Scaled(409));
  Font = kBoldFont;
  auto make_label = [this](const ui::TFont& font) {
    auto* label = new ui::Label(this);
    label->Font = font;
    return label;
  };
  auto make_edit = [this]() {
    auto* edit = new ui::Edit(this);
    edit->Font = kBoldFont;
    return edit;
  };
  auto make_shape = [this]() {
    auto* shape = new ui::Shape(this);
    // EditFileLine reads this grey back from ValidShape1 as the colour for not valid.
    shape->Brush.Color = ui::clGray;
    return shape;
  };
  Edit1 = make_edit();
  HeadLabel = make_label(kBoldFont);
  Label1 = make_label(kBoldFont);
  HintLabel1 = make_label(kPlainFont);
  Combo1 = new ui::ComboBox(this);
  Combo1->Font = kBoldFont;
  // The stock item's unit of measure sits right under its group.
  Combo2 = new ui::ComboBox(this);
  Combo2->Font = kBoldFont;
  Label2 = make_label(kBoldFont);
  Edit2 = make_edit();
  Edit3 = make_edit();
  Label3 = make_label(kBoldFont);
  CheckBox1 = new ui::CheckBox(this);
  CheckBox1->Font = kBoldFont;
  // The box starts ticked, so an entry key is masked from the first character.
  CheckBox1->SetCheckedQuietly(true);
  Label4 = make_label(kBoldFont);
  Edit4 = make_edit();
  Label5 = make_label(kBoldFont);
  Edit5 = make_edit();
  Label6 = make_label(kBoldFont);
  Edit6 = make_edit();
  Label7 = make_label(kBoldFont);
  Edit7 = make_edit();
  Label8 = make_label(kBoldFont);
  Edit8 = make_edit();
  Label9 = make_label(kBoldFont);
  Edit9 = make_edit();
  Label10 = make_label(kBoldFont);
  Edit10 = make_edit();
  Label11 = make_label(kBoldFont);
  Edit11 = make_edit();
  ValidShape1 = make_shape();
  ValidShape2 = make_shape();
  ValidShape3 = make_shape();
  ValidShape4 = make_shape();
  HelpBtn = new ui::Button(this);
  HelpBtn->Font = kBoldFont;
  // Tab visits the controls in the order they are made: the fields top to
  // bottom first, the buttons under them last.
  OkBtn = new ui::Button(this);
  // A click runs OkBtnClick and then ends ShowModal with mrOk even if nothing was stored; the loop
  // in EditFileLine brings the dialog back in that case.
  OkBtn->ModalResult = ui::mrOk;
  // Return stores what was typed, as in the program's other dialogs.
  OkBtn->Default = true;
  CancelBtn = new ui::Button(this);
  CancelBtn->ModalResult = ui::mrCancel;
  CancelBtn->Cancel = true;
  for (ui::Button* b : {OkBtn, CancelBtn}) b->Font = kBoldFont;
  // Entry 0 is empty so that the index equals the number in the control's name. DesignLayout goes
  // through the numbered controls, so both arrays must be filled before it is called.
  labels_ = {nullptr, Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10, Label11};
  edits_ = {nullptr, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11};
  DesignLayout(*this);

  // These five are the fields that Edit2Change checks for one kind or another.
  for (ui::Edit* e : {Edit1, Edit2, Edit3, Edit4, Edit11})
    e->OnChange = [this](ui::Component* sender) { Edit2Change(sender); };
  OkBtn->OnClick = [this](ui::Component*) { OkBtnClick(); };
  CancelBtn->OnClick = [this](ui::Component* sender) { CancelBtnClick(sender); };
  // Shares the handler with Cancel, which tells the two buttons apart by the sender.
  HelpBtn->OnClick = [this](ui::Component* sender) { CancelBtnClick(sender); };
  CheckBox1->OnClick = [this](ui::Component*) { CheckBox1Click(); };
  Combo1->OnChange = [this](ui::Component*) { Combo1Change(); };
  OnShow = [this](ui::Component*) { FormShow(); };
}

void FillPickList(ui::ComboBox& combo, const std::string& table, int32_t kind, const std::string& listId,
                  std::string current) {
  // When no list can be built, the combo keeps the items it has.
  if (auto list = data::BuildPickList(table, kind, listId, current)) ui::fill_combo(combo, *list);
}

void ShowComboInsteadOfEdit(TEditLForm& f) {
  // The combo takes over the edit's place but keeps its own width, so Edit1 must be in position
  // before the call.
  f.Edit1->Hide();
  f.Combo1->Left = f.Edit1->Left;
  f.Combo1->Top = f.Edit1->Top;
  f.Combo1->Show();
  EditedTable table(data::BrowserTableName);
  Editor.PickedValue = data::TrimStr(table.Cell(GridViewState.CurrentRow, GridViewState.CurrentColumn));
}

std::string RoleTextOfOperator(const std::string& code) {
  // Just the first four characters count, so a bare code and a whole combo line that begins with
  // the code give the same result. The operator's row yields a role code, and that code yields the
  // role's name.
  const std::string key = data::TrimStr(data::CopyStr(code, 1, 4));
  if (key.empty()) return {};
  int32_t row = 0;
  std::string role;
  data::LookupCellAny(key, data::operators::kFile, data::operators::kCode, data::operators::kRole, row, role);
  role = data::TrimStr(role);
  if (row == 0 || role.empty()) return {};
  std::string name;
  // Set back to 0 because it still holds the operator's row; otherwise a role that is not found
  // would pass the test below.
  row = 0;
  data::LookupCellAny(role, data::roles::kFile, data::roles::kCode, data::roles::kName, row, name);
  if (row == 0) return {};
  return "(" + data::TrimStr(name) + ")";
}

void ShowOperatorRole(const std::string& code, const ui::Control& anchor, ui::Label& label) {
  label.Top = anchor.Bottom() + Scaled(4);
  label.Caption = RoleTextOfOperator(code);
  label.Show();
}

void SetUpPrinterSetting(TEditLForm& f) {
  const int32_t row = GridViewState.CurrentRow;
  std::string key, value;
  {
    EditedTable table(data::BrowserTableName);
    key = data::TrimStr(table.Cell(row, data::device_settings::kName));
    value = table.Cell(row, data::device_settings::kValue);
  }
  Editor.PrinterSettingIndex = data::FindPrinterSettingKey(key);
  // The printer model and the connection type are picked from a list and return from their cases;
  // the other settings go on to be typed in Edit1.
  switch (Editor.PrinterSettingIndex) {
    case kPrinterModelKey:
      f.HeadLabel->Caption = "Вид принтер"_cp;
      Editor.Hint = "Поддържани принтери"_cp;
      f.Combo1->SetBounds(f.Edit1->Left, f.Edit1->Top, Scaled(kWideEdit), Scaled(kComboHeight));
      FillPickList(*f.Combo1, data::printer_list::kFile, kDeviceSettingsKind, "10", data::PrinterModel);
      f.Combo1->Show();
      f.Edit1->Hide();
      f.CheckBox1->Hide();
      f.Label1->Caption = "Тип на ФУ:"_cp;
      LevelWith(*f.Label1, *f.Combo1);
      f.Label2->Caption = "Протокол:"_cp;
      Below(*f.Label2, *f.Combo1, 10);
      f.Label2->Show();
      f.Label3->SetBounds(f.Combo1->Left, f.Label2->Top, Scaled(kWideEdit), Scaled(kLabelHeight));
      f.Label3->Show();
      // Called by hand so that the protocol of the model already chosen shows at once, and not
      // just after a new choice.
      f.Combo1Change();
      return;
    case kConnectionTypeKey: {
      f.HeadLabel->Caption = "Вид връзка"_cp;
      f.Label1->Caption = "Вид връзка:"_cp;
      Editor.Hint = "серийна / TCPIP"_cp;
      f.Combo1->Left = f.Edit1->Left;
      f.Combo1->Top = f.Edit1->Top;
      f.Combo1->Items.Clear();
      f.Combo1->Items.Add("SERIAL");
      f.Combo1->Items.Add("TCPIP");
      // The stored value is chosen, so that "Запис" without a choice keeps it.
      f.Combo1->ItemIndex = data::UpperCaseStr(data::TrimStr(value)) == "TCPIP" ? 1 : 0;
      f.Combo1->Show();
      f.Edit1->Hide();
      LevelWith(*f.Label1, *f.Combo1);
      return;
    }
    default:
      break;
  }
  f.Edit1->SetText(value);
  f.HintLabel1->Hide();
  // At position 0, or from 11 up, Label1 stays empty and CellTail gives it the column's title.
  if (Editor.PrinterSettingIndex > 0 && Editor.PrinterSettingIndex < kLastPrinterKey)
    f.Label1->Caption = Editor.PrinterSettingIndex == kPrinterPresentKey ? key + " 1/0" : key;
  LevelWith(*f.Label1, *f.Edit1);
  // Indexed by the setting's position. The empty texts at 3 and 8 belong to the two settings
  // handled above, and the one at 0 keeps the count starting at 1.
  static const char* const kHeads[] = {"",
                                       "Com-port (COM1, COM2, ..)",
                                       "Скорост на връзката (дискретна, 9600 .. 115200)",
                                       "",
                                       "IP - адрес на принтера (XXX.XXX.XXX.XXX)",
                                       "Gateway - адрес за принтера (XXX.XXX.XXX.XXX)",
                                       "Mask - адрес за принтера (255.255.255.0)",
                                       "TCP - порт за принтера - цяло число",
                                       "",
                                       "Принтерът е свързан с компютъра",
                                       "Изчакване за принтерска команда (милисекунди)"};
  const int32_t index = Editor.PrinterSettingIndex;
  f.HeadLabel->Caption = index > 0 && index < kLastPrinterKey ? platform::utf8_to_cp1251(kHeads[index]) : "";
}

void SetUpForTable(TEditLForm& f, int32_t kind) {
  const bool cell = Editor.EditMode == kCellMode;
  // In record mode a negative column stands for changing the existing record, any other for
  // entering a new one.
  f.Caption = cell ? "Редакция на клетка"_cp
                   : GridViewState.CurrentColumn < 0 ? "Редакция на запис"_cp : "Нов запис"_cp;
  DesignLayout(f);
  f.Edit2->Hide();
  f.Edit1->Top = Scaled(kEditTop);
  f.HeadLabel->Caption.clear();
  // These defaults have to be in place before the set-up runs, as it replaces just the ones it
  // needs.
  Editor.Hint = "*";
  Editor.Setting = {};
  // The buttons hang under this control; a set-up that uses more rows points it further down.
  Editor.Bottom = f.Edit1;

  const bool laid_out = cell ? SetUpCell(f, kind) : SetUpRecord(f, kind);
  if (kind == kEntryKeys && laid_out) SetUpKeyBox(f);
  if (cell && laid_out) CellTail(f, kind);
  if (!laid_out) f.HintLabel1->Hide();
  if (kind == kClients) f.HintLabel1->Hide();

  f.OkBtn->Caption = "Запис"_cp;
  f.CancelBtn->Caption = "Отказ"_cp;
  // With Edit1 as the lowest field, ending at 74, the buttons stand at 124 and end at 149, and the
  // form becomes 159 high, all before scaling.
  f.OkBtn->Top = Editor.Bottom->Bottom() + Scaled(50);
  f.CancelBtn->Top = f.OkBtn->Top;
  f.Height = f.OkBtn->Bottom() + Scaled(10);
}

void TEditLForm::CancelBtnClick(ui::Component* sender) {
  if (sender == CancelBtn) {
    Editor.EditDone = 1;
    return;
  }
  // From here on it is the other button: it asks the lookup hook for the values and does nothing
  // when no hook is set.
  if (!mainwindow::LineEditorLookupHook) return;
  bool ok = false;
  std::string text;
  mainwindow::LineEditorLookupHook(ok, text);
  // On failure the text is the message to show; on success it is two values parted by a space,
  // which fill Edit1 and Edit2.
  if (!ok) {
    ui::ShowMessage(text);
    return;
  }
  std::string serial, memory;
  data::SplitAtSpace(text, serial, memory);
  Edit1->SetText(serial);
  Edit2->SetText(data::TrimStr(memory));
}

void TEditLForm::CheckBox1Click() {
  // SetUpForTable below fills the fields from the table again, so what was typed and chosen is
  // saved first and put back at the end.
  const std::string kept = Edit1->Text();
  const int kept_choice = Combo1->ItemIndex;
  if (Editor.EditKind == kEntryKeys && Editor.EditMode == kCellMode) {
    // Showing the key of an existing cell needs a role that may edit. The refusal ticks the box
    // again quietly, so that this handler is not started a second time.
    if (!CheckBox1->Checked() && !LoggedInRoleCanEdit()) {
      CheckBox1->SetCheckedQuietly(true);
      CheckBox1->Font.Color = ui::clRed;
      ui::ShowMessage("Не става - правото на тази роля не е достатъчно"_cp);
    } else {
      CheckBox1->Font.Color = ui::clBlack;
    }
  }
  SetUpForTable(*this, Editor.EditKind);
  // The list may have been built anew, so the old index is used only if it still exists;
  // Combo1Change then brings the labels that depend on it up to date.
  if (kept_choice >= 0 && kept_choice < Combo1->Items.Count()) {
    Combo1->ItemIndex = kept_choice;
    Combo1Change();
  }
  Edit1->SetText(kept);
}

void TEditLForm::Combo1Change() {
  const std::string chosen = Combo1->Text();
  switch (Editor.EditKind) {
    case kDeviceSettingsKind: {
      int32_t row = 0;
      std::string type, family;
      data::LookupCellAny(data::TrimStr(chosen), data::printer_list::kFile, data::printer_list::kModel,
                          data::printer_list::kCode, row, type);
      // The family is looked up just when the model was found, and row is reset so that it tells
      // about the second lookup alone. If either fails, Label3 is blank.
      if (row > 0) {
        row = 0;
        data::LookupCellAny(data::TrimStr(chosen), data::printer_list::kFile, data::printer_list::kModel,
                            data::printer_list::kFamily, row, family);
      }
      Label3->Caption = row > 0 ? data::TrimStr(type) + " (" + data::TrimStr(family) + ")" : std::string();
      break;
    }
    case kOperators: {
      const bool cashier = data::NthWord(chosen, 1) == "1";
      for (ui::Control* c : {static_cast<ui::Control*>(Label2), static_cast<ui::Control*>(Edit2),
                             static_cast<ui::Control*>(Label3), static_cast<ui::Control*>(Edit3)})
        c->Visible = cashier;
      // The fields are emptied as they are hidden, so that text typed for role 1 does not stay
      // behind under another role.
      if (!cashier) {
        Edit2->SetText("");
        Edit3->SetText("");
      }
      break;
    }
    case kEntryKeys:
      Label3->Caption = RoleTextOfOperator(chosen);
      break;
    default:
      break;
  }
}

void TEditLForm::Edit2Change(ui::Component* sender) {
  auto paint = [](ui::Shape* shape, bool valid) {
    const ui::TColor color = valid ? kValidShapeColor : Editor.DefaultShapeColor;
    // Leaves early when the colour is the same, so typing does not redraw the mark at each key.
    if (shape->Brush.Color == color) return;
    shape->Brush.Color = color;
    shape->Invalidate();
  };
  auto ean = [](const std::string& text) { return text.size() == 13 && data::ValidateEan13(text); };
  if (Editor.EditKind == kClients) {
    const std::string text = data::UpperCaseStr(data::TrimStr(static_cast<ui::Edit*>(sender)->Text()));
    if (sender == Edit2) {
      // Two forms are accepted: BG and nine characters, eleven in all, or the nine alone. The
      // number is checked without its prefix.
      const bool vat = (text.size() == 11 && text.starts_with("BG") && data::IsValidBulstat(text.substr(2))) ||
                       (text.size() == 9 && data::IsValidBulstat(text));
      paint(ValidShape1, vat);
    } else if (sender == Edit3) {
      paint(ValidShape2, !text.empty() && data::IsValidBulstat(text));
    } else if (sender == Edit4) {
      paint(ValidShape3, !text.empty() && data::IsValidEGN(text));
    } else if (sender == Edit11) {
      paint(ValidShape4, ean(text));
    } else if (sender == Edit1) {
      // For a client the coloured marks only inform; OK depends on Edit1 alone, which needs at
      // least two characters after trimming.
      OkBtn->Enabled = Trimmed(*Edit1).size() > 1;
    }
  } else if (Editor.EditKind == kStock) {
    if (sender == Edit1) paint(ValidShape1, ean(Trimmed(*Edit1)));
    if (sender == Edit3) paint(ValidShape2, ean(Trimmed(*Edit3)));
    if (sender == Edit1 || sender == Edit2 || sender == Edit3) {
      double price = 0;
      // Starts as an error, so the price counts as read only if the conversion sets it to 0.
      int code = 1;
      data::StrToFloatTrim(Edit2->Text(), price, code);
      // Two characters are needed in Edit1 unless column 4 is current. A whole record also needs a
      // readable price above zero, so "0" or "abc" keeps OK off, while in cell mode the price
      // field is not looked at.
      OkBtn->Enabled = (Trimmed(*Edit1).size() > 1 || GridViewState.CurrentColumn == 4) &&
                       (Editor.EditMode == kCellMode || (code == 0 && price > 0));
    }
  }
}

void TEditLForm::FormShow() {
  // Applies just to changing an existing stock record. The focus is set here because a control can
  // take it only once its form is showing, and a disabled one cannot take it at all.
  if (Editor.EditKind != kStock || Editor.EditMode != kRecordMode || GridViewState.CurrentColumn != -1) return;
  Edit2->Enabled = true;
  Edit2->SetFocus();
}

void TEditLForm::OkBtnClick() {
  std::string message;
  StoreRecord(*this, Editor.EditKind, message, Editor.EditStored, Changed);
  // A refused entry leaves EditDone at 0, which makes EditFileLine show the same form again with
  // the typed text still in it.
  Editor.EditDone = Editor.EditStored;
}

// Returns true only when OK was pressed and the entry stored. The text always comes back empty;
// changed is taken from the form, whichever way it was closed.
bool EditFileLine(std::string& text, int32_t kind, int32_t mode, int32_t& changed) {
  SeparatorChangedFlag = 0;
  Editor = {};
  Editor.EditMode = mode;
  Editor.EditKind = kind;
  text.clear();
  changed = 0;
  auto form = std::make_unique<TEditLForm>();
  // Must be read before the set-up, which for a stock barcode already paints a mark with it.
  Editor.DefaultShapeColor = form->ValidShape1->Brush.Color;
  SetUpForTable(*form, kind);
  // A new key is hidden as it is typed too; the box shows it on request.
  Editor.EditDone = 1;
  int result = ui::mrNone;
  do {
    // Cleared for each round, so a result from an earlier showing cannot count for this one.
    Editor.EditStored = 0;
    result = form->ShowModal();
  } while (Editor.EditDone == 0 && result == ui::mrOk);
  // Taken before the form is freed below.
  changed = form->Changed;
  const bool accepted = result == ui::mrOk && Editor.EditStored != 0;
  form.reset();
  // It pointed at a control that has just been freed with the form.
  Editor.Bottom = nullptr;
  return accepted;
}

}  // namespace orvel::admin
