#include "documents/save_dialog.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "data/client_record.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/strings.h"
#include "documents/a4_document.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/save_dialog_rules.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/basket.h"
#include "mainwindow/grid.h"
#include "mainwindow/input.h"
#include "mainwindow/dialogs/combined_payment_form.h"
#include "mainwindow/payment_parts.h"
#include "mainwindow/startup.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/text.h"

namespace orvel::documents {

int32_t ActionCode = kActionNone;
std::string DialogDocType;
uint8_t ReceiptDocumentFlag = 0;
uint8_t A4DocumentDone = 0;
uint8_t SaveDialogCancelled = 0;

std::function<std::string(const A4Input& input)> ProduceA4PageHook;
std::function<void()> RemoveA4PageHook;

const std::string kNegativeLineRefusal = "Ред с отрицателна стойност, фискален бон не е разрешен"_cp;

namespace {

using data::CurrentClient;
using data::CurrentDocument;

// How long a refused close, and a refused combined payment, stay on the screen.
constexpr double kRefusalSeconds = 2;
constexpr double kAdvanceRefusalSeconds = 5;
constexpr double kCombinedRefusalSeconds = 3;
// How long the refusal of an A4 document stays on the screen.
constexpr double kA4RefusalSeconds = 5;
// A non-cash payment must equal the total within this much; a cash payment may
// fall short of it by no more.
constexpr double kExactPayment = 0.001;
// The parts of a combined payment pay the total within this much.
constexpr double kCombinedPayment = 0.004;

const std::string kRefusalHead = "Грешка"_cp;

bool IsCash(char code) { return code == 0 || code == data::kCashPaymentCode; }

std::string PaymentName(char code) {
  std::string name;
  data::PaymentKindName(code, name);
  return data::TrimRightStr(name);
}

// The client pays in cash: the name and code of "P".
void ClientPaysCash() {
  CurrentClient.PaymentKindName = PaymentName(data::kCashPaymentCode);
  CurrentClient.PaymentCode = data::kCashPaymentCode;
}

// The A4 number texts withdrawn.
void ClearA4NumberTexts() {
  CurrentDocument.InvoiceNumberText.clear();
  CurrentDocument.InvoiceDateText.clear();
  A4DocumentDone = 0;
}

// The basket may be sent as a fiscal receipt (no line of negative value);
// without a basket grid nothing is there to refuse.
bool BasketSellable() {
  const mainwindow::TSGrid* basket = mainwindow::BasketGrid();
  return !basket || DocumentLinesSellable(*basket);
}

// The amount typed: whether it reads as a number, and the number.
bool TypedAmount(const std::string& text, double& amount) {
  int code = 0;
  double x = 0;
  data::StrToFloatTrim(text, x, code);
  if (code != 0 || data::TrimStr(text).empty() || !std::isfinite(x)) return false;
  amount = x;
  return true;
}

}  // namespace

bool DocumentLinesSellable(const mainwindow::TSGrid& basket) {
  const int32_t lines = std::min(CurrentDocument.LineCount, mainwindow::kMaxBasketLines);
  for (int32_t row = 1; row <= lines; ++row)
    if (data::NumberOrZero(basket.Cell(mainwindow::kBasketValue, row)) < 0) return false;
  return true;
}

void TSaveSellDlg::FiscBtnClick(ui::Button* sender) {
  ActionCode = kActionNone;
  const char code = CurrentClient.PaymentCode;
  const double paid = CurrentClient.PaidAmount;
  // A refused choice keeps the dialog open for another one.
  auto refused = [this] { ModalResult = ui::mrNone; };
  // A payment the kind's limit refuses: one box says why.
  auto payment_refused = [&] {
    const std::string refusal = data::PaymentRefusal(code, paid);
    if (refusal.empty()) return false;
    bool can_close = true;
    refuse(refusal, can_close);
    refused();
    return true;
  };
  auto lines_refused = [&] {
    if (BasketSellable()) return false;
    mainwindow::ShowTempMessage(kRefusalHead, kNegativeLineRefusal, false, kRefusalSeconds);
    refused();
    return true;
  };

  if (sender == FiscBtn || sender == PayOnlyBtn) {
    if (sender == FiscBtn && lines_refused()) return;
    if (payment_refused()) return;
    if (sender == PayOnlyBtn) OrderHeader.EndingMode = 1;
    ActionCode = kActionFiscalReceipt;
    if (DialogDocTypeIs('6') && !CurrentDocument.OrigInvoiceText.empty() &&
        (IsCash(code) || data::IsCardPaymentCode(code) || code == kCombinedPaymentCode))
      CurrentDocumentKind = kKindCreditDeviceInvoice;
  } else if (sender == InvoBtn) {
    if (lines_refused()) return;
    if (payment_refused()) return;
    ActionCode = kActionDeviceInvoice;
    if (!DialogDocTypeIs('6')) {
      if (IsCash(code))
        CurrentDocumentKind = kKindDeviceInvoiceCash;
      else if (data::IsCardPaymentCode(code) || code == kCombinedPaymentCode)
        CurrentDocumentKind = kKindDeviceInvoiceCard;
    }
  } else if (sender == SaveOnlyBtn) {
    if (payment_refused()) return;
    ActionCode = kActionSaveOnly;
  } else if (sender == NnFiscBtn) {
    ActionCode = kActionServiceReceipt;
  } else if (sender == ServMonBtn) {
    ActionCode = kActionServiceCash;
  } else if (sender == DoubleBtn) {
    ActionCode = kActionDuplicate;
  } else if (sender == MixBtn) {
    RunCombinedPayment();
  } else if (sender == SuptoInvBtn || sender == SuptoRazpBtn) {
    MakeA4Document(sender == SuptoRazpBtn);
    FocusDefaultSaveButton();
    return;
  }

  ui::Button* focus = nullptr;
  switch (ActionCode) {
    case kActionDeviceInvoice: focus = InvoBtn; break;
    case kActionServiceReceipt: focus = NnFiscBtn; break;
    case kActionServiceCash: focus = ServMonBtn; break;
    case kActionSaveOnly: focus = SaveOnlyBtn; break;
    default: focus = FiscBtn->Enabled && FiscBtn->Visible ? FiscBtn : nullptr; break;
  }
  if (focus) focus->SetFocus();
}

void TSaveSellDlg::WithdrawA4Document() {
  const bool page_made = A4DocumentDone != 0;
  ClearA4NumberTexts();
  if (!page_made) return;
  if (RemoveA4PageHook)
    RemoveA4PageHook();
  else
    RemoveA4Page();
}

void TSaveSellDlg::MakeA4Document(bool receipt) {
  data::DocumentRec& doc = CurrentDocument;
  // A second press withdraws the document made: its number and its page.
  if (!doc.InvoiceNumberText.empty()) {
    WithdrawA4Document();
    ReceiptDocumentFlag = flag_before_a4_;
    // The header no longer names the number withdrawn.
    BuildSaveDialogHeader();
    RefreshButtonsAndOrderLine();
    return;
  }

  flag_before_a4_ = ReceiptDocumentFlag;
  const std::string kind_before = CurrentDocumentKind;
  if (receipt) ReceiptDocumentFlag = 1;
  // A press that makes no document leaves the document as it was; a refusal
  // says why.
  auto refused = [&](const std::string& message) {
    ReceiptDocumentFlag = flag_before_a4_;
    CurrentDocumentKind = kind_before;
    mainwindow::ShowTempMessage(kRefusalHead, message, true, kA4RefusalSeconds);
  };
  // The document made is a receipt for the receipt button and for a credit
  // note against an A4 receipt.
  const bool as_receipt = ReceiptDocumentFlag != 0;
  // An order's reference ("ф.125 01.03.2024") gives the document its number.
  const A4NumberChoice number = ChooseA4Number(as_receipt, OrderHeader.ExternalRef);
  if (!number.Refusal.empty()) return refused(number.Refusal);
  const std::string files = EnsureA4Files();
  if (!files.empty()) return refused(files);

  std::string& recipient = CurrentClient.Recipient;
  recipient.erase(0, std::min(recipient.find_first_not_of('*'), recipient.size()));
  // "*" accepts any text; a final "*" offers the stamp "Оригинал", which is an
  // invoice's only: a recipient's own final "*" would offer it on a receipt.
  const std::size_t kept = recipient.find_last_not_of('*');
  recipient.erase(kept == std::string::npos ? 0 : kept + 1);
  std::string text = "*" + recipient + (as_receipt ? "" : "*");
  CurrentDocumentKind.clear();
  const std::string caption = as_receipt            ? "Получател по разписката"_cp
                              : DialogDocTypeIs('6') ? "Получател по кредитното известие"_cp
                                                     : "Получател по фактурата"_cp;
  if (!mainwindow::EnterTextDialog(caption, "Име на получателя:"_cp, text)) {
    // Without a recipient the document has no kind until the next choice.
    ReceiptDocumentFlag = flag_before_a4_;
    return;
  }
  recipient = data::UpperCaseStr(data::TrimStr(text));
  StampFlag = mainwindow::OriginalChecked != 0 ? 1 : 0;
  doc.CloseDate = data::CutStr(data::NthWord(data::TodayStr(), 1), data::kDocText30);
  if (CurrentClient.PaymentCode == data::kCreditPaymentCode)
    DocumentNumberText = "S" + data::IntToStrZeroPad(CommittedSuptoNumber + 1, 7);

  InvoiceDocNumber = as_receipt ? InvoiceNumber + 1 : number.Number;
  DocReceiptNumber = as_receipt ? static_cast<int32_t>(number.Number) : ReceiptNumber + 1;
  if (InvoiceRefText.empty()) InvoiceRefText = doc.CloseDate;
  DocSaleNumberText = data::CutStr(DocumentNumberText, data::kDocText30);
  RecreatedDocumentFlag = 0;
  LoadA4Parameters(OrderHeader.ParamText);
  const A4Input input = A4InputFromCurrentSale();
  const std::string page = ProduceA4PageHook ? ProduceA4PageHook(input) : ProduceA4Document(input);
  if (!page.empty()) return refused(page);

  doc.OrigInvoiceText.clear();
  doc.InvoiceNumberText = data::CutStr(A4NumberText(number.Number), data::kDocText30);
  ChooseDefaultDocumentKind();
  doc.InvoiceDateText = data::CutStr(DialogDocTypeIs('7') ? doc.CloseDate : InvoiceRefText, data::kDocText30);
  A4DocumentDone = 1;
  RefreshSaveDialogButtons();
}

void TSaveSellDlg::CancelBtnClick() {
  SaveDialogCancelled = 1;
  // The document is left without its A4 number: its page goes with it.
  if (A4DocumentDone) WithdrawA4Document();
  CurrentDocument.OrigInvoiceText.clear();
  CurrentDocument.InvoiceNumberText.clear();
  CurrentDocument.InvoiceDateText.clear();
  ActionCode = kActionNone;
}

void TSaveSellDlg::refuse(const std::string& message, bool& canClose) {
  mainwindow::ShowTempMessage(kRefusalHead, message, false, kRefusalSeconds);
  canClose = false;
  // The amount is what to correct: the cashier types it at once, also while
  // the box is still up.
  if (PEdit->Enabled && PEdit->Visible) {
    PEdit->SetFocus();
    PEdit->SelectAll();
  }
  mainwindow::PassTypingTo(*this);
}

void TSaveSellDlg::FormCloseQuery(bool& canClose) {
  data::ClientRec& client = CurrentClient;
  data::DocumentRec& doc = CurrentDocument;
  client.PaymentKindName = PCombo->Text();
  client.PaymentCode = data::PaymentKindCode(client.PaymentKindName);
  double typed = 0;
  if (TypedAmount(PEdit->Text(), typed)) client.PaidAmount = typed;
  canClose = true;
  if (SaveDialogCancelled) return;

  const char code = client.PaymentCode;
  const double paid = data::NumberOrZero(PEdit->Text());
  if (data::TrimStr(client.Name).empty() &&
      !(code == 0 || data::IsCardPaymentCode(code) || code == 'I' || code == data::kCashPaymentCode ||
        code == kCombinedPaymentCode)) {
    refuse("За безимени клиенти се допуска само БРОЙ и КАРТА"_cp, canClose);
    ActionCode = kActionNone;
    return;
  }

  if (IsCash(code)) {
    // The device prints the change of a cash payment; it must not fall short.
    // The refusal says how much is missing.
    if (paid < doc.Total - kExactPayment)
      refuse("Платената сума в брой е по-малка от дължимата! Липсват "_cp +
                 data::FloatToDecimalsStr(doc.Total - paid, 2) + " лв."_cp,
             canClose);
  } else if (code == kCombinedPaymentCode) {
    if (doc.PaymentParts.empty()) {
      refuse("Комбинираното плащане не е уточнено, остава в брой!"_cp, canClose);
      ClientPaysCash();
      PEdit->SetText(data::FloatToDecimalsStr(PaymentAmountForCode(client.PaymentCode), 2));
      SetupSaveDialog();
    } else {
      const double difference = mainwindow::PaymentPartsSum(doc.PaymentParts) - doc.Total;
      if (std::fabs(difference) > kCombinedPayment) {
        std::string adjusted;
        switch (TakeChangeFromCashPart(doc.PaymentParts, difference, adjusted)) {
          case ChangeFromCash::kTaken: doc.PaymentParts = adjusted; break;
          case ChangeFromCash::kCashTooLittle:
            refuse("Няма достатъчно в брой за ресто"_cp, canClose);
            doc.PaymentParts.clear();
            break;
          case ChangeFromCash::kNoCashPart:
            refuse("Рестото от комбинираното плащане не е възможно. Моля Опитайте отново."_cp, canClose);
            doc.PaymentParts.clear();
            break;
        }
        PayLineLabel->Caption = doc.PaymentParts;
      }
      // The parts are what is paid.
      if (canClose) client.PaidAmount = PaymentAmountForCode(kCombinedPaymentCode);
    }
  } else if (std::fabs(paid - doc.Total) > kExactPayment) {
    refuse("Плащане, което не е в брой трябва да е точно!"_cp, canClose);
  }

  if (canClose && doc.ServiceKind != 0 && data::TrimStr(client.Name).empty())
    refuse("Анонимни плащания не са разрешени. Моля уточнете клиента."_cp, canClose);
  if (canClose) {
    std::string message;
    if (!CheckAdvanceDeduction(code, message)) refuse(message, canClose);
  }
  if (!canClose) ActionCode = kActionNone;
}

void TSaveSellDlg::FormKeyPress(char& key) {
  // "*" leaves the dialog as a cancel, through the close checks.
  if (key == '*') {
    key = 0;
    ModalResult = ui::mrCancel;
  }
}

void TSaveSellDlg::FormKeyDown(uint16_t& key, ui::TShiftState) {
  if (key == ui::VK_F2 && MixBtn->Showing()) {
    key = 0;
    RunCombinedPayment();
  } else if (key == ui::VK_RETURN) {
    // Enter in the amount or the payment list goes to the dialog's main
    // button; the next Enter presses it.
    key = 0;
    FocusDefaultSaveButton();
  }
}

void TSaveSellDlg::PComboChange() {
  data::DocumentRec& doc = CurrentDocument;
  const char code = data::PaymentKindCode(PCombo->Text());
  if (code != kCombinedPaymentCode) {
    doc.PaymentParts.clear();
    CurrentClient.PaymentKindName.clear();
  }
  CurrentClient.PaymentCode = code;
  MixBtn->Enabled = code == kCombinedPaymentCode;
  PEdit->Enabled = !MixBtn->Enabled;
  PayLineLabel->Caption = doc.PaymentParts;
  // Another payment withdraws the A4 document made for the one before.
  WithdrawA4Document();
  ReceiptDocumentFlag = 0;
  ChooseDefaultDocumentKind();
  BuildSaveDialogHeader();
  RefreshSaveDialogButtons();
}

void TSaveSellDlg::PEditChange() {
  double paid = 0;
  if (!TypedAmount(PEdit->Text(), paid)) paid = 0;
  // The change is rounded to the nearest cent, ties to even.
  const double change = std::nearbyint((paid - CurrentDocument.Total) * 100) / 100;
  RestLabel->Caption = "Ресто: "_cp + data::FloatToDecimalsStr(change, 2) + "лв."_cp;
  RestLabel->Font.Color = change < 0 ? ui::clRed : ui::clBlack;
  CurrentClient.PaidAmount = paid;
}

void TSaveSellDlg::PEditKeyPress(char& key) {
  const bool digit = key >= '0' && key <= '9';
  if (!(digit || key == '.' || key == '\b' || key == '\r' || key == 27)) key = 0;
}

void TSaveSellDlg::RunCombinedPayment() {
  if (!mainwindow::CombinedPaymentDialog()) return;
  data::DocumentRec& doc = CurrentDocument;
  data::ClientRec& client = CurrentClient;
  const std::vector<std::string> parts = mainwindow::SplitPaymentParts(doc.PaymentParts);
  bool to_cash = parts.empty();
  bool message_shown = false;
  if (parts.size() == 1) {
    // One part is no combination: its kind is the payment.
    char letter = 0;
    double amount = 0;
    std::string name;
    mainwindow::ParsePaymentPart(parts[0], letter, amount, name);
    doc.PaymentParts.clear();
    client.PaymentKindName = name;
    client.PaymentCode = letter;
    PEdit->Enabled = letter == data::kCashPaymentCode;
  } else if (parts.size() > 1) {
    std::string message;
    if (CheckAdvanceDeduction(data::PaymentKindCode(PCombo->Text()), message)) {
      client.PaymentCode = kCombinedPaymentCode;
      client.PaymentKindName = PaymentName(kCombinedPaymentCode);
      PCombo->ItemIndex = PCombo->Items.IndexOf(client.PaymentKindName);
      PEdit->Enabled = false;
    } else {
      mainwindow::ShowTempMessage(kRefusalHead, message + " остава_в_брой"_cp, false, kAdvanceRefusalSeconds);
      message_shown = true;
      to_cash = true;
    }
  }
  if (to_cash) {
    if (!message_shown)
      mainwindow::ShowTempMessage(kRefusalHead, "Комбинираното_плащане_не_е_валидно,остава_в_брой"_cp, false,
                                  kCombinedRefusalSeconds);
    ClientPaysCash();
    PCombo->ItemIndex = PCombo->Items.IndexOf(client.PaymentKindName);
    doc.PaymentKindName.clear();
    doc.PaymentParts.clear();
  }
  PEdit->SetText(data::FloatToDecimalsStr(PaymentAmountForCode(client.PaymentCode), 2));
  SetupSaveDialog();
}

// The order's ending mode that finishes it as a service receipt.
constexpr int32_t kOrderServiceReceiptMode = 11;

int32_t ExecuteSaveSellDialog(const std::string& docType) {
  SaveDialogCancelled = 0;
  A4DocumentDone = 0;
  ActionCode = kActionNone;
  DialogDocType = docType;
  CurrentDocumentKind.clear();

  ReceiptDocumentFlag =
      StornoSourceKey.size() > 1 && data::UpperCaseStr(StornoSourceKey.substr(0, 2)) == "Р."_cp ? 1 : 0;
  const std::string& ref = OrderHeader.ExternalRef;
  if (!ref.empty() && data::LowerCaseStr(ref.substr(0, 2)) != "ф."_cp) ReceiptDocumentFlag = 1;
  ChooseDefaultDocumentKind();
  CurrentClient.PaymentKindName = CurrentDocument.PaymentKindName;
  CurrentClient.PaymentCode = data::PaymentKindCode(CurrentClient.PaymentKindName);

  auto form = std::make_unique<TSaveSellDlg>();
  CurrentClient.PaidAmount = PaymentAmountForCode(CurrentClient.PaymentCode);
  form->PEdit->SetText(data::FloatToDecimalsStr(CurrentClient.PaidAmount, 2));
  form->SetupSaveDialog();
  if (OrderHeader.EndingMode == 0 && UAPFlag) {
    // Unattended: the answer without the dialog; an order's fiscal receipt
    // goes through the same payment checks as its button and the close.
    if (ServiceSumRequested == 1) {
      ActionCode = kActionServiceCash;
    } else if (OrderOperatorKey.empty()) {
      ActionCode = kActionFiscalReceipt;
    } else {
      form->FiscBtnClick(form->FiscBtn);
      bool can_close = ActionCode != kActionNone;
      if (can_close) form->FormCloseQuery(can_close);
      if (!can_close) ActionCode = kActionNone;
    }
  } else if (OrderHeader.EndingMode == kOrderServiceReceiptMode && !OrderOperatorKey.empty() &&
             mainwindow::InteractiveMode == 0) {
    // An order finished as a service receipt has nobody to answer the dialog.
    ActionCode = kActionServiceReceipt;
  } else if (form->ShowModal() != ui::mrOk) {
    ActionCode = kActionNone;
  }
  // The document is never registered under no payment kind: the code follows
  // the name, and an empty or unknown name is cash.
  if (ActionCode != kActionNone) {
    CurrentClient.PaymentCode = data::PaymentKindCode(CurrentClient.PaymentKindName);
    if (CurrentClient.PaymentCode == 0) ClientPaysCash();
  }
  form.reset();
  return ActionCode;
}

}  // namespace orvel::documents
