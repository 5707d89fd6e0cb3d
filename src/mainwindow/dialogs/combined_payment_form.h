// The combined payment form (TPayFrm).
// The combined payment: a form that edits the document's payment made of up
// to three parts (payment_parts.h), each added through the payment-part
// dialog (AddPaymentDialog), until the parts pay the document's total.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

class TPayFrm : public ui::Form {
 public:
  TPayFrm();

  ui::Memo* pMemo;  // the parts, one per line; read-only, white on black
  ui::Button* AddBtn;
  ui::Button* DelBtn;
  ui::Button* OkBtn;      // default, closes with OK
  ui::Button* CancelBtn;  // Esc, closes with Cancel
  ui::Label* SumLabel;
  ui::Label* PayLabel;
  ui::Label* RestLabel;

  // The parts being edited (at most 255 characters) and the document's total
  // less their sum.
  std::string PayPartsText;
  double PayRest = 0;

  // Shows PayPartsText: the memo's lines, the three sums, and the buttons:
  // DelBtn while the memo holds text, AddBtn while it holds fewer than 3
  // lines, OkBtn exactly when the rest is below 0.003 either way.
  void Refresh();

  // Adds one part (F2): its amount starts empty for the first part, else at
  // the rest with 2 decimals, and may be changed only while fewer than 2 parts
  // are there (the third takes the rest). When the parts then pay the total,
  // OkBtn takes the focus.
  void AddBtnClick();
  // Removes every part (F6, which then gives CancelBtn the focus).
  void DelBtnClick();
  void FormKeyDown(uint16_t& key, ui::TShiftState shift);
};

// Edits CurrentDocument.PaymentParts in TPayFrm. On OK the memo's parts
// become the document's, unless two of them are cash (a part of no payment
// kind counts as cash): then the self-closing message "Грешка" / "Не се
// допускат две съставки в брой" is shown and the document keeps its parts.
// True whenever the form was closed with OK, also when the parts were refused.
bool CombinedPaymentDialog();

}  // namespace orvel::mainwindow
