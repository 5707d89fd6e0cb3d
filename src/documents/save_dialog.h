// The save dialog: when the cashier finishes a sale it decides what is
// produced (a fiscal receipt, an invoice printed by the fiscal device, an A4
// invoice or receipt, a service receipt, a service cash movement, a document
// that is only saved) and takes the payment: the payment kind, the amount
// paid with the change, or a combined payment of several kinds. Its answer is
// the action code that finishing the document executes; along the way it fixes
// the document kind (CurrentDocumentKind, document_state.h).
//
// The dialog offers only the choices that fit the document in hand: the
// document type handed to it, whether the client has a name, the payment
// code, the kind chosen so far, whether an A4 document was made in this
// dialog, and, in an order-file run, the order's ending mode. Texts are
// Windows-1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "documents/a4_document.h"
#include "documents/hooks.h"
#include "platform/ui/ui.h"

namespace orvel::mainwindow {
class TSGrid;
}

namespace orvel::documents {

namespace ui = platform::ui;

// What the save dialog asks for (ActionCode).
enum : int32_t {
  kActionNone = 0,             // cancelled, or the chosen action was refused
  kActionFiscalReceipt = 1,    // a fiscal receipt (a storno receipt for a storno document)
  kActionDeviceInvoice = 2,    // an invoice printed by the fiscal device
  kActionServiceReceipt = 3,   // a service receipt
  kActionServiceCash = 4,      // a service cash deposit or withdrawal
  kActionDuplicate = 5,        // a duplicate of the last receipt
  kActionSaveOnly = 7,         // the document saved without any printing
};

// The dialog's answer.
extern int32_t ActionCode;
// The document type handed to the dialog; it selects the dialog's mode.
extern std::string DialogDocType;
// The A4 document of this sale is a receipt ("разписка") rather than an
// invoice.
extern uint8_t ReceiptDocumentFlag;
// An A4 invoice or receipt was made in this dialog.
extern uint8_t A4DocumentDone;
// The dialog's cancel button (or Esc) was pressed.
extern uint8_t SaveDialogCancelled;


// The refusal of a document with a line of negative value: such a document
// is never sent as a fiscal receipt.
extern const std::string kNegativeLineRefusal;
// Whether every basket line (rows 1 .. CurrentDocument.LineCount) may be sent
// to the fiscal device as a sale: no line's value (column 5) is negative.
bool DocumentLinesSellable(const mainwindow::TSGrid& basket);

// The dialog's A4 page: made by ProduceA4PageHook from the document ("" or
// the refusal's message) and withdrawn by RemoveA4PageHook. Empty, they are
// ProduceA4Document and RemoveA4Page (a4_document.h); a test may put its own
// page in their place.
extern std::function<std::string(const A4Input& input)> ProduceA4PageHook;
extern std::function<void()> RemoveA4PageHook;

class TSaveSellDlg : public ui::Form {
 public:
  // The controls at their places (client area 558 x 366, Courier New bold).
  TSaveSellDlg();

  ui::Label* HeadLabel;      // "Очакван <number>  = <total> лв. / <operator>"
  ui::Label* SubHeadLabel;   // the invoice, client or order line; hidden at first
  ui::Label* SubHeadLabel2;  // the order-file line; hidden at first
  ui::Label* PayLabel;       // emptied by every refresh
  ui::Button* FiscBtn;       // "Фискален Бон (Enter)" / "Сторно Бон (Enter)"
  ui::Button* PayOnlyBtn;    // "Бон за плащане"
  ui::Label* PLabel;         // "Платени:"
  ui::ComboBox* PCombo;      // the payment kinds
  ui::Button* MixBtn;        // "Комбинирано (F2)"
  ui::Edit* PEdit;           // the amount paid
  ui::Label* RestLabel;      // the change
  ui::Button* DoubleBtn;     // "Дублирай последния"; kept hidden
  ui::Label* PayLineLabel;   // the parts of a combined payment
  ui::Button* SuptoInvBtn;   // "Фактура А4", or the A4 number made
  ui::Button* SaveOnlyBtn;   // "Само запис"
  ui::Button* InvoBtn;       // "Фактура от ФУ" / "Сторно ФУ"
  ui::Button* SuptoRazpBtn;  // "Разписка А4"
  ui::Button* ServMonBtn;    // "Служебно въведени/изведени"
  ui::Button* NnFiscBtn;     // "Служебен бон"
  ui::Button* CancelBtn;     // "Изход (Esc)"

  // ---- Layout and button states ----

  // The fonts, the header, the captions, the payment list, the buttons and
  // the focus, for the document in hand.
  void SetupSaveDialog();
  // Which buttons are visible and enabled (and the sub-header lines), from
  // the document type, the client, the payment code, the document kind, the
  // A4 step and the order's ending mode.
  void RefreshSaveDialogButtons();
  // HeadLabel := "Очакван " (or "Плащане " for a payment of an invoice) + the
  // document number + "  = " + the total + " лв. / " + the operator's code;
  // SubHeadLabel hidden. Returns the total with 2 decimals.
  std::string BuildSaveDialogHeader();
  // The focus to the button the document's main choice is (while the form is
  // showing); once the A4 document is made, the button that finishes it.
  void FocusDefaultSaveButton();
  void FormShow();

  // ---- Handlers ----

  // Every button but CancelBtn.
  void FiscBtnClick(ui::Button* sender);
  void CancelBtnClick();
  void FormCloseQuery(bool& canClose);
  void FormKeyPress(char& key);
  void FormKeyDown(uint16_t& key, ui::TShiftState shift);
  void PComboChange();
  // The change shown for the amount typed; the client's PaidAmount := it.
  void PEditChange();
  void PEditKeyPress(char& key);
  // MixBtn (or F2): the parts of a combined payment.
  void RunCombinedPayment();

 private:
  void ApplyDialogFontSizes();
  void FillPaymentKinds();
  // RefreshSaveDialogButtons, then the order's header and footer line in
  // SubHeadLabel when the order has one: the sub-header lines and the buttons
  // as the set-up shows them for the document as it stands.
  void RefreshButtonsAndOrderLine();
  // The A4 step of SuptoInvBtn and SuptoRazpBtn: the document made (its
  // number, the recipient, the values of its page, the page itself), or,
  // when it has a number, that number withdrawn. A press that makes nothing
  // (a refused number, files that cannot be made ready, a cancelled recipient,
  // a refused page) leaves ReceiptDocumentFlag as it found it, and shows why
  // it was refused; the dialog stays open.
  void MakeA4Document(bool receipt);
  // The A4 number texts emptied (A4DocumentDone := 0), and the page deleted
  // when one was made in this dialog.
  void WithdrawA4Document();
  // The refusal of a close or a payment: the self-closing message, the
  // dialog stays, and the paid amount (when it may be typed) takes the
  // focus and what is typed while the message is up.
  void refuse(const std::string& message, bool& canClose);
  // A4 buttons enabled at the first refresh only; afterwards their enabled
  // state carries over from the refresh before.
  bool first_refresh_ = true;
  // ReceiptDocumentFlag before the A4 document was made: a withdrawn document
  // gives it back.
  uint8_t flag_before_a4_ = ReceiptDocumentFlag;
};

// The dialog over the document in hand (CurrentDocument, CurrentClient):
// returns the action code (also left in ActionCode). The payment kind comes
// in and goes out through CurrentClient.PaymentKindName (with PaymentCode and
// PaidAmount). An action is returned only when the dialog closed through one
// of its action buttons (modal result OK); Esc, "*", the cancel button and
// every refused close give kActionNone. With an action, an empty or unknown
// payment kind becomes cash ("P"). In an unattended run (UAPFlag set, ending
// mode 0) the dialog is not shown: kActionServiceCash after the service sum
// was asked for (ServiceSumRequested 1), else kActionFiscalReceipt, for an
// order (OrderOperatorKey set) only when the fiscal button's and the close's
// payment checks pass (kActionNone when they refuse). An order run without interaction finished as a service receipt
// (ending mode 11) gets kActionServiceReceipt without the dialog.
int32_t ExecuteSaveSellDialog(const std::string& docType);

// The names of the order's ending modes: 0 "0 Само бон" .. 4 "4 факт/разп по
// банка без бон"; any other mode its number.
std::string EndingModeName(int32_t mode);

}  // namespace orvel::documents
