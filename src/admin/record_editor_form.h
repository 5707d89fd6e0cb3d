// The record editor's form TEditLForm, the state of one edit, and the
// set-ups and checks that the editor's files share.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/settings.h"
#include "platform/ui/ui.h"

namespace orvel::admin {

namespace ui = platform::ui;

// The green of a valid identifier's shape.
inline constexpr ui::TColor kValidShapeColor = 0x00FF00;
// The program's dark red: what the logged-in role may not do.
inline constexpr ui::TColor kForbiddenColor = ui::RGB(155, 0, 0);

// A new cashier's operator code in the fiscal device: 1 up to this, whatever
// the family (the form's label offers the same range).
inline constexpr int32_t kHighestNewDeviceCode = 8;

inline constexpr int32_t kCellMode = 1;
inline constexpr int32_t kRecordMode = 2;

// The table kinds the editor lays out.
enum EditTableKind : int32_t {
  kPaymentKinds = 1,
  kTradingSites = 2,
  kOperators = 4,
  kGeneralSettingsKind = 5,
  kWorkplaces = 7,
  kStock = 9,
  kClients = 10,
  kEntryKeys = 11,
  kDeviceSettingsKind = 14,
  kTableStatus = 15,
  kPermissionsKind = 16,
};

class TEditLForm : public ui::Form {
 public:
  TEditLForm();

  ui::Edit* Edit1;
  ui::Label* HeadLabel;
  ui::Button* OkBtn;
  ui::Button* CancelBtn;
  ui::Label* Label1;
  ui::Label* HintLabel1;
  ui::ComboBox* Combo1;
  ui::Label* Label2;
  ui::Edit* Edit2;
  ui::Edit* Edit3;
  ui::Label* Label3;
  ui::CheckBox* CheckBox1;
  ui::ComboBox* Combo2;
  ui::Label* Label4;
  ui::Edit* Edit4;
  ui::Label* Label5;
  ui::Edit* Edit5;
  ui::Label* Label6;
  ui::Edit* Edit6;
  ui::Label* Label7;
  ui::Edit* Edit7;
  ui::Label* Label8;
  ui::Edit* Edit8;
  ui::Label* Label9;
  ui::Edit* Edit9;
  ui::Label* Label10;
  ui::Edit* Edit10;
  ui::Label* Label11;
  ui::Edit* Edit11;
  ui::Shape* ValidShape1;
  ui::Shape* ValidShape2;
  ui::Shape* ValidShape3;
  ui::Shape* ValidShape4;
  ui::Button* HelpBtn;
  // The table was changed by this edit.
  uint8_t Changed = 0;

  // Labels 1 .. 11 and edits 1 .. 11 by number.
  ui::Label* NthLabel(int n) const { return labels_[n]; }
  ui::Edit* NthEdit(int n) const { return edits_[n]; }

  void OkBtnClick();
  void CancelBtnClick(ui::Component* sender);
  void CheckBox1Click();
  void Edit2Change(ui::Component* sender);
  void Combo1Change();
  void FormShow();

 private:
  std::array<ui::Label*, 12> labels_{};
  std::array<ui::Edit*, 12> edits_{};
};

// The state of one EditFileLine call.
struct EditorState {
  int32_t EditMode = 0;
  int32_t EditKind = 0;
  uint8_t EditDone = 0;
  uint8_t EditStored = 0;
  int32_t NewRecordCode = 0;
  int32_t NewCodeLength = 0;
  int32_t PrinterSettingIndex = 0;
  std::string EditOldValue;
  std::string PickedValue;
  ui::TColor DefaultShapeColor = ui::clGray;
  data::SettingKeyRec Setting;
  std::string Hint;
  // The design-place bottom control the buttons go under.
  ui::Control* Bottom = nullptr;
};
extern EditorState Editor;

// A design distance scaled to the screen.
int Scaled(int n);

// Lays the form out for Editor.EditMode and the kind.
void SetUpForTable(TEditLForm& form, int32_t kind);
void SetUpPrinterSetting(TEditLForm& form);
void ShowComboInsteadOfEdit(TEditLForm& form);
// "(" + role name + ")" of an operator code (its first four characters); empty
// when the operator or its role is missing.
std::string RoleTextOfOperator(const std::string& code);
void ShowOperatorRole(const std::string& code, const ui::Control& anchor, ui::Label& label);
// Fills a combo from a pick list (nothing when the list is unknown).
void FillPickList(ui::ComboBox& combo, const std::string& table, int32_t kind, const std::string& listId,
                  std::string current);

// The record-mode set-ups of the kinds that take new records.
void SetUpSite(TEditLForm& form);
void SetUpOperator(TEditLForm& form);
void SetUpWorkplace(TEditLForm& form);
void SetUpStock(TEditLForm& form);
void SetUpClient(TEditLForm& form);
void SetUpEntryKey(TEditLForm& form);
void PlaceField(ui::Label& label, ui::Edit& edit, const ui::Edit& previous, ui::Shape* shape,
                const std::string& caption);
// Whether the role logged in may edit tables.
bool LoggedInRoleCanEdit();

// The checks of OkBtn and the write into the table.
void StoreRecord(TEditLForm& form, int32_t kind, std::string& message, uint8_t& stored, uint8_t& changed);
// what 1 a name, 2 a number.
void CheckField(const std::string& text, int32_t what, std::string& message);

}  // namespace orvel::admin
