// The save dialog's controls, header lines and button states.
#include <initializer_list>

#include "data/client_record.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/strings.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/save_dialog.h"
#include "documents/save_dialog_rules.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"
#include "platform/ui/pick_list_controls.h"

namespace orvel::documents {

namespace {

using data::CurrentClient;
using data::CurrentDocument;

// Courier New bold: 16 pixels (12 points) for the dialog, 13 pixels (10
// points) for the two A4 buttons.
constexpr int kDialogPoints = 12;
constexpr int kA4ButtonPoints = 10;
// The button height of the dialog.
constexpr int kButtonHeight = 33;

// The parent is handed to the control's constructor, and the constructor of TSaveSellDlg later
// finds these controls again through Components(). All labels get a height of 22.
ui::Label* MakeLabel(ui::Control* parent, const char* name, int left, int top, int width) {
  auto* label = new ui::Label(parent);
  label->Name = name;
  label->SetBounds(left, top, width, 22);
  return label;
}

// modalResult decides whether a press asks the dialog to close. Buttons made with mrOk finish the
// sale and the cancel button uses mrCancel, while mrNone (MixBtn and the two A4 buttons) leaves
// the dialog open for a further step.
ui::Button* MakeButton(ui::Control* parent, const char* name, int left, int top, int width, int modalResult) {
  auto* button = new ui::Button(parent);
  button->Name = name;
  button->SetBounds(left, top, width, kButtonHeight);
  button->ModalResult = modalResult;
  return button;
}

}  // namespace

TSaveSellDlg::TSaveSellDlg() {
  Name = "SaveSellDlg";
  Caption = "Печат и запис на документа"_cp;
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  // The form sees keys before the focused control does, which FormKeyPress and FormKeyDown need to
  // catch their keys while PEdit or PCombo has the focus.
  KeyPreview = true;
  SetBounds(0, 0, 558, 366);

  HeadLabel = MakeLabel(this, "HeadLabel", 16, 8, 530);
  SubHeadLabel = MakeLabel(this, "SubHeadLabel", 16, 32, 530);
  SubHeadLabel->Visible = false;
  SubHeadLabel2 = MakeLabel(this, "SubHeadLabel2", 16, 48, 530);
  SubHeadLabel2->Visible = false;
  PayLabel = MakeLabel(this, "PayLabel", 16, 80, 80);
  FiscBtn = MakeButton(this, "FiscBtn", 16, 72, 289, ui::mrOk);
  PayOnlyBtn = MakeButton(this, "PayOnlyBtn", 312, 72, 161, ui::mrOk);
  PLabel = MakeLabel(this, "PLabel", 16, 120, 88);
  PCombo = new ui::ComboBox(this);
  PCombo->Name = "PCombo";
  PCombo->SetBounds(104, 116, 169, 26);
  MixBtn = MakeButton(this, "MixBtn", 280, 112, 193, ui::mrNone);
  PEdit = new ui::Edit(this);
  PEdit->Name = "PEdit";
  PEdit->SetBounds(104, 152, 169, 26);
  RestLabel = MakeLabel(this, "RestLabel", 320, 156, 220);
  DoubleBtn = MakeButton(this, "DoubleBtn", 416, 184, 121, ui::mrOk);
  PayLineLabel = MakeLabel(this, "PayLineLabel", 16, 192, 530);
  PayLineLabel->Font.Color = ui::clNavy;  // the caption colour of active windows
  SuptoInvBtn = MakeButton(this, "SuptoInvBtn", 16, 224, 233, ui::mrNone);
  SaveOnlyBtn = MakeButton(this, "SaveOnlyBtn", 256, 224, 113, ui::mrOk);
  InvoBtn = MakeButton(this, "InvoBtn", 376, 224, 129, ui::mrOk);
  SuptoRazpBtn = MakeButton(this, "SuptoRazpBtn", 16, 264, 233, ui::mrNone);
  ServMonBtn = MakeButton(this, "ServMonBtn", 256, 264, 249, ui::mrOk);
  NnFiscBtn = MakeButton(this, "NnFiscBtn", 280, 304, 225, ui::mrOk);
  CancelBtn = MakeButton(this, "CancelBtn", 16, 320, 209, ui::mrCancel);
  CancelBtn->Cancel = true;

  Font.Name = "Courier New";
  Font.Bold = true;
  Font.Size = kDialogPoints;
  // Assigning the form's font copies its colour too, so each control's own colour is saved and put
  // back; without that PayLineLabel would lose its navy. The loop has to stay after the creation
  // of the controls, since it reaches those that exist by now.
  for (ui::Component* c : Components()) {
    auto* control = dynamic_cast<ui::Control*>(c);
    if (!control) continue;
    const ui::TColor color = control->Font.Color;
    control->Font = Font;
    control->Font.Color = color;
  }
  // Set after the loop, which would otherwise put these two back to 12 points.
  SuptoInvBtn->Font.Size = kA4ButtonPoints;
  SuptoRazpBtn->Font.Size = kA4ButtonPoints;

  // Ten buttons share one handler, which tells them apart by the button passed in. The pointer b
  // is captured by value because the loop variable changes with every pass.
  for (ui::Button* b : {FiscBtn, PayOnlyBtn, MixBtn, InvoBtn, SaveOnlyBtn, SuptoInvBtn, SuptoRazpBtn, ServMonBtn,
                        NnFiscBtn, DoubleBtn})
    b->OnClick = [this, b](ui::Component*) { FiscBtnClick(b); };
  CancelBtn->OnClick = [this](ui::Component*) { CancelBtnClick(); };
  PCombo->OnChange = [this](ui::Component*) { PComboChange(); };
  PEdit->OnChange = [this](ui::Component*) { PEditChange(); };
  PEdit->OnKeyPress = [this](ui::Component*, char& key) { PEditKeyPress(key); };
  OnKeyPress = [this](ui::Component*, char& key) { FormKeyPress(key); };
  OnKeyDown = [this](ui::Component*, uint16_t& key, ui::TShiftState shift) { FormKeyDown(key, shift); };
  OnCloseQuery = [this](ui::Component*, bool& canClose) { FormCloseQuery(canClose); };
  OnShow = [this](ui::Component*) { FormShow(); };
}

// Replaces the constructor's 12 points on the listed controls with SmallFontSize. Controls not
// listed keep their size, among them the two A4 buttons with their 10 points.
void TSaveSellDlg::ApplyDialogFontSizes() {
  for (ui::Control* c : {static_cast<ui::Control*>(HeadLabel), static_cast<ui::Control*>(FiscBtn),
                         static_cast<ui::Control*>(ServMonBtn), static_cast<ui::Control*>(NnFiscBtn),
                         static_cast<ui::Control*>(InvoBtn), static_cast<ui::Control*>(CancelBtn),
                         static_cast<ui::Control*>(DoubleBtn), static_cast<ui::Control*>(PayLabel)})
    c->Font.Size = SmallFontSize;
}

// Rebuilds PCombo from the client's current payment kind name, so that name must be final before
// the call.
void TSaveSellDlg::FillPaymentKinds() {
  platform::PickList kinds = data::FillPaymentKindCombo(CurrentClient.PaymentKindName);
  data::RemoveComboItem(kinds, "");  // "ВСИЧКИ"
  // Payment on credit needs a client with a name: for a blank name the credit kind is taken off
  // the list. When the lookup yields no name for the credit code, nothing is removed.
  if (data::TrimStr(CurrentClient.Name).empty()) {
    std::string credit;
    data::PaymentKindName(data::kCreditPaymentCode, credit);
    if (!credit.empty()) data::RemoveComboItem(kinds, data::TrimRightStr(credit));
  }
  ui::fill_combo(*PCombo, kinds);
}

// Prepares the dialog in a fixed order: the header gives the total for PEdit, the payment kind is
// settled before the list is filled, and the refresh sets the buttons before the focus is placed,
// because the focus goes by what can be focused then.
void TSaveSellDlg::SetupSaveDialog() {
  ApplyDialogFontSizes();
  const std::string total_text = BuildSaveDialogHeader();
  const data::DocumentRec& doc = CurrentDocument;

  PayLabel->Caption = "Вид :"_cp;
  FiscBtn->Caption = doc.StornoDocNumber != 0 ? "Сторно Бон (Enter)"_cp : "Фискален Бон (Enter)"_cp;
  PayOnlyBtn->Caption = "Бон за плащане"_cp;
  PLabel->Caption = "Платени:"_cp;
  MixBtn->Caption = "Комбинирано (F2)"_cp;
  DoubleBtn->Caption = "Дублирай последния"_cp;
  SuptoInvBtn->Caption = "Фактура А4"_cp;
  SaveOnlyBtn->Caption = "Само запис"_cp;
  InvoBtn->Caption = "Фактура от ФУ"_cp;
  SuptoRazpBtn->Caption = "Разписка А4"_cp;
  ServMonBtn->Caption = "Служебно въведени/изведени"_cp;
  NnFiscBtn->Caption = "Служебен бон"_cp;
  CancelBtn->Caption = "Изход (Esc)"_cp;
  // The total is only a starting value: an amount already in the field survives another set-up.
  if (PEdit->Text().empty()) PEdit->SetText(total_text);

  const bool service_receipt = DialogDocTypeIs('3');
  const bool cash_movement = DialogDocTypeIs('4');
  ServMonBtn->Enabled = cash_movement;
  NnFiscBtn->Enabled = service_receipt;
  if (service_receipt || cash_movement || DialogDocTypeIs('6')) {
    // A cash movement is finished by its own button; Enter in a field
    // presses it.
    ServMonBtn->Default = cash_movement;
    // RefreshSaveDialogButtons does not touch NnFiscBtn, so what is set here still holds after the
    // refresh below.
    NnFiscBtn->Visible = service_receipt;
    MixBtn->Visible = false;
  }
  // For these two document types the payment kind cannot be changed in the list.
  if (DialogDocTypeIs('6') || DialogDocTypeIs('7')) PCombo->Enabled = false;
  DoubleBtn->Visible = false;

  // Type 7 is put on the credit kind by name. This must precede FillPaymentKinds, which builds the
  // list from PaymentKindName.
  if (DialogDocTypeIs('7')) data::PaymentKindName(data::kCreditPaymentCode, CurrentClient.PaymentKindName);
  FillPaymentKinds();
  // The parts can be edited only while the combined payment is the chosen kind.
  MixBtn->Enabled = CurrentClient.PaymentCode == kCombinedPaymentCode;
  PEdit->Enabled = !MixBtn->Enabled;
  PayLineLabel->Caption = doc.PaymentParts;
  RefreshButtonsAndOrderLine();
  FocusDefaultSaveButton();
}

// The order's line is written after the refresh because the refresh may set or hide SubHeadLabel
// itself; in the other order the line could be lost.
void TSaveSellDlg::RefreshButtonsAndOrderLine() {
  RefreshSaveDialogButtons();
  if (!OrderHeader.HeaderText.empty()) {
    SubHeadLabel->Caption = data::CutStr(OrderHeader.HeaderText + " >> " + OrderHeader.FooterText);
    SubHeadLabel->Visible = true;
  }
}

// The number is the first 7 characters of DocLineText. A credit payment with no original invoice
// shows the coming number instead: with SuptoNumber 41 it reads "S0000042". The counter is only
// read here, not advanced. Part 12 of group 3 adds "мп.0012/0003".
std::string TSaveSellDlg::BuildSaveDialogHeader() {
  const data::DocumentRec& doc = CurrentDocument;
  std::string number = data::CopyStr(doc.DocLineText, 1, 7);
  if (CurrentClient.PaymentCode == data::kCreditPaymentCode && doc.OrigInvoiceText.empty())
    number = "S" + data::IntToStrZeroPad(SuptoNumber + 1, 7);
  if (doc.PartNumber != 0 || doc.GroupCode != 0)
    number += "  мп."_cp + data::IntToStrZeroPad(doc.PartNumber, 4) + "/" + data::IntToStrZeroPad(doc.GroupCode, 4);
  const std::string total_text = data::FloatToDecimalsStr(doc.Total, 2);
  const std::string line =
      (doc.ServiceKind == 2 ? "Плащане "_cp : "Очакван "_cp) + number + "  = " + total_text + " лв."_cp;
  HeadLabel->Caption = data::CutStr(line + " / " + data::IntToStrS(doc.OperatorCode));
  // Hidden here and shown again by the refresh when there is something to say, so the header has
  // to be built before the refresh.
  SubHeadLabel->Visible = false;
  return total_text;
}

// Hides the buttons the rules govern, writes the sub-header lines, then lets ApplySaveButtonRules
// decide. Only visibility is reset: the enabled states and captions of the last refresh go into
// the rules, so a rule that leaves one alone keeps its earlier value.
void TSaveSellDlg::RefreshSaveDialogButtons() {
  for (ui::Button* b : {ServMonBtn, InvoBtn, SuptoInvBtn, SuptoRazpBtn, SaveOnlyBtn, FiscBtn, PayOnlyBtn})
    b->Visible = false;
  PEdit->Enabled = false;
  PayLabel->Caption.clear();
  if (first_refresh_) {
    SuptoInvBtn->Enabled = true;
    SuptoRazpBtn->Enabled = true;
    first_refresh_ = false;
  }

  const data::DocumentRec& doc = CurrentDocument;
  const data::ClientRec& client = CurrentClient;
  const bool named = !data::TrimStr(client.Name).empty();
  const int32_t mode = OrderHeader.EndingMode;

  // The sub-header lines.
  if (!doc.InvoiceNumberText.empty()) {
    // For ending mode 2 this reads "2 <number>/<date> <client>". A named client without an invoice
    // number leaves the label as it was, and only a nameless one hides it.
    SubHeadLabel->Caption = data::CutStr(data::IntToStrS(mode) + " " + doc.InvoiceNumberText + "/" +
                                         doc.InvoiceDateText + " " + client.Name);
    SubHeadLabel->Visible = true;
  } else if (!named) {
    SubHeadLabel->Visible = false;
  }
  if (!OrderFileName.empty()) {
    // The client's name fills the first line only when no other text is showing there.
    if (!client.Code.empty() && !SubHeadLabel->Visible) {
      SubHeadLabel->Caption = client.Name;
      SubHeadLabel->Visible = true;
    }
    SubHeadLabel2->Caption = data::CutStr("външно: "_cp + OrderFileName + " / " + EndingModeName(mode));
    SubHeadLabel2->Visible = true;
  }

  // The buttons go to the rules as they stand and take back what the rules set.
  struct Pair {
    // Ties a button to its field in SaveDialogButtons through a member pointer, so one table
    // serves both the copy in and the copy back. A button added to the rules needs a row here, or
    // its state is never applied.
    ui::Button* button;
    SaveButtonState SaveDialogButtons::*state;
  };
  const Pair pairs[] = {{FiscBtn, &SaveDialogButtons::Fisc},          {PayOnlyBtn, &SaveDialogButtons::PayOnly},
                        {InvoBtn, &SaveDialogButtons::Invo},          {SuptoInvBtn, &SaveDialogButtons::SuptoInv},
                        {SuptoRazpBtn, &SaveDialogButtons::SuptoRazp}, {SaveOnlyBtn, &SaveDialogButtons::SaveOnly},
                        {ServMonBtn, &SaveDialogButtons::ServMon}};
  SaveDialogButtons buttons;
  for (const Pair& p : pairs) buttons.*p.state = {p.button->Visible, p.button->Enabled, p.button->Caption};
  buttons.AmountTyped = PEdit->Enabled;
  ApplySaveButtonRules(buttons);
  for (const Pair& p : pairs) {
    const SaveButtonState& state = buttons.*p.state;
    p.button->Visible = state.Visible;
    p.button->Enabled = state.Enabled;
    p.button->Caption = state.Caption;
  }
  PEdit->Enabled = buttons.AmountTyped;
}

// Tries the choices in order of importance and stops at the first that can take the focus. It does
// nothing before the form is showing, which is why FormShow calls it again.
void TSaveSellDlg::FocusDefaultSaveButton() {
  if (!Showing()) return;
  // A service receipt asked for from the sum panel is what Enter prints.
  if (DialogDocTypeIs('3') && NnFiscBtn->CanFocus()) {
    NnFiscBtn->SetFocus();
    return;
  }
  if (FiscBtn->CanFocus()) {
    FiscBtn->SetFocus();
    return;
  }
  // The A4 document made, Enter goes on to finish it: its number button
  // withdraws it, and that takes a press of its own.
  if (A4DocumentDone)
    for (ui::Button* b : {PayOnlyBtn, SaveOnlyBtn})
      if (b->CanFocus()) {
        b->SetFocus();
        return;
      }
  ui::Button* a4 = OrderHeader.EndingMode == 5 ? SuptoRazpBtn : SuptoInvBtn;
  ui::Button* last = nullptr;
  // The last button in the list that can take the focus wins, so the list runs from least to most
  // preferred. With SaveOnlyBtn, InvoBtn and SuptoInvBtn all available in mode 2, SuptoInvBtn gets
  // it.
  for (ui::Button* b : {SaveOnlyBtn, InvoBtn, ServMonBtn, SuptoRazpBtn, a4, NnFiscBtn})
    if (b->CanFocus()) last = b;
  if (last) last->SetFocus();
}

// For an order the ending mode names the button to use. An unattended run presses it at once;
// otherwise the operator is held to that choice and presses it. Without an order only the focus is
// set.
void TSaveSellDlg::FormShow() {
  if (!OrderOperatorKey.empty()) {
    ui::Button* mode_button = nullptr;
    switch (OrderHeader.EndingMode) {
      case 0: mode_button = FiscBtn; break;
      case 2:
      case 4: mode_button = SuptoInvBtn; break;
      case 3: mode_button = InvoBtn; break;
      case 5: mode_button = SuptoRazpBtn; break;
      default: break;
    }
    if (UAPFlag) {
      // A disabled button is not pressed, and modes without a button here, such as 1, press
      // nothing.
      if (mode_button && mode_button->Enabled) mode_button->Click();
      // The flag is used up by this showing whether or not a button was pressed.
      UAPFlag = 0;
    } else {
      PCombo->Enabled = false;
      // The focus leaves the action buttons before they are disabled; FocusDefaultSaveButton at
      // the end moves it on to the button enabled for the mode.
      if (CancelBtn->CanFocus()) CancelBtn->SetFocus();
      for (ui::Button* b : {FiscBtn, InvoBtn, SaveOnlyBtn, SuptoInvBtn}) b->Enabled = false;
      // Mode 1 begins with the A4 invoice.
      if (OrderHeader.EndingMode == 1) mode_button = SuptoInvBtn;
      if (mode_button) mode_button->Enabled = true;
      // While the A4 invoice can still be chosen, the payment receipt has to wait. In mode 1 the
      // button rules enable it once the A4 document is made.
      if (SuptoInvBtn->Enabled) PayOnlyBtn->Enabled = false;
    }
  }
  FocusDefaultSaveButton();
}

std::string EndingModeName(int32_t mode) {
  switch (mode) {
    case 0: return "0 Само бон"_cp;
    case 1: return "1 Фактура с бон само за плащане"_cp;
    case 2: return "2 Факт/разп с детаилен бон"_cp;
    case 3: return "3 Фактура от ФУ"_cp;
    case 4: return "4 факт/разп по банка без бон"_cp;
    default: return data::IntToStrS(mode);
  }
}

}  // namespace orvel::documents
