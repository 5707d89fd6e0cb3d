/*
 * Runs small modal questions and hands the answer back only when the dialog closes with its OK
 * result. The number and word questions share one form, whose masked flag decides both how the
 * edit shows its text and when the OK button is enabled. Both go through ask, which builds the
 * form on the stack, shows it and reads the edit before the form is destroyed.
 */
#include "documents/ask_dialogs.h"

#include "data/strings.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"

namespace orvel::documents {

namespace ui = platform::ui;

namespace {

// A zero code alone is not enough: "0" and "-5" are whole numbers too and are refused by n > 0.
bool is_whole_number_above_zero(const std::string& text) {
  int64_t n = 0;
  int code = 0;
  data::StrToInt64Trim(text, n, code);
  return code == 0 && n > 0 && !data::TrimStr(text).empty();
}

// text goes in as the proposal and is overwritten only on mrOk, so every other way of closing
// leaves it as it was.
bool ask(const std::string& caption, const std::string& label, std::string& text, bool masked) {
  TAskTextDlg dlg(caption, label, text, masked);
  if (dlg.ShowModal() != ui::mrOk) return false;
  text = dlg.Edit1->Text();
  return true;
}

}  // namespace

bool AskConfirmation(const std::string& caption, const std::string& text) {
  return ui::ConfirmYesNo(caption, text);
}

TAskTextDlg::TAskTextDlg(const std::string& caption, const std::string& label, const std::string& proposal,
                         bool masked)
    : masked_(masked) {
  Name = "AskTextDlg";
  Caption = caption;
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  SetBounds(0, 0, 360, 130);
  Font.Size = DialogFontSize;
  Font.Bold = true;

  Label1 = new ui::Label(this);
  Label1->Caption = label;
  Label1->SetBounds(12, 12, 336, 20);

  Edit1 = new ui::Edit(this);
  Edit1->SetBounds(12, 36, 336, 24);
  Edit1->MaxLength = static_cast<int>(data::kShortStringMax);
  if (masked) Edit1->PasswordChar = '*';
  Edit1->SetTextQuietly(proposal);
  Edit1->OnChange = [this](ui::Component*) { UpdateOk(); };

  OkBtn = new ui::Button(this);
  OkBtn->Caption = "Да"_cp;
  OkBtn->Default = true;
  OkBtn->ModalResult = ui::mrOk;
  OkBtn->SetBounds(96, 76, 80, 28);

  CancelBtn = new ui::Button(this);
  CancelBtn->Caption = "Отказ"_cp;
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;
  CancelBtn->SetBounds(184, 76, 80, 28);

  OnShow = [this](ui::Component*) { Edit1->SetFocus(); };
  // The proposal was set quietly and before OnChange was connected, so the button's first state is
  // worked out here; an empty proposal leaves it disabled in number mode.
  UpdateOk();
}

void TAskTextDlg::UpdateOk() { OkBtn->Enabled = masked_ || is_whole_number_above_zero(Edit1->Text()); }

bool AskWholeNumber(const std::string& caption, const std::string& label, std::string& text) {
  std::string typed = text;
  if (!ask(caption, label, typed, false)) return false;
  text = typed;
  return true;
}

bool AskMaskedWord(const std::string& caption, const std::string& label, std::string& word) {
  // Cleared before asking, so a cancelled dialog cannot leave an earlier word with the caller.
  word.clear();
  std::string typed;
  if (!ask(caption, label, typed, true)) return false;
  word = typed;
  return true;
}

}  // namespace orvel::documents
