/*
 * Asks for one discount from start to finish. AskDiscount puts the line's text and values into the
 * globals, Setup shows them in the fields, and after OK CheckValues corrects the field texts,
 * which AskDiscount reads back into the globals and the caller's variables. DiscountBasePrice has
 * to be set beforehand, since a sum is measured against it.
 */
#include "mainwindow/dialogs/discount_dialog.h"

#include <memory>

#include "data/strings.h"
#include "mainwindow/hooks.h"
#include "mainwindow/number_texts.h"
#include "mainwindow/startup.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/font_sizes.h"

namespace orvel::mainwindow {

std::string DiscountItemText;
double DiscountPercent = 0;
double DiscountAmount = 0;
double DiscountBasePrice = 0;

namespace {

// The input state while the discount is asked.
constexpr int32_t kDiscountState = 15;

// A label and its field on one line.
void MakeField(ui::Control* parent, int top, int maxLength, ui::Label*& label, ui::Edit*& edit) {
  label = new ui::Label(parent);
  label->SetBounds(16, top + 4, 262, 22);
  label->Font.Name = "Courier New";  // the captions line their colons up with blanks
  edit = new ui::Edit(parent);
  edit->SetBounds(282, top, 100, 28);
  edit->MaxLength = maxLength;
}

}  // namespace

TDisDlg::TDisDlg() {
  Name = "DisDlg";
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  SetBounds(0, 0, 440, 196);

  HeadLabel = new ui::Label(this);
  HeadLabel->SetBounds(16, 12, 408, 22);
  StockLabel = new ui::Label(this);
  StockLabel->SetBounds(16, 36, 408, 22);
  StockLabel->Font.Bold = true;
  MakeField(this, 68, 5, LE_PerLabel, LE_Per);
  MakeField(this, 104, 7, LE_absLabel, LE_abs);
  // Both fields share one handler, which tells them apart by the sender.
  LE_Per->OnChange = [this](ui::Component* sender) { LE_PerChang(sender); };
  LE_abs->OnChange = [this](ui::Component* sender) { LE_PerChang(sender); };

  OkBtn = new ui::Button(this);
  OkBtn->SetBounds(16, 148, 96, 32);
  OkBtn->Default = true;
  OkBtn->ModalResult = ui::mrOk;
  CancelBtn = new ui::Button(this);
  CancelBtn->SetBounds(124, 148, 96, 32);
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = ui::mrCancel;

  // Without a stored sum the focus stays where the form puts it by itself.
  OnShow = [this](ui::Component*) {
    if (DiscountAmount != 0) LE_abs->SetFocus();
  };
}

void TDisDlg::Setup() {
  Caption = "Отстъпки"_cp;
  HeadLabel->Caption = "Въведете нова отстъпка за"_cp;
  StockLabel->Caption = data::CutStr(DiscountItemText);
  LE_PerLabel->Caption = "Като процент  (0..99)    : "_cp;
  LE_absLabel->Caption = "Като абсолютна сума (лв) : "_cp;
  OkBtn->Caption = "Да"_cp;
  CancelBtn->Caption = "Отказ"_cp;
  for (ui::Control* c : {static_cast<ui::Control*>(HeadLabel), static_cast<ui::Control*>(StockLabel),
                         static_cast<ui::Control*>(LE_PerLabel), static_cast<ui::Control*>(LE_absLabel),
                         static_cast<ui::Control*>(LE_Per), static_cast<ui::Control*>(LE_abs)})
    c->Font.Size = NormalFontSize;
  OkBtn->Font.Size = SmallFontSize;
  CancelBtn->Font.Size = SmallFontSize;

  // Set quietly, since a change handler run by filling one field would empty the other.
  LE_Per->SetTextQuietly(
      DiscountPercent != 0 ? data::FloatToStrTrimmed(RoundToDecimals(2, DiscountPercent)) : std::string());
  LE_abs->SetTextQuietly(DiscountAmount != 0 ? data::FloatToDecimalsStr(DiscountAmount, 2) : std::string());
}

void TDisDlg::LE_PerChang(ui::Component* sender) {
  // Quiet setters: the emptying fires no handler of its own.
  if (sender == LE_Per)
    LE_abs->SetTextQuietly("");
  else
    LE_Per->SetTextQuietly("");
}

// A filled percent decides alone; the sum is looked at only when the percent is empty. Both paths
// write to the fields, so the texts must be read after this call.
bool TDisDlg::CheckValues() {
  const std::string p = data::TrimStr(LE_Per->Text());
  const std::string a = data::TrimStr(LE_abs->Text());
  Refusal.clear();
  if (!p.empty()) {
    double y = 0;
    int bad = 0;
    data::StrToFloatTrim(p, y, bad);
    // A text that is no number is shown as 0, but bad still makes the check fail below.
    y = RoundToDecimals(2, bad == 0 ? y : 0);
    LE_Per->SetTextQuietly(data::FloatToDecimalsStr(y, 2));
    LE_abs->SetTextQuietly("");
    if (bad == 0 && y >= 0 && y <= 100) return true;
    Refusal = "Недопустима отстъпка \""_cp + p + "\": процентът е число от 0 до 100"_cp;
    return false;
  }
  if (a.empty()) return true;  // no discount
  // No line value, no share of it: a sum cannot be turned into a percent.
  bool passes = DiscountBasePrice > 0;
  if (passes) {
    const double x = data::NumberOrZero(a);
    // For a sum of 1 on a line of 3 the ratio is 0.3333, t is 99.99 and the percent 33.33. The sum
    // it gives is 0.9999, written to the field as 1.00.
    const double ratio = RoundToDecimals(4, x / DiscountBasePrice);
    const double t = RoundToDecimals(2, DiscountBasePrice * ratio * 100);
    const double percent = RoundToDecimals(2, t / DiscountBasePrice);
    // Stops 0, negative sums and texts that are no number, and also sums too small to give a
    // percent: 0.01 on a line of 1000 has a ratio of 0.00001, which rounds to 0.
    passes = percent > 0;
    if (passes) {
      const double sum = DiscountBasePrice * percent / 100;
      LE_abs->SetTextQuietly(data::FloatToDecimalsStr(sum, 2));
      // The field is already rewritten when this fails: 3.5 on a line of 3 gives 116.67 percent
      // and a sum of 3.5001, above the value, and the field shows 3.50.
      passes = sum <= DiscountBasePrice;
    }
  }
  if (!passes)
    Refusal = "Недопустима отстъпка \""_cp + a + "\": сумата е над 0 и до стойността на реда "_cp +
              data::FloatToDecimalsStr(DiscountBasePrice, 2) + " лв."_cp;
  return passes;
}

bool AskDiscount(const std::string& itemText, double& percent, double& amount) {
  DiscountItemText = data::CutStr(itemText);
  DiscountPercent = percent;
  DiscountAmount = amount;
  // Kept so that the caller's own state comes back, whatever it was.
  const int32_t saved_state = InputState;
  InputState = kDiscountState;
  RunDialogHook();

  auto dialog = std::make_unique<TDisDlg>();
  dialog->Setup();
  bool ok = false;
  if (dialog->ShowModal() == ui::mrOk) {
    ok = dialog->CheckValues();
    // The line stays as it was: the cashier is told why.
    if (!ok) ui::ShowMessage(dialog->Refusal);
    // Read after a failed check as well, so percent and amount can come back holding refused
    // values; the caller has to look at the result before using them.
    DiscountPercent = data::NumberOrZero(dialog->LE_Per->Text());
    DiscountAmount = data::NumberOrZero(dialog->LE_abs->Text());
    percent = DiscountPercent;
    amount = DiscountAmount;
  }
  // The dialog is destroyed before the state is restored and the hook runs for the second time.
  dialog.reset();

  InputState = saved_state;
  RunDialogHook();
  return ok;
}

}  // namespace orvel::mainwindow
