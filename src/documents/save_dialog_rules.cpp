/*
 * Decides what the save dialog offers and checks what it was told, working on plain button states
 * and the shared document, client and order records rather than on controls.
 * ChooseDefaultDocumentKind derives CurrentDocumentKind from the payment code and the document,
 * and ApplySaveButtonRules reads that kind to pick one rule from a table, so the kind must be
 * settled before the buttons are refreshed. The remaining functions number A4 documents, read
 * their parameters, refuse advance deductions and take change out of the cash part of a combined
 * payment.
 */
#include "documents/save_dialog_rules.h"

#include <initializer_list>
#include <vector>

#include "data/client_record.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/strings.h"
#include "documents/a4_document.h"
#include "documents/counters.h"
#include "documents/document_state.h"
#include "documents/save_dialog.h"
#include "mainwindow/payment_parts.h"
#include "platform/text.h"

namespace orvel::documents {

const std::string kAdvanceDeductionRefusal = "Приспадане на аванс не е разрешено"_cp;

namespace {

using data::CurrentClient;
using data::CurrentDocument;

// The letter of a payment part; a part of no payment kind counts as cash.
char PartLetter(const std::string& part, double& amount, std::string& name) {
  // ParsePaymentPart fills the letter, amount and name; a letter still 0 afterwards means that no
  // payment kind was recognised.
  char letter = 0;
  mainwindow::ParsePaymentPart(part, letter, amount, name);
  return letter == 0 ? data::kCashPaymentCode : letter;
}

// What the button rules read of the document, the client and the order.
struct SaveFacts {
  // Doc and Kind refer to the live global records, so a SaveFacts is built for one pass over the
  // rules and not kept.
  const data::DocumentRec& Doc;
  bool Named;     // the client has a name
  bool OrderRun;  // the document comes from an order
  int32_t Mode;   // the order's ending mode
  bool A4Done;    // the A4 document is made
  const std::string& Kind;
  std::string CreditCaption;
};

void ShowButton(SaveButtonState& button, bool on) {
  button.Visible = on;
  button.Enabled = on;
}

// "Shown by enabling": these buttons are visible exactly when enabled.
void ShowByEnabling(SaveDialogButtons& b, bool with_receipt_button) {
  // Call this after the enabled states are final, since it copies them as they are. A state the
  // rule did not set comes from the refresh before.
  for (SaveButtonState* s : {&b.Invo, &b.SuptoInv, &b.SaveOnly}) s->Visible = s->Enabled;
  if (with_receipt_button) b.SuptoRazp.Visible = b.SuptoRazp.Enabled;
}

void SetA4Caption(const SaveFacts& f, SaveDialogButtons& b) {
  // Once a number exists the button carries it, and pressing it then withdraws the document.
  b.SuptoInv.Caption = f.Doc.InvoiceNumberText.empty() ? "Фактура А4"_cp : f.Doc.InvoiceNumberText;
}

// The order's reference chooses between the A4 invoice and the A4 receipt.
void ApplyReferenceRule(const SaveFacts& f, SaveDialogButtons& b) {
  // Lower case makes the match ignore capitals: "Ф.15" enables the invoice and disables the
  // receipt, "Р.15" does the reverse. A reference with any other beginning leaves both buttons as
  // the rule set them.
  const std::string ref = data::LowerCaseStr(OrderHeader.ExternalRef);
  if (ref.starts_with("ф."_cp)) {
    b.SuptoInv.Enabled = true;
    b.SuptoRazp.Enabled = false;
  } else if (ref.starts_with("пр"_cp) || ref.starts_with("р."_cp) || ref.starts_with("оп"_cp)) {
    b.SuptoInv.Enabled = false;
    b.SuptoRazp.Enabled = true;
    b.SuptoRazp.Caption = f.A4Done ? f.Doc.InvoiceNumberText : "Разписка А4"_cp;
  }
}

bool IsKind(const std::string& kind, std::initializer_list<const std::string*> kinds) {
  for (const std::string* k : kinds)
    if (kind == *k) return true;
  return false;
}

// One rule of the dialog's buttons: when it applies, and what it sets.
struct SaveButtonRule {
  // Plain function pointers, so the lambdas in the table cannot capture; what they need arrives as
  // the facts and the button states.
  bool (*Applies)(const SaveFacts&);
  void (*Apply)(const SaveFacts&, SaveDialogButtons&);
};

// The first rule that applies sets the buttons; where none applies, they stay
// hidden.
const SaveButtonRule kSaveButtonRules[] = {
    // A cash movement: its own button.
    {[](const SaveFacts&) { return DialogDocTypeIs('4'); },
     [](const SaveFacts&, SaveDialogButtons& b) { b.ServMon.Visible = true; }},
    // A nameless client: the receipt.
    {[](const SaveFacts& f) { return !f.Named; },
     [](const SaveFacts& f, SaveDialogButtons& b) {
       ShowButton(b.Fisc, true);
       b.AmountTyped = true;
       // This disables the button as well as hiding it, and the disabled state carries into later
       // refreshes until something enables it again.
       if (f.OrderRun) ShowButton(b.SuptoRazp, false);
     }},
    // A named client, no kind chosen, no credit note.
    {[](const SaveFacts& f) { return f.Kind.empty() && !DialogDocTypeIs('6'); },
     [](const SaveFacts& f, SaveDialogButtons& b) {
       ShowButton(b.Fisc, true);
       // A document that has an original invoice is offered the fiscal receipt alone.
       if (f.Doc.OrigInvoiceText.empty()) {
         b.AmountTyped = true;
         b.Invo.Enabled = true;
         // The two swap places: before the A4 document is made it can be chosen, afterwards saving
         // takes its place.
         b.SuptoInv.Enabled = !f.A4Done;
         b.SaveOnly.Enabled = f.A4Done;
         ShowByEnabling(b, false);
         // The receipt button appears together with the invoice button but keeps its own enabled
         // state, so it may be visible and greyed.
         b.SuptoRazp.Visible = b.SuptoInv.Visible;
       }
     }},
    // A credit note of no kind.
    {[](const SaveFacts& f) { return f.Kind.empty(); },
     [](const SaveFacts&, SaveDialogButtons& b) {
       ShowButton(b.Fisc, true);
       b.AmountTyped = true;
     }},
    // An invoice the device prints.
    {[](const SaveFacts& f) { return IsKind(f.Kind, {&kKindDeviceInvoiceCash, &kKindDeviceInvoiceCard}); },
     [](const SaveFacts&, SaveDialogButtons& b) {
       ShowButton(b.PayOnly, false);
       ShowButton(b.Invo, true);
     }},
    // An A4 invoice or receipt paid in cash or by card.
    {[](const SaveFacts& f) {
       return IsKind(f.Kind, {&kKindInvoiceCash, &kKindInvoiceCard, &kKindReceiptCash, &kKindReceiptCard});
     },
     [](const SaveFacts& f, SaveDialogButtons& b) {
       // In mode 1 the A4 invoice comes first: the payment receipt appears only when that document
       // is made, and the full fiscal receipt is not offered.
       if (f.Mode == 1)
         ShowButton(b.PayOnly, f.A4Done);
       else
         ShowButton(b.Fisc, true);
       b.AmountTyped = true;
       b.SaveOnly.Enabled = false;
       // The device invoice is an alternative to the A4 document, so it goes once that is made. An
       // order allows it only in mode 3: without an order and without an A4 document it is
       // enabled, with an order in mode 2 it is not.
       b.Invo.Enabled = !f.A4Done && !(f.OrderRun && f.Mode != 3);
       // Stays enabled after the document is made, because the same button withdraws it.
       b.SuptoInv.Enabled = true;
       SetA4Caption(f, b);
       if (f.Mode == 2 || f.Mode == 4) ApplyReferenceRule(f, b);
       ShowByEnabling(b, true);
       // Must follow ShowByEnabling, which would show these again. They are hidden but their
       // enabled states are left alone.
       if (f.OrderRun && f.Mode == 0)
         for (SaveButtonState* s : {&b.SuptoRazp, &b.Invo, &b.SuptoInv}) s->Visible = false;
     }},
    // An A4 invoice or receipt paid by bank.
    {[](const SaveFacts& f) { return IsKind(f.Kind, {&kKindInvoiceBank, &kKindReceiptBank}); },
     [](const SaveFacts& f, SaveDialogButtons& b) {
       // A bank payment produces no receipt, so the sale is finished by saving, which is enabled
       // once the A4 document exists.
       b.Fisc.Enabled = false;
       b.Invo.Enabled = false;
       b.SuptoInv.Enabled = true;
       SetA4Caption(f, b);
       if (f.Mode == 4 || f.Mode == 5) ApplyReferenceRule(f, b);
       b.SaveOnly.Enabled = f.A4Done;
       ShowByEnabling(b, true);
     }},
    // An A4 invoice or receipt of earlier receipts.
    {[](const SaveFacts& f) { return IsKind(f.Kind, {&kKindInvoiceOldReceipts, &kKindReceiptOldReceipts}); },
     [](const SaveFacts& f, SaveDialogButtons& b) {
       b.Fisc.Enabled = false;
       b.Invo.Enabled = false;
       if (!f.Doc.InvoiceNumberText.empty()) {
         b.SuptoInv.Caption = f.Doc.InvoiceNumberText;
       } else {
         b.SuptoInv.Caption = "Фактура А4"_cp;
         b.SuptoInv.Enabled = true;
         b.SuptoRazp.Enabled = true;
       }
       b.SaveOnly.Enabled = f.A4Done;
       // The receipt can be chosen only until an A4 document is made; from then on saving is the
       // way to finish.
       b.SuptoRazp.Enabled = !f.A4Done;
       ShowByEnabling(b, true);
     }},
    // The storno of a device invoice.
    {[](const SaveFacts& f) {
       return DialogDocTypeIs('6') && f.Kind == kKindCreditDeviceInvoice && !f.Doc.OrigInvoiceText.empty();
     },
     [](const SaveFacts&, SaveDialogButtons& b) {
       ShowButton(b.Invo, true);
       b.Invo.Caption = "Сторно ФУ"_cp;
     }},
    // A credit note paid in cash.
    {[](const SaveFacts& f) { return f.Kind == kKindCreditCash; },
     [](const SaveFacts& f, SaveDialogButtons& b) {
       // A storno that has a source document must have its A4 credit note made before the receipt
       // is offered. With no source key the receipt is available at once.
       ShowButton(b.Fisc, StornoSourceKey.empty() || f.A4Done);
       b.AmountTyped = true;
       b.Invo.Enabled = false;
       b.SuptoInv.Enabled = true;
       b.SuptoInv.Caption = f.Doc.InvoiceNumberText.empty() ? f.CreditCaption : f.Doc.InvoiceNumberText;
       b.SaveOnly.Enabled = false;
       ShowByEnabling(b, false);
     }},
    // A credit note of earlier receipts or paid by bank.
    {[](const SaveFacts& f) {
       return DialogDocTypeIs('6') && IsKind(f.Kind, {&kKindCreditOldReceipts, &kKindCreditBank});
     },
     [](const SaveFacts& f, SaveDialogButtons& b) {
       b.Fisc.Enabled = false;
       b.Invo.Enabled = false;
       // The number is shown only when it was made in this dialog; otherwise the button names the
       // kind of document it makes.
       b.SuptoInv.Caption =
           !f.Doc.InvoiceNumberText.empty() && f.A4Done ? f.Doc.InvoiceNumberText : f.CreditCaption;
       b.SaveOnly.Enabled = f.A4Done;
       ShowByEnabling(b, false);
     }},
};

}  // namespace

void ApplySaveButtonRules(SaveDialogButtons& buttons) {
  const SaveFacts facts{CurrentDocument,
                        !data::TrimStr(CurrentClient.Name).empty(),
                        !OrderOperatorKey.empty(),
                        OrderHeader.EndingMode,
                        A4DocumentDone != 0,
                        CurrentDocumentKind,
                        ReceiptDocumentFlag ? "Сторно А4"_cp : "Кредитно А4"_cp};
  // The order of the table matters because the search ends at the first match: a cash movement for
  // a nameless client gets its own button, not the receipt, and the kinds are looked at only for
  // named clients.
  for (const SaveButtonRule& rule : kSaveButtonRules) {
    if (!rule.Applies(facts)) continue;
    rule.Apply(facts, buttons);
    break;
  }
  // A combined payment is paid by its parts: no amount is typed for it.
  if (CurrentClient.PaymentCode == kCombinedPaymentCode) buttons.AmountTyped = false;
}

// An empty document type matches nothing, and the test for it guards the access to the first
// character.
bool DialogDocTypeIs(char type) { return !DialogDocType.empty() && DialogDocType[0] == type; }

// The steps run from weakest to strongest, each able to replace what came before: payment code,
// credit note, type 7, receipt flag, original invoice, ending mode 3. A payment code that fits no
// branch leaves the previous kind in place, unless a later step changes it.
void ChooseDefaultDocumentKind() {
  std::string& kind = CurrentDocumentKind;
  const char code = CurrentClient.PaymentCode;
  // A combined payment counts as a card payment, so on an ordinary sale it gives kKindInvoiceCard.
  const bool card = data::IsCardPaymentCode(code) || code == kCombinedPaymentCode;
  const bool cash_or_card = code == 0 || code == data::kCashPaymentCode || card;
  if (code == 0 || code == data::kCashPaymentCode)
    kind = kKindInvoiceCash;
  else if (code == data::kCreditPaymentCode)
    kind = kKindInvoiceBank;
  else if (card)
    kind = kKindInvoiceCard;

  const data::DocumentRec& doc = CurrentDocument;
  auto credit_by_code = [&] {
    if (cash_or_card)
      kind = kKindCreditCash;
    else if (code == data::kCreditPaymentCode)
      kind = kKindCreditBank;
  };
  if (DialogDocTypeIs('6')) {
    // A credit note starts without a kind and gets one only if it has an original or own invoice
    // number, or a storno source.
    kind.clear();
    if (!data::TrimStr(doc.OrigInvoiceText + doc.InvoiceNumberText).empty()) credit_by_code();
    if (!StornoSourceKey.empty()) {
      credit_by_code();
      // These source kinds override the choice made by payment code just above.
      if (CreditSourceKind.starts_with("04") || CreditSourceKind.starts_with("10")) kind = kKindCreditOldReceipts;
    }
  }
  if (DialogDocTypeIs('7')) kind = kKindInvoiceOldReceipts;
  // Swaps each invoice kind for its receipt counterpart. Credit kinds match no branch and pass
  // through unchanged.
  if (ReceiptDocumentFlag) {
    if (kind == kKindInvoiceCash)
      kind = kKindReceiptCash;
    else if (kind == kKindInvoiceCard)
      kind = kKindReceiptCard;
    else if (kind == kKindInvoiceBank)
      kind = kKindReceiptBank;
    else if (kind == kKindInvoiceOldReceipts)
      kind = kKindReceiptOldReceipts;
  }
  // An original invoice discards the kind found so far; only a credit note gets a new one.
  if (!doc.OrigInvoiceText.empty()) {
    kind.clear();
    if (DialogDocTypeIs('6')) kind = kKindCreditDeviceInvoice;
  }
  // Placed last so that the order's ending mode wins over everything above, credit notes included.
  if (OrderHeader.EndingMode == 3) kind = kKindDeviceInvoiceCash;
}

double PaymentAmountForCode(char code) {
  if (code == kCombinedPaymentCode) return mainwindow::PaymentPartsSum(CurrentDocument.PaymentParts);
  return CurrentDocument.Total;
}

// Receipts are padded to 7 digits and invoices to 10, and the prefix tells a credit note apart.
// Number 42 gives "р.0000042" or "ф.0000000042", and for type 6 "с.0000042" or "к.0000000042".
std::string A4NumberText(int64_t n) {
  const bool credit_note = DialogDocTypeIs('6');
  if (ReceiptDocumentFlag) return (credit_note ? "с."_cp : "р."_cp) + data::IntToStrZeroPad(n, 7);
  return (credit_note ? "к."_cp : "ф."_cp) + data::IntToStrZeroPad(n, 10);
}

// Reads the counter that belongs to the document kind without advancing it, so repeated calls give
// the same text until the counter moves.
std::string NextA4NumberText() {
  return A4NumberText(ReceiptDocumentFlag ? int64_t{ReceiptNumber} + 1 : InvoiceNumber + 1);
}

// Reads pieces of the form "P1=text" separated by "|" into A4Parameters. All five are emptied
// first, so a parameter that is absent ends up empty rather than keeping its value from an earlier
// document.
void LoadA4Parameters(const std::string& paramText) {
  for (std::string& p : A4Parameters) p.clear();
  std::size_t start = 0;
  while (start <= paramText.size()) {
    std::size_t end = paramText.find('|', start);
    if (end == std::string::npos) end = paramText.size();
    const std::string piece = paramText.substr(start, end - start);
    start = end + 1;
    const std::size_t eq = piece.find('=');
    // A piece without "=" is skipped, which also covers empty text and a trailing "|".
    if (eq == std::string::npos) continue;
    const std::string key = data::UpperCaseStr(data::TrimStr(piece.substr(0, eq)));
    // The key may be in small letters or have spaces around it: " p2 =x" sets A4Parameters[1] to
    // "x". The value is everything after the first "=", untrimmed and cut to 80; a repeated key
    // keeps the last value.
    if (key.size() == 2 && key[0] == 'P' && key[1] >= '1' && key[1] <= '5')
      A4Parameters[static_cast<std::size_t>(key[1] - '1')] = data::CutStr(piece.substr(eq + 1), 80);
  }
}

// Returns false with the refusal text when any advance would be deducted. If the advance is the
// chosen kind, the whole total counts; for any other code the advance parts of the combined
// payment are added up.
bool CheckAdvanceDeduction(char chosenCode, std::string& message) {
  double advance = 0;
  if (chosenCode == kAdvancePaymentCode) {
    advance = CurrentDocument.Total;
  } else {
    for (const std::string& part : mainwindow::SplitPaymentParts(CurrentDocument.PaymentParts)) {
      double amount = 0;
      std::string name;
      if (PartLetter(part, amount, name) == kAdvancePaymentCode) advance += amount;
    }
  }
  // Half a cent of tolerance ignores rounding dust, while 0.01 is already refused. Zero and
  // negative sums pass.
  if (advance > 0.005) {
    message = kAdvanceDeductionRefusal;
    return false;
  }
  message.clear();
  return true;
}

// Rebuilds the list of parts with the difference taken from cash and the other parts copied as
// they were. With a difference of 5.00, a cash part of 20.00 becomes 15.00. adjusted is written
// only when the result is kTaken, so the caller's text survives a failure.
ChangeFromCash TakeChangeFromCashPart(const std::string& parts, double difference, std::string& adjusted) {
  std::string joined;
  bool cash_found = false;
  double last_cash = 0;
  for (std::string part : mainwindow::SplitPaymentParts(parts)) {
    char letter = 0;
    double amount = 0;
    std::string name;
    mainwindow::ParsePaymentPart(part, letter, amount, name);
    if (letter == data::kCashPaymentCode) {
      amount = data::RoundFloat(2, amount - difference);
      part = name + ":" + data::FloatToDecimalsStr(amount, 2);
      cash_found = true;
      last_cash = amount;
    }
    joined += (joined.empty() ? "" : " ") + part;
  }
  if (!cash_found) return ChangeFromCash::kNoCashPart;
  // Cash must remain above zero: a cash part of 5.00 against a difference of 5.00 leaves 0.00 and
  // counts as too little.
  if (!(last_cash > 0)) return ChangeFromCash::kCashTooLittle;
  adjusted = data::CutStr(joined);
  return ChangeFromCash::kTaken;
}

}  // namespace orvel::documents
