// The discount dialog (TDisDlg).
// The discount of a sale line, entered as a percent of the line's value or as
// an absolute sum in leva. A sum is turned into a whole-cent percent of the
// line's value and back, so that the sum returned is one such a percent gives.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

// The dialog's state: the line's text (at most 255 characters), the percent
// and the sum shown and returned, and the line value a sum is converted
// against, which the caller sets before AskDiscount.
extern std::string DiscountItemText;
extern double DiscountPercent;
extern double DiscountAmount;
extern double DiscountBasePrice;

class TDisDlg : public ui::Form {
 public:
  TDisDlg();

  ui::Label* HeadLabel;
  ui::Label* StockLabel;
  ui::Label* LE_PerLabel;
  ui::Edit* LE_Per;  // "Като процент  (0..99)    : ", at most 5 characters
  ui::Label* LE_absLabel;
  ui::Edit* LE_abs;  // "Като абсолютна сума (лв) : ", at most 7 characters
  ui::Button* OkBtn;      // default, closes with OK
  ui::Button* CancelBtn;  // Esc, closes with Cancel

  // Captions and fonts; the fields from DiscountPercent (up to two decimals,
  // trailing zeros trimmed, so that OK without an edit keeps it) and
  // DiscountAmount (2 decimals), each empty for 0; a sum makes LE_abs the
  // field that has the focus.
  void Setup();
  // Typing in one field empties the other, so the field typed last counts.
  void LE_PerChang(ui::Component* sender);
  // The check on OK (the corrected texts are written into the fields):
  // a percent, rounded to 2 decimals, passes from 0 to 100; no percent and no
  // sum pass (no discount); a sum x passes when the line value is above 0 and
  // the percent that x gives (x / value to 4 decimals, times value times 100
  // to 2 decimals, over value to 2 decimals) is above 0 and its sum, value x
  // percent / 100, is not above the value; LE_abs then shows that sum. A
  // percent that is no number fails. A failure leaves in Refusal what is
  // wrong, for the cashier.
  bool CheckValues();
  std::string Refusal;
};

// Asks for the discount of a line: InputState is 15 while the dialog is shown
// (DialogHook runs after the change and after InputState is restored). On OK
// percent and amount := the fields as numbers (0 for a text that is not a
// number; one of them 0 or both) and the result is whether they passed the
// check, a failed one told in a message box; on Cancel both are left as they
// were and the result is false.
bool AskDiscount(const std::string& itemText, double& percent, double& amount);

}  // namespace orvel::mainwindow
