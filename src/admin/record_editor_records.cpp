// The record editor's set-ups for a new record (and for the price change of an
// existing stock item): the proposed code, the fields with their labels,
// lengths and defaults, and the pick lists.
#include <algorithm>
#include <set>

#include "admin/record_editor_form.h"
#include "admin/record_editor_table.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/table_stack.h"
#include "data/strings.h"
#include "device/families.h"
#include "mainwindow/grid.h"
#include "platform/text.h"

namespace orvel::admin {

namespace {

using mainwindow::GridViewState;

constexpr int32_t kHighestFreeCode = 999;
// The one-digit factory password of the devices' operators.
const std::string kFactoryDevicePassword = "0";
const std::string kDp150FactoryPassword = "8679";
constexpr int32_t kCashierRole = 1;

void PlaceBelow(ui::Control& control, const ui::Control& above) { control.Top = above.Bottom(); }
void LevelWith(ui::Control& label, const ui::Control& edit) { label.Top = edit.Top + Scaled(4); }

// The label's line of text level with the line its field shows: an edit or a
// combo box centres its one line in its height, so the label's line (as high
// as its font makes it) is centred on the field, whatever the scale and the
// font's height.
void LevelWithText(ui::Label& label, const ui::Control& field) {
  ui::TCanvas& canvas = label.canvas();
  canvas.Font = label.Font;
  label.Top = field.Top + (field.Height - canvas.TextHeight(label.Caption)) / 2;
}

// The combo in Edit1's place, Edit1 moved below it.
void ComboOverEdit1(TEditLForm& f, ui::ComboBox& combo) {
  combo.Left = f.Edit1->Left;
  combo.Top = f.Edit1->Top;
  combo.Show();
  PlaceBelow(*f.Edit1, combo);
}

// The first number from first up that the code column of the table does not
// hold; 0 when every one up to 999 is taken. The trading sites, the operators
// and the workplaces all keep their code in the first column.
int32_t FirstFreeCode(const std::string& table_name, int32_t first) {
  static_assert(data::trading_sites::kCode == data::operators::kCode &&
                data::trading_sites::kCode == data::workplaces::kCode);
  EditedTable table(table_name);
  std::set<int32_t> taken;
  for (int32_t row = 3; row <= table.LastRecord(); ++row)
    taken.insert(data::StrToIntOrZero(table.Cell(row, data::trading_sites::kCode)));
  for (int32_t code = first; code <= kHighestFreeCode; ++code)
    if (!taken.contains(code)) return code;
  return 0;
}

// An empty item first, the selection moved down with it (an empty current
// value thus selects the empty item).
void AddEmptyFirst(ui::ComboBox& combo) {
  combo.Items.Insert(0, "");
  combo.ItemIndex = combo.ItemIndex < 0 ? 0 : combo.ItemIndex + 1;
}

}  // namespace

void PlaceField(ui::Label& label, ui::Edit& edit, const ui::Edit& previous, ui::Shape* shape,
                const std::string& caption) {
  edit.Show();
  edit.Top = previous.Bottom();
  edit.Left = previous.Left;
  label.Top = edit.Top + Scaled(4);
  label.Caption = caption;
  label.Show();
  if (shape) {
    shape->Left = edit.Right() + Scaled(5);
    shape->Top = edit.Top + Scaled(4);
    shape->Show();
  }
}

void SetUpSite(TEditLForm& f) {
  Editor.NewRecordCode = FirstFreeCode(data::trading_sites::kFile, 1);
  const std::string code = data::IntToStrZeroPad(Editor.NewRecordCode, 4);
  f.HeadLabel->Caption = "Нов търговски обект ("_cp + code + ")";
  EditedTable table(data::trading_sites::kFile);
  f.Label1->Caption = "Наименование:"_cp;
  f.Label1->Top = f.Edit1->Top;
  f.Edit1->MaxLength = std::min(20, table.Width(data::trading_sites::kName));
  PlaceBelow(*f.Edit2, *f.Edit1);
  f.Edit2->SetText("");
  f.Edit2->MaxLength = std::min(30, table.Width(data::trading_sites::kAddress));
  f.Edit2->Show();
  f.Label2->Caption = "Описание/адрес:"_cp;
  LevelWith(*f.Label2, *f.Edit2);
  f.Label2->Show();
  f.HintLabel1->Hide();
  Editor.Bottom = f.Edit2;
}

void SetUpOperator(TEditLForm& f) {
  Editor.NewRecordCode = FirstFreeCode(data::operators::kFile, 101);
  const std::string code = data::IntToStrS(Editor.NewRecordCode);
  f.HeadLabel->Caption = "Добави ново име и роля (код "_cp + code + ")";
  f.Caption = "Потребители (Оператори)"_cp;
  FillPickList(*f.Combo1, data::roles::kFile, 6, "12", "");
  if (f.Combo1->Items.Count() > 0) f.Combo1->ItemIndex = 0;
  ComboOverEdit1(f, *f.Combo1);
  // Every label stands level with the text of its field. The device code and
  // password start a third of the name's width further right, so that their
  // long labels fit before them.
  f.HintLabel1->Caption = "Роля (от списъка):"_cp;
  f.HintLabel1->Left = f.HeadLabel->Left;
  LevelWithText(*f.HintLabel1, *f.Combo1);
  f.Edit1->MaxLength = 25;
  f.Label1->Caption = "Име на потребителя:"_cp;
  LevelWithText(*f.Label1, *f.Edit1);

  const int left = f.Edit1->Left + f.Edit1->Width / 3;
  const int width = f.Edit1->Width / 3 * 2;
  f.Edit2->SetBounds(left, f.Edit1->Bottom(), width, f.Edit1->Height);
  f.Edit3->SetBounds(left, f.Edit2->Bottom(), width, f.Edit1->Height);
  f.Label2->Width = f.Label3->Width = left - f.Label2->Left;
  f.Edit3->Enabled = data::DevicePasswordsAllowed == 1;

  const device::Family& family = device::CurrentFamily();
  int password_length = 8;
  const std::string codes = " 1.." + data::IntToStrS(kHighestNewDeviceCode) + ":";
  if (family.operator_codes_to_30) {
    f.Label2->Caption = "Код в принтера [0003]"_cp + codes;
    f.Label3->Caption = "Парола за принтера [8679]-8 цифри:"_cp;
    f.Edit2->MaxLength = 4;  // room for the default "0003"
    f.Edit2->SetText("0003");
    f.Edit3->SetText(kDp150FactoryPassword);
    password_length = 4;
  } else {
    f.Edit2->MaxLength = 2;
    f.Label2->Caption = "Код в принтера [1]"_cp + codes;
    const bool factory = family.fills_factory_operator;
    f.Label3->Caption = "Парола за принтера ["_cp + kFactoryDevicePassword + (factory ? "]-8 цифри:"_cp : "]..9999:");
    f.Edit2->SetText(factory ? "1" : "");
    f.Edit3->SetText(factory ? kFactoryDevicePassword : "");
  }
  // No longer than the device takes and the password column holds; what is
  // longer is refused when stored, never cut.
  EditedTable operators(data::operators::kFile);
  // The family's default code is proposed while no other active operator
  // holds it, else the first free one of the range: a code held already is
  // refused when stored.
  int64_t proposed = 0;
  if (data::ReadWholeNumber(f.Edit2->Text(), proposed) && DeviceCodeHolder(operators, proposed, 0) != 0) {
    std::string free_code;
    for (int32_t code = 1; code <= kHighestNewDeviceCode && free_code.empty(); ++code)
      if (DeviceCodeHolder(operators, code, 0) == 0)
        free_code = family.operator_codes_to_30 ? data::IntToStrZeroPad(code, 4) : data::IntToStrS(code);
    f.Edit2->SetText(free_code);
  }
  const int32_t column = operators.Width(data::operators::kDevicePassword);
  f.Edit3->MaxLength = column > 0 ? std::min(password_length, column) : password_length;
  LevelWithText(*f.Label2, *f.Edit2);
  LevelWithText(*f.Label3, *f.Edit3);
  for (ui::Control* c : {static_cast<ui::Control*>(f.Label2), static_cast<ui::Control*>(f.Edit2),
                         static_cast<ui::Control*>(f.Label3), static_cast<ui::Control*>(f.Edit3)})
    c->Show();
  Editor.Bottom = f.Edit3;
}

void SetUpWorkplace(TEditLForm& f) {
  Editor.NewRecordCode = FirstFreeCode(data::workplaces::kFile, 2);
  const std::string code = data::IntToStrZeroPad(Editor.NewRecordCode, 4);
  f.HeadLabel->Caption = "Ново работно място ("_cp + code + ")";
  f.Caption = "Работни места"_cp;
  FillPickList(*f.Combo1, data::trading_sites::kFile, kTradingSites, "12", "");
  if (f.Combo1->Items.Count() > 0) f.Combo1->ItemIndex = 0;
  ComboOverEdit1(f, *f.Combo1);
  f.HintLabel1->Caption = "Търговски обект:"_cp;
  f.HintLabel1->Top = f.Combo1->Top;
  f.HintLabel1->Left = f.HeadLabel->Left;
  f.Edit1->Width = Scaled(100);
  f.Edit1->MaxLength = 8;
  f.Label1->Caption = "ФУ Сериен номер:"_cp;
  f.Label1->Top = f.Edit1->Top;
  f.Edit2->SetBounds(f.Edit1->Left, f.Edit1->Bottom(), f.Edit1->Width, f.Edit1->Height);
  f.Edit2->MaxLength = 8;
  f.Edit2->Show();
  f.Label2->Caption = "Номер Фискален модул:"_cp;
  LevelWith(*f.Label2, *f.Edit2);
  f.Label2->Left = f.Label1->Left;
  f.Label2->Show();
  // A little wider than its design place, so that its caption fits.
  f.HelpBtn->SetBounds(f.Edit1->Right() + Scaled(10), f.Edit1->Top + f.Edit1->Height / 2, Scaled(230),
                       f.HelpBtn->Height);
  f.HelpBtn->Caption = "Вземи ги от принтера"_cp;
  f.HelpBtn->Tag = kWorkplaces;
  f.HelpBtn->Show();
  Editor.Bottom = f.Edit2;
}

void SetUpStock(TEditLForm& f) {
  f.OkBtn->Enabled = false;
  EditedTable stock(data::stock::kFile);
  const int32_t name_width = stock.Width(data::stock::kName);
  std::string group, unit = "БР"_cp;
  if (GridViewState.CurrentColumn == -1) {
    const std::string record = stock.Read(GridViewState.CurrentRow);
    const std::string code = data::TrimStr(stock.Get(record, data::stock::kCode));
    std::string name = stock.Get(record, data::stock::kName);
    f.HeadLabel->Caption = "Редакция на стока (код "_cp + code + ")";
    Editor.NewRecordCode = data::StrToIntOrZero(code);
    f.Edit1->MaxLength = name_width;
    f.Edit1->SetText(name);
    name.resize(static_cast<std::size_t>(std::max(name_width, 0)), ' ');
    group = data::TrimStr(data::CopyStr(name, name_width - 4, 1));
    unit = data::TrimStr(data::CopyStr(name, name_width - 2, 3));
    f.Edit2->SetText(data::TrimStr(stock.Get(record, data::stock::kPrice)));
    f.Edit3->SetText(stock.Get(record, data::stock::kBarcode));
  } else {
    const int32_t last = stock.LastRecord();
    const std::string last_code = last >= 3 ? data::TrimRightStr(stock.Cell(last, data::stock::kCode)) : std::string();
    Editor.NewCodeLength = last >= 3 ? static_cast<int32_t>(last_code.size()) : stock.Width(data::stock::kCode) - 1;
    Editor.NewRecordCode = data::StrToIntOrZero(last_code) + 1;
    const std::string code = data::IntToStrZeroPad(Editor.NewRecordCode, Editor.NewCodeLength);
    f.HeadLabel->Caption = "Добави нова стока (код "_cp + code + ")";
    if (data::CurrentDocument.ScreenMode == kCashierRole && data::AllowNewStock != 1) {
      f.HeadLabel->Caption += " /забранен запис/"_cp;
      f.HeadLabel->Font.Color = kForbiddenColor;
    }
    // The name keeps the last five characters of its cell for the group and
    // the unit, so no more can be typed.
    f.Edit1->MaxLength = std::max(name_width - 5, 1);
  }
  f.Label1->Caption = "Наименование:"_cp;
  f.Label1->Top = f.Edit1->Top;
  // The group and the unit as wide as the barcode below them: a unit's item
  // ("НР   0    НЯМА РАЗМЕРНОСТ") is wider than a combo of its own width.
  const int combo_width = std::max(f.Combo1->Width, f.Edit1->Width / 5 * 3);
  f.Combo1->SetBounds(f.Edit1->Left, f.Edit1->Bottom(), combo_width, f.Combo1->Height);
  f.Combo1->Show();
  f.HintLabel1->Caption = "Група:"_cp;
  f.HintLabel1->Top = f.Combo1->Top;
  f.HintLabel1->Left = f.Label1->Left;
  f.Combo2->SetBounds(f.Edit1->Left, f.Combo1->Bottom(), combo_width, f.Combo2->Height);
  f.Combo2->Show();
  f.Label4->Caption = "Мярка:"_cp;
  f.Label4->Top = f.Combo2->Top;
  f.Label4->Left = f.Label1->Left;
  f.Label4->Show();
  f.Combo2->Items.Clear();
  f.Combo2->ItemIndex = -1;
  FillPickList(*f.Combo2, data::units::kFile, 12, "123", unit);
  if (unit.empty()) f.Combo2->ItemIndex = -1;
  AddEmptyFirst(*f.Combo2);
  f.Combo1->Items.Clear();
  f.Combo1->ItemIndex = -1;
  FillPickList(*f.Combo1, data::stock_groups::kFile, 13, "12", group);
  if (group.empty()) f.Combo1->ItemIndex = -1;
  AddEmptyFirst(*f.Combo1);

  f.Edit2->SetBounds(f.Edit1->Left, f.Combo2->Bottom(), f.Edit1->Width / 3, f.Edit1->Height);
  // The price is taken whole; its check refuses what is longer than its cell.
  f.Edit2->MaxLength = 0;
  f.Edit2->Show();
  f.Label2->Caption = "Ед.цена:"_cp;
  LevelWith(*f.Label2, *f.Edit2);
  f.Label2->Show();
  f.Edit3->SetBounds(f.Edit1->Left, f.Edit2->Bottom() + Scaled(4), f.Edit1->Width / 5 * 3, f.Edit1->Height);
  f.Edit3->MaxLength = 15;
  f.Edit3->Show();
  f.Label3->Caption = "Баркод:"_cp;
  f.Label3->Top = f.Edit3->Top;
  f.Label3->Show();
  f.ValidShape2->Left = f.Edit3->Right() + Scaled(10);
  LevelWith(*f.ValidShape2, *f.Edit3);
  f.ValidShape2->Show();
  f.Label5->SetBounds(f.Label1->Left, f.Edit3->Bottom() + Scaled(4), Scaled(700), Scaled(20));
  f.Label5->Show();
  if (GridViewState.CurrentColumn == -1) {
    f.Edit1->ReadOnly = true;
    f.Combo1->Enabled = false;
    f.Combo2->Enabled = false;
    f.Label5->Caption = "Само цената и баркода подлежат на промяна"_cp;
  } else {
    // The warning and the note on two lines, each a label of its own.
    f.Edit2->SetText("");
    f.Label5->Caption = "Внимание! записът е необратим."_cp;
    f.Label6->SetBounds(f.Label5->Left, f.Label5->Bottom(), f.Label5->Width, f.Label5->Height);
    f.Label6->Caption = "Само цената и баркода подлежат на промяна"_cp;
    f.Label6->Show();
  }
  f.Edit2Change(f.Edit3);
  Editor.Bottom = f.Edit3;
}

void SetUpClient(TEditLForm& f) {
  EditedTable clients(data::clients::kFile);
  if (Editor.EditMode == kCellMode) {
    const int32_t row = GridViewState.CurrentRow;
    f.HeadLabel->Caption = "Клиент:"_cp + data::TrimStr(clients.Cell(row, data::clients::kName)) + " (код:"_cp +
                           data::TrimStr(clients.Cell(row, data::clients::kCode)) + ")";
    f.HintLabel1->Hide();
    return;
  }
  const int32_t last = clients.LastRecord();
  Editor.NewRecordCode = (last >= 3 ? data::StrToIntOrZero(clients.Cell(last, data::clients::kCode)) : 0) + 1;
  for (int n = 1; n <= 3; ++n) f.NthLabel(n)->Show();
  f.HintLabel1->Hide();
  f.Combo1->Hide();
  f.HeadLabel->Caption = "Добави нов клиент - код: "_cp + data::IntToStrS(Editor.NewRecordCode);
  f.Label1->Caption = "Име:"_cp;
  LevelWith(*f.Label1, *f.Edit1);
  struct Field {
    const char* caption;
    ui::Shape* TEditLForm::*shape;
  };
  const Field fields[] = {{"ДДС ИД:", &TEditLForm::ValidShape1}, {"ЕИК:", &TEditLForm::ValidShape2},
                          {"ЕГН:", &TEditLForm::ValidShape3},    {"ГРАД:", nullptr},
                          {"АДРЕС:", nullptr},                   {"МОЛ:", nullptr},
                          {"ПОЛУЧАТЕЛ:", nullptr},               {"ТЕЛЕФОН:", nullptr},
                          {"ВИД:", nullptr},                     {"БАРКОД:", &TEditLForm::ValidShape4}};
  for (int n = 2; n <= 11; ++n) {
    const Field& field = fields[n - 2];
    PlaceField(*f.NthLabel(n), *f.NthEdit(n), *f.NthEdit(n - 1), field.shape ? f.*field.shape : nullptr,
               platform::utf8_to_cp1251(field.caption));
  }
  f.OkBtn->Enabled = data::TrimStr(f.Edit1->Text()).size() > 1;
  Editor.Bottom = f.Edit11;
}

void SetUpEntryKey(TEditLForm& f) {
  f.HintLabel1->Caption = "Код на потребител:"_cp;
  FillPickList(*f.Combo1, data::operators::kFile, kOperators, "12", "");
  for (int i = f.Combo1->Items.Count() - 1; i >= 0; --i) {
    int32_t row = 0;
    std::string text;
    data::LookupCellAny(data::NthWord(f.Combo1->Items[i], 1), data::cash_operators::kFile, data::cash_operators::kCode,
                        data::cash_operators::kCode, row, text);
    if (row > 0) f.Combo1->Items.Delete(i);
  }
  f.Combo1->ItemIndex = f.Combo1->Items.Count() > 0 ? 0 : -1;
  f.Label2->Caption.clear();
  f.Combo1->Width = Scaled(300);
  ComboOverEdit1(f, *f.Combo1);
  f.HintLabel1->Top = f.Combo1->Top;
  f.HintLabel1->Left = f.HeadLabel->Left;
  f.HeadLabel->Caption = "Нов запис за вход на потребител"_cp;
  f.Edit1->Width = f.Combo1->Width / 2;
  f.Label1->Top = f.Edit1->Top;
  f.Label2->Caption = "Парола:"_cp;
  LevelWith(*f.Label2, *f.Edit1);
  f.Label2->Show();
  ShowOperatorRole(f.Combo1->Text(), *f.Label2, *f.Label3);
  Editor.Bottom = f.Edit2;
}

}  // namespace orvel::admin
