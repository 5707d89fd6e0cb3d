// The rules of the save dialog that do not need its form: the default
// document kind, the amount a payment code pays, the number an A4 document
// takes, and the checks of a combined payment. They read and set the
// document's globals (CurrentDocument, CurrentClient, document_state.h and
// the dialog's own state in save_dialog.h). Texts are Windows-1251.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::documents {

// The payment codes the dialog treats apart: a combined payment and a payment
// from an earlier advance.
inline constexpr char kCombinedPaymentCode = 'X';
inline constexpr char kAdvancePaymentCode = 'V';

// The refusal of a payment from an advance, which the dialog never takes.
extern const std::string kAdvanceDeductionRefusal;

// Whether the first character of DialogDocType is type.
bool DialogDocTypeIs(char type);

// CurrentDocumentKind from the client's PaymentCode, the dialog's document
// type, the document's invoice texts, the reversed A4 document, the receipt
// flag and the order's ending mode: cash (none, "P") "01", bank ("N") "03",
// card or combined ("D", "i" .. "s", "X") "02" (another code keeps the kind);
// a credit note (type "6") "11" or "13" when it names an invoice or a
// reversed A4 document, "14" against an invoice of earlier receipts; type "7"
// "04"; a receipt (ReceiptDocumentFlag) the receipt kinds "07" .. "10"
// instead of "01" .. "04"; a device invoice's storno "15" (other types with an
// OrigInvoiceText: no kind); ending mode 3 "05".
void ChooseDefaultDocumentKind();

// What the code pays: the document's Total, or for a combined payment the sum
// of its parts.
double PaymentAmountForCode(char code);

// The number of the A4 document about to be made: an invoice "ф." + (InvoiceNumber
// + 1) as 10 digits ("к." for a credit note, type "6"); a receipt
// (ReceiptDocumentFlag) "р." + (ReceiptNumber + 1) as 7 digits ("с." for type
// "6").
std::string NextA4NumberText();
// The number text of the A4 document with the number n, with the prefixes
// and digits of NextA4NumberText.
std::string A4NumberText(int64_t n);

// The order's parameter text into the five A4 parameters (A4Parameters,
// a4_document.h): all five emptied, then each piece between "|" split at its
// first "=" into a key and a value; a key that, trimmed and upper-cased, is
// "P1" .. "P5" sets that parameter to the value, cut to 80 characters.
void LoadA4Parameters(const std::string& paramText);

// Whether no amount is paid from an advance: the whole Total when the chosen
// kind's code is "V", else the parts of kind "V" in PaymentParts. More than
// 0.005 fails with message kAdvanceDeductionRefusal; passing empties it.
bool CheckAdvanceDeduction(char chosenCode, std::string& message);

// The state of one of the save dialog's buttons.
struct SaveButtonState {
  bool Visible = false;
  bool Enabled = false;
  std::string Caption;
};

// The buttons the dialog's button rules set, and whether the amount paid may
// be typed.
struct SaveDialogButtons {
  SaveButtonState Fisc, PayOnly, Invo, SuptoInv, SuptoRazp, SaveOnly, ServMon;
  bool AmountTyped = false;
};

// Which buttons are visible and enabled, and the captions they change, from
// the document type, the client, the payment code, the document kind, the
// A4 step and the order's ending mode. Takes the buttons as the dialog holds
// them (every one of them hidden, the amount not typed): what no rule sets
// carries over, as the A4 buttons' enabled state does from the refresh
// before. A combined payment never has its amount typed.
void ApplySaveButtonRules(SaveDialogButtons& buttons);

// The outcome of taking a combined payment's change from its cash part.
enum class ChangeFromCash { kTaken, kCashTooLittle, kNoCashPart };
// Every cash ("P") part of parts gets its amount less difference, written with
// 2 decimals; kTaken (adjusted := the parts joined by blanks) when the last
// cash part so changed stays above 0.
ChangeFromCash TakeChangeFromCashPart(const std::string& parts, double difference, std::string& adjusted);

}  // namespace orvel::documents
