/*
 * Splits the receipt's total into at most three payments, held as one text in PayPartsText.
 * CombinedPaymentDialog loads that text from CurrentDocument, runs the form modally and stores the
 * result only after OK. Adding and clearing change only the text and then call Refresh, which
 * derives the memo lines, the sums, PayRest and the enabled buttons from it. Refresh must
 * therefore run after each change and before the form is first shown.
 */
#include "mainwindow/dialogs/combined_payment_form.h"

#include <cmath>
#include <memory>

#include "data/strings.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/dialogs/dialog_font.h"
#include "mainwindow/document.h"
#include "mainwindow/number_texts.h"
#include "mainwindow/payment_parts.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/text.h"
#include "platform/ui/font_sizes.h"

namespace orvel::mainwindow {

namespace {

// How long the refusal of two cash parts stays on the screen.
constexpr double kRefusalSeconds = 3;

ui::Label* MakeLabel(ui::Control* parent, int top) {
  auto* label = new ui::Label(parent);
  label->SetBounds(16, top, 420, 22);
  return label;
}

ui::Button* MakeButton(ui::Control* parent, int left, int top, int width) {
  auto* button = new ui::Button(parent);
  button->SetBounds(left, top, width, 34);
  return button;
}

}  // namespace

TPayFrm::TPayFrm() {
  Name = "PayFrm";
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  // Lets the form see F2 and F6 before the focused control does.
  KeyPreview = true;
  SetBounds(0, 0, 452, 286);

  pMemo = new ui::Memo(this);
  pMemo->SetBounds(16, 12, 420, 90);
  pMemo->ReadOnly = true;
  pMemo->TabStop = false;
  pMemo->Color = ui::clBlack;
  pMemo->Font.Color = ui::clWhite;

  SumLabel = MakeLabel(this, 110);
  PayLabel = MakeLabel(this, 134);
  RestLabel = MakeLabel(this, 158);

  AddBtn = MakeButton(this, 16, 192, 230);
  AddBtn->OnClick = [this](ui::Component*) { AddBtnClick(); };
  DelBtn = MakeButton(this, 256, 192, 180);
  DelBtn->OnClick = [this](ui::Component*) { DelBtnClick(); };
  OkBtn = MakeButton(this, 16, 238, 110);
  OkBtn->Default = true;
  OkBtn->ModalResult = ui::mrOk;
  CancelBtn = MakeButton(this, 140, 238, 110);
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;

  OnKeyDown = [this](ui::Component*, uint16_t& key, ui::TShiftState shift) { FormKeyDown(key, shift); };
}

void TPayFrm::Refresh() {
  SetDialogFont(*this, DialogFontSize, true);
  pMemo->Lines.Clear();
  for (const std::string& part : SplitPaymentParts(PayPartsText)) pMemo->Lines.Add(part);

  Caption = "Комбинирано плащане"_cp;
  AddBtn->Caption = "Добави плащане (F2)"_cp;
  DelBtn->Caption = "Изчисти (F6)"_cp;
  OkBtn->Caption = "Да"_cp;
  CancelBtn->Caption = "Отказ"_cp;
  const double total = CurrentDocument.Total;
  const double paid = PaymentPartsSum(PayPartsText);
  PayRest = total - paid;
  SumLabel->Caption = "Сума по бон:"_cp + data::FloatToStrTrimmed(total);
  PayLabel->Caption = "Сума плащания:"_cp + data::FloatToStrTrimmed(paid);
  RestLabel->Caption = "Неплатен остатък:"_cp + data::FloatToStrTrimmed(PayRest);

  DelBtn->Enabled = pMemo->Lines.Count() > 0;
  AddBtn->Enabled = pMemo->Lines.Count() < 3;
  // The sums are doubles, so a rest within 0.003 counts as paid. Total 20 with 12.50 paid leaves
  // 7.50 and keeps OK disabled; so does an overpayment of 0.01, because the absolute value is
  // compared.
  OkBtn->Enabled = std::fabs(PayRest) < 0.003;
}

void TPayFrm::AddBtnClick() {
  if (!AddBtn->Enabled) return;  // F2 with three parts
  // While the rest still equals the total no amount is suggested; with 12.50 of 20 paid, the
  // remaining 7.50 is.
  const std::string default_amount =
      PayRest == CurrentDocument.Total ? std::string() : data::FloatToDecimalsStr(PayRest, 2);
  std::string part;
  // The last argument is true for the first and second part and false for the third. Giving up the
  // dialog leaves the text as it was.
  if (!AddPaymentDialog(default_amount, part, pMemo->Lines.Count() < 2)) return;
  PayPartsText = data::CutStr(PayPartsText.empty() ? part : PayPartsText + " " + part);
  Refresh();
  // This limit is tighter than the 0.003 in Refresh, so OK is already enabled when it takes the
  // focus.
  if (std::fabs(PayRest) < 0.001) OkBtn->SetFocus();
}

void TPayFrm::DelBtnClick() {
  // Drops all the parts at once, not just the last one.
  PayPartsText.clear();
  Refresh();
}

void TPayFrm::FormKeyDown(uint16_t& key, ui::TShiftState) {
  if (key == ui::VK_F2) {
    // Zeroing the key keeps the focused control from handling it as well.
    key = 0;
    AddBtnClick();
  } else if (key == ui::VK_F6) {
    key = 0;
    DelBtnClick();
    // Refresh has just disabled the clear button, and OK too unless the total is about zero, so
    // the focus goes to a button that stays enabled.
    CancelBtn->SetFocus();
  }
}

bool CombinedPaymentDialog() {
  auto form = std::make_unique<TPayFrm>();
  form->PayPartsText = data::CutStr(CurrentDocument.PaymentParts);
  form->Refresh();
  if (form->ShowModal() != ui::mrOk) return false;
  std::string joined;
  // The text is rebuilt from the memo, one part per line, with single spaces between the parts.
  for (const std::string& line : form->pMemo->Lines.items()) joined += (joined.empty() ? "" : " ") + line;
  form->PayPartsText = data::CutStr(data::TrimStr(joined));
  // Cash parts are counted only here, after the form has closed; with two or more of them the
  // document keeps its earlier PaymentParts.
  if (CashPaymentPartCount(form->PayPartsText) <= 1)
    CurrentDocument.PaymentParts = form->PayPartsText;
  else
    ShowTempMessage("Грешка"_cp, "Не се допускат две съставки в брой"_cp, false, kRefusalSeconds);
  return true;
}

}  // namespace orvel::mainwindow
