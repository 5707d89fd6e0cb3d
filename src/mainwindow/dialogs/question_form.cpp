#include "mainwindow/dialogs/question_form.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "data/client_record.h"
#include "data/lookups.h"
#include "data/strings.h"
#include "mainwindow/dialogs/dialog_font.h"
#include "mainwindow/hooks.h"
#include "mainwindow/number_texts.h"
#include "mainwindow/payment_parts.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"
#include "platform/ui/pick_list_controls.h"

namespace orvel::mainwindow {

uint8_t OriginalChecked = 0;

namespace {

using data::ScaleSize;

// The width a title bar keeps for its icon and its buttons (unscaled pixels).
constexpr int kTitleBarButtons = 100;

// The form widened to the width needed to show a text whole, never past the
// screen; a form already wide enough keeps its width.
void WidenTo(ui::Form& form, int needed) {
  const int widest = ui::Application.ScreenWidth() - ScaleSize(40);
  if (needed > form.Width) form.Width = std::max(form.Width, std::min(needed, widest));
}

// Whether the letter is one a single payment part may have: card "D", credit
// "N", cash "P", from an advance "V", and the further cards "i" .. "s".
bool PayableLetter(char letter) {
  return letter == 'N' || letter == 'P' || letter == 'V' || data::IsCardPaymentCode(letter);
}

// The whole number the trimmed text holds; false when it holds none.
bool WholeNumber(const std::string& text, int32_t& n) {
  int code = 0;
  data::StrToIntTrim(text, n, code);
  return code == 0 && !data::TrimStr(text).empty();
}

// The payment kinds a payment part may be of, cash selected.
void FillPaymentKinds(ui::ComboBox& combo) {
  std::string cash;
  data::PaymentKindName(data::kCashPaymentCode, cash);
  platform::PickList kinds = data::FillPaymentKindCombo(cash);
  data::RemoveComboItem(kinds, "");  // "ВСИЧКИ"
  const bool named = !data::TrimStr(data::CurrentClient.Name).empty();
  for (int i = static_cast<int>(kinds.items.size()) - 1; i >= 0; --i) {
    const std::string text = kinds.items[static_cast<std::size_t>(i)].text;
    const char letter = data::PaymentKindCode(text);
    if (letter == 'C' || letter == 'X' || (!named && (letter == 'N' || letter == 'V')))
      data::RemoveComboItem(kinds, text);
  }
  ui::fill_combo(combo, kinds);
  combo.ItemIndex = combo.Items.IndexOf(data::TrimRightStr(cash));
}

}  // namespace

TAddPFrm::TAddPFrm() {
  Name = "AddPFrm";
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  SetBounds(0, 0, 380, 186);

  ComboBox1 = new ui::ComboBox(this);
  ComboBox1->SetBounds(16, 12, 345, 28);
  ComboBox1->OnChange = [this](ui::Component*) { ComboBox1Change(); };

  Label1 = new ui::Label(this);
  Label1->SetBounds(16, 44, 345, 22);

  Edit1 = new ui::Edit(this);
  Edit1->SetBounds(16, 70, 200, 28);
  Edit1->OnChange = [this](ui::Component*) { Edit1Change(); };
  Edit1->OnKeyDown = [this](ui::Component*, uint16_t& key, ui::TShiftState shift) { Edit1KeyDown(key, shift); };

  Label2 = new ui::Label(this);
  Label2->SetBounds(16, 102, 345, 22);

  CBOriginal = new ui::CheckBox(this);
  CBOriginal->SetBounds(226, 70, 130, 28);
  CBOriginal->Visible = false;

  OkBtn = new ui::Button(this);
  OkBtn->SetBounds(16, 136, 110, 34);
  OkBtn->Default = true;
  OkBtn->ModalResult = ui::mrOk;
  OkBtn->OnClick = [this](ui::Component*) { OkBtnClick(); };

  CancelBtn = new ui::Button(this);
  CancelBtn->SetBounds(140, 136, 110, 34);
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;

  // The field takes the focus when it is there, else the first control that can.
  OnShow = [this](ui::Component*) {
    if (Edit1->CanFocus()) Edit1->SetFocus();
  };
}

void TAddPFrm::SetupCommon(const std::string& caption) {
  Caption = caption;
  SetDialogFont(*this, DialogFontSize, true);
  OkBtn->Caption = "Да"_cp;
  CancelBtn->Caption = "Отказ"_cp;
  OkBtn->Enabled = true;
  // The title bar shows the whole caption: the form widens (never past the
  // screen) to the caption in the form's bold font and room for the bar's
  // buttons.
  Canvas->Font = Font;
  WidenTo(*this, Canvas->TextWidth(caption) + ScaleSize(kTitleBarButtons));
}

void TAddPFrm::UpdateOkState() {
  const std::string& text = Edit1->Text();
  int32_t whole = 0;
  switch (DialogMode) {
    case kModePaymentPart: {
      // Without a payment letter the cash kind's maximum applies. The check
      // runs at every key: its refusal stands under the field, as a box would
      // take the keys typed on.
      const std::string refusal = data::PaymentRefusal('\0', data::NumberOrZero(text));
      OkBtn->Enabled = refusal.empty();
      Label2->Caption = refusal;
      Label2->Visible = !refusal.empty();
      if (!refusal.empty()) {
        Canvas->Font = Label2->Font;
        Label2->Width = Canvas->TextWidth(refusal) + ScaleSize(4);
        WidenTo(*this, Label2->Left + Label2->Width + ScaleSize(16));
      }
      break;
    }
    case kModeAmount:
      OkBtn->Enabled = data::NumberOrZero(text) > 0;
      break;
    case kModeSignedAmount:
      OkBtn->Enabled = data::NumberOrZero(text) != 0;
      break;
    case kModeWholeNumber:
      OkBtn->Enabled = WholeNumber(text, whole) && whole > 0;
      break;
    default:  // any text, or no field
      OkBtn->Enabled = true;
      break;
  }
}

void TAddPFrm::ComboBox1Change() {
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TAddPFrm::Edit1KeyDown(uint16_t& key, ui::TShiftState) {
  if (key != ui::VK_UP && key != ui::VK_DOWN) return;
  const int count = ComboBox1->Items.Count();
  if (count > 0) {
    const int step = key == ui::VK_UP ? -1 : 1;
    const int from = ComboBox1->ItemIndex < 0 ? (step > 0 ? -1 : 0) : ComboBox1->ItemIndex;
    ComboBox1->ItemIndex = ((from + step) % count + count) % count;
  }
  key = 0;
}

void TAddPFrm::Edit1Change() { UpdateOkState(); }

void TAddPFrm::OkBtnClick() {}  // the button's modal result closes the form

// ---- The dialogs ----

namespace {

// The label in the combo's place, the combo and the second label hidden.
void LabelInComboPlace(TAddPFrm& form, const std::string& label) {
  form.Label1->Caption = label;
  form.Label1->Top = form.ComboBox1->Top;
  form.Label1->Visible = true;
  form.ComboBox1->Visible = false;
  form.Label2->Visible = false;
}

// A text question's label of two lines (CR LF between them) shows its second
// line on the second label, just below the first, in the room above the
// field; the form widens (never past the screen) for the longer line.
void TextLabelInComboPlace(TAddPFrm& form, const std::string& label) {
  LabelInComboPlace(form, label);
  const std::size_t brk = label.find("\r\n");
  if (brk == std::string::npos) return;
  form.Label1->Caption = label.substr(0, brk);
  std::string rest = label.substr(brk + 2);
  for (std::size_t at; (at = rest.find("\r\n")) != std::string::npos;) rest.replace(at, 2, " ");
  form.Label2->Caption = rest;
  form.Label2->Top = form.Label1->Top + form.Label1->Height + ScaleSize(2);
  form.Label2->Visible = true;
  form.Canvas->Font = form.Label1->Font;
  const int widest_line =
      std::max(form.Canvas->TextWidth(form.Label1->Caption), form.Canvas->TextWidth(form.Label2->Caption));
  WidenTo(form, form.Label1->Left + widest_line + ScaleSize(20));
  for (ui::Label* l : {form.Label1, form.Label2})
    l->Width = std::max(l->Width, form.Width - l->Left - ScaleSize(10));
}

// Shows the form with the field's state checked first: OK is enabled from the
// start exactly when the text it starts with would enable it.
int ShowQuestion(TAddPFrm& form) {
  form.UpdateOkState();
  return form.ShowModal();
}

}  // namespace

bool EnterAmountDialog(const std::string& caption, const std::string& label, double& amount) {
  auto form = std::make_unique<TAddPFrm>();
  form->SetupCommon(caption);
  const bool any_sign = amount == kAnySignAmount;
  form->DialogMode = any_sign ? kModeSignedAmount : kModeAmount;
  form->Edit1->SetTextQuietly(data::FloatToStrTrimmed(any_sign ? 0.0 : amount));
  LabelInComboPlace(*form, label);
  if (ShowQuestion(*form) != ui::mrOk) return false;
  amount = data::NumberOrZero(form->Edit1->Text());
  return true;
}

bool EnterTextDialog(const std::string& caption, const std::string& label, std::string& text) {
  auto form = std::make_unique<TAddPFrm>();
  form->SetupCommon(caption);
  std::string proposal = text;
  const bool any_text = !proposal.empty() && proposal.front() == '*';
  // A mark is one character: a lone "*" is the first mark only.
  const bool original = proposal.size() > (any_text ? 1u : 0u) && proposal.back() == '*';
  if (any_text) proposal.erase(0, 1);
  if (original && !proposal.empty()) proposal.pop_back();
  form->DialogMode = any_text ? kModeText : kModeWholeNumber;
  form->Edit1->SetTextQuietly(proposal);
  TextLabelInComboPlace(*form, label);
  if (original) {
    form->CBOriginal->Caption = "Оригинал"_cp;
    form->CBOriginal->Top = form->Edit1->Top;
    form->CBOriginal->Left = form->Edit1->Right() + ScaleSize(10);
    form->CBOriginal->Visible = true;
  }
  if (ShowQuestion(*form) != ui::mrOk) return false;
  text = form->Edit1->Text();
  OriginalChecked = form->CBOriginal->Checked() ? 1 : 0;
  return true;
}

bool EnterMaskedTextDialog(const std::string& caption, const std::string& label, std::string& word) {
  word.clear();
  auto form = std::make_unique<TAddPFrm>();
  form->SetupCommon(caption);
  form->DialogMode = kModeText;
  form->Edit1->PasswordChar = '*';
  LabelInComboPlace(*form, label);
  if (ShowQuestion(*form) != ui::mrOk) return false;
  word = form->Edit1->Text();
  return true;
}

bool StornoReasonDialog(const std::string& caption, std::string& reason, std::string& comment) {
  reason.clear();
  comment.clear();
  auto form = std::make_unique<TAddPFrm>();
  form->SetupCommon(caption);
  form->DialogMode = kModeStornoReason;
  for (const std::string& item :
       {"E - Операторска грешка"_cp, "R - Рекламация"_cp, "T - Промяна на данъчната основа"_cp})
    form->ComboBox1->Items.Add(item);
  form->ComboBox1->ItemIndex = 0;
  form->Edit1->SetTextQuietly("няма въведено"_cp);
  form->Label1->Caption = "Причина"_cp;
  form->Label2->Caption = "Основание"_cp;
  if (ShowQuestion(*form) != ui::mrOk) return false;
  reason = form->ComboBox1->Text();
  comment = form->Edit1->Text();
  return true;
}

bool TaxGroupDialog(const std::string& caption, std::string& group) {
  auto form = std::make_unique<TAddPFrm>();
  form->SetupCommon(caption);
  form->DialogMode = kModeTaxGroup;
  std::string current = group;
  if (auto groups = data::BuildPickList("", 0, "100", current)) ui::fill_combo(*form->ComboBox1, *groups);
  form->Label1->Caption = "Данъчна група"_cp;
  form->Edit1->Visible = false;
  form->Label2->Visible = false;
  form->Width = form->ComboBox1->Right() + ScaleSize(30);
  if (ShowQuestion(*form) != ui::mrOk) return false;
  group = form->ComboBox1->Text();
  return true;
}

bool ConfirmDialog(const std::string& caption, const std::string& text) {
  auto form = std::make_unique<TAddPFrm>();
  form->SetupCommon(caption);
  form->DialogMode = kModeConfirmation;
  LabelInComboPlace(*form, text);
  form->Label1->Left = ScaleSize(50);
  form->Edit1->Visible = false;
  // The question shows whole: each of its lines below the one before, the
  // form widened (never past the screen) for the longest and, when the lines
  // reach the buttons, made taller with the buttons below them.
  form->Canvas->Font = form->Label1->Font;
  int widest = 0, height = 0;
  for (const std::string& line : ui::text_lines(text)) {
    widest = std::max(widest, form->Canvas->TextWidth(line));
    height += form->Canvas->TextHeight(line);
  }
  WidenTo(*form, form->Label1->Left + widest + ScaleSize(20));
  form->Label1->Width = form->Width - form->Label1->Left - ScaleSize(10);
  form->Label1->Height = std::max(form->Label1->Height, height);
  const int lower = form->Label1->Bottom() + ScaleSize(16) - form->OkBtn->Top;
  if (lower > 0) {
    form->OkBtn->Top += lower;
    form->CancelBtn->Top += lower;
    form->Height += lower;
  }
  return ShowQuestion(*form) == ui::mrOk;
}

bool AddPaymentDialog(const std::string& defaultAmount, std::string& part, bool editable) {
  auto form = std::make_unique<TAddPFrm>();
  form->SetupCommon("Добави плащане"_cp);
  form->DialogMode = kModePaymentPart;
  form->Label1->Visible = false;
  form->Label2->Visible = false;
  FillPaymentKinds(*form->ComboBox1);
  std::string amount_text = defaultAmount;
  if (!part.empty()) {
    char letter = 0;
    double amount = 0;
    std::string name;
    ParsePaymentPart(part, letter, amount, name);
    amount_text = data::FloatToStrTrimmed(amount);
    const int index = form->ComboBox1->Items.IndexOf(name);
    if (index >= 0) form->ComboBox1->ItemIndex = index;
  }
  form->Edit1->SetTextQuietly(amount_text);
  form->Edit1->ReadOnly = !editable;
  if (ShowQuestion(*form) != ui::mrOk) return false;
  const std::string typed = data::TrimStr(form->Edit1->Text());
  const std::string kind = form->ComboBox1->Text();
  part.clear();
  if (data::NumberOrZero(typed) > 0 && PayableLetter(data::PaymentKindCode(kind))) part = kind + ":" + typed;
  return !part.empty();
}

}  // namespace orvel::mainwindow
