/*
 * Holds the shared state of the document being finished as plain globals and derives two texts
 * from it. The number text is stored and must be refreshed after the client's payment code or
 * either counter changes; the short kind name is looked up afresh on each call.
 */
#include "documents/document_state.h"

#include <utility>

#include "data/client_record.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/strings.h"
#include "documents/counters.h"
#include "platform/text.h"

namespace orvel::documents {

std::string DocumentNumberText;
std::string CurrentDocumentKind;
std::string StornoSourceKey;
std::string CreditSourceKind;
std::string StornoSourceNumber;
std::string StornoSourceUNP;
std::string StornoSourceDate;
OrderHeaderRec OrderHeader;
// Bound to the member itself, so OrderHeader must be defined first; assigning a whole new
// OrderHeaderRec also changes what this reads.
std::string& OrderOperatorKey = OrderHeader.OperatorKey;
std::string OrderFileName;
uint8_t UAPFlag = 0;
int32_t ServiceSumRequested = 0;

void ClearStornoSource() { StornoSourceKey.clear(); }

const std::string& UpdateDocumentNumberText() {
  // With number 42 in either counter, a credit client gets "S0000042" and any other client
  // "0000042".
  if (data::CurrentClient.PaymentCode == data::kCreditPaymentCode)
    DocumentNumberText = "S" + data::IntToStrZeroPad(SuptoNumber, 7);
  else
    DocumentNumberText = data::IntToStrZeroPad(data::CurrentDocument.DocNumber, 7);
  DocumentNumberText = data::CutStr(DocumentNumberText, 30);
  return DocumentNumberText;
}

std::string DocumentKindShortName() {
  static const std::pair<const std::string*, std::string> kKinds[] = {
      {&kKindInvoiceCash, "01 ф. брой"_cp},
      {&kKindInvoiceCard, "02 ф. бкс"_cp},
      {&kKindInvoiceBank, "03 ф. банка"_cp},
      {&kKindInvoiceOldReceipts, "04 ф. стар бон"_cp},
      {&kKindDeviceInvoiceCash, "05 ф. ФУ брой"_cp},
      {&kKindDeviceInvoiceCard, "06 ф. ФУ бкс"_cp},
      {&kKindReceiptCash, "07 р. брой"_cp},
      {&kKindReceiptCard, "08 р. бкс"_cp},
      {&kKindReceiptBank, "09 р. банка"_cp},
      {&kKindReceiptOldReceipts, "10 р. стари"_cp},
      {&kKindCreditCash, "11 кр.изв. брой"_cp},
      {&kKindCreditBank, "13 кр.изв. банка"_cp},
      {&kKindCreditOldReceipts, "14 кр.изв. стар бон"_cp},
      {&kKindCreditDeviceInvoice, "15 кр.изв. ФУ брой"_cp},
  };
  // The whole text is compared, so a kind with the right two digits but a different tail finds
  // nothing.
  for (const auto& [kind, shortName] : kKinds)
    if (*kind == CurrentDocumentKind) return shortName;
  return {};
}

}  // namespace orvel::documents
