// The state of the document being finished that the register writers read
// besides the document record: the number under which it is registered, its
// kind, the A4 document a credit note reverses, and the order file it comes
// from. The save dialog, the storno list and the order import set them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace orvel::documents {

// The document kinds (CurrentDocumentKind): the first two characters are the
// kind's number; there is no kind 12.
inline const std::string kKindInvoiceCash = "01 фактура в брой"_cp;           // A4 invoice, cash
inline const std::string kKindInvoiceCard = "02 фактура бкс"_cp;              // card or combined
inline const std::string kKindInvoiceBank = "03 фактура с банка"_cp;          // bank (credit)
inline const std::string kKindInvoiceOldReceipts = "04 фактура стар бон"_cp;  // document type "7"
inline const std::string kKindDeviceInvoiceCash = "05 фактура ФУ брой"_cp;    // printed by the device
inline const std::string kKindDeviceInvoiceCard = "06 фактура ФУ бкс"_cp;
inline const std::string kKindReceiptCash = "07 разписка брой"_cp;            // A4 receipt
inline const std::string kKindReceiptCard = "08 разписка бкс"_cp;
inline const std::string kKindReceiptBank = "09 разписка банка"_cp;
inline const std::string kKindReceiptOldReceipts = "10 разписка стари"_cp;
inline const std::string kKindCreditCash = "11 кр.изв брой"_cp;               // credit note
inline const std::string kKindCreditBank = "13 кр.изв банка"_cp;
inline const std::string kKindCreditOldReceipts = "14 кр.изв стар бон"_cp;
inline const std::string kKindCreditDeviceInvoice = "15 кр.изв ФУ брой"_cp;  // storno of a device invoice

// The number under which the document is registered (at most 30 characters).
extern std::string DocumentNumberText;
// The document kind chosen in the save dialog ("01 фактура в брой" .. "15
// кр.изв ФУ брой"); empty for none.
extern std::string CurrentDocumentKind;
// The key of the A4 document a credit note reverses (its first two characters
// "Р." mark a receipt); empty for none.
extern std::string StornoSourceKey;
// A new document reverses nothing: StornoSourceKey := empty (a key left from a
// storno would keep the next receipt's fiscal button hidden).
void ClearStornoSource();
// The kind text of the invoice a credit note reverses; empty for none.
extern std::string CreditSourceKind;
// The earlier document a storno or credit note was loaded from: its sale
// number, its УНП, and the date of its invoice in the invoices report
// (REPORT_TABLE_601.TLK; empty without one).
extern std::string StornoSourceNumber;
extern std::string StornoSourceUNP;
extern std::string StornoSourceDate;

// The header of the order file being processed, as far as finishing a
// document reads it (the order import fills it; empty while no order runs).
struct OrderHeaderRec {
  // The operator key of the order; empty while no order file runs.
  std::string OperatorKey;
  // How the document is finished: 0 a fiscal receipt, 1 a receipt that only
  // pays an invoice, 2 an A4 document with a detailed receipt, 3 an invoice
  // printed by the device, 4 an A4 document paid by bank, 5 an A4 receipt.
  int32_t EndingMode = 0;
  // The order's reference and date, lower-case, separated by a blank.
  std::string ExternalRef;
  // The receipt's header, footer and parameter lines, each joined by "|".
  std::string HeaderText;
  std::string FooterText;
  std::string ParamText;
  // The lines being loaded into the document (documents/imported_lines.h).
  int32_t LineCount = 0;
  // The payment date the A4 document prints instead of its own (ДАТАПЛ, at
  // most 30 characters); empty when the order gives none.
  std::string PaymentDate;
};
extern OrderHeaderRec OrderHeader;
// OrderHeader.OperatorKey.
extern std::string& OrderOperatorKey;
// The order file named on the command line; empty in an interactive run.
extern std::string OrderFileName;
// Set while the save dialog answers by itself without being shown (an
// unattended run); ServiceSumRequested 1 then makes that answer the service
// cash movement instead of the fiscal receipt.
extern uint8_t UAPFlag;
extern int32_t ServiceSumRequested;

// DocumentNumberText := the document's DocNumber as 7 digits, or, when the
// current client pays on credit (PaymentCode 'N'), "S" + SuptoNumber as 7
// digits. Returns the text.
const std::string& UpdateDocumentNumberText();

// The short name of CurrentDocumentKind as register 601 stores it ("04 ф. стар
// бон" for "04 фактура стар бон"); empty for any other text.
std::string DocumentKindShortName();

}  // namespace orvel::documents
