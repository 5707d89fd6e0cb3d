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
std::string OrderOperatorKey;

const std::string& UpdateDocumentNumberText() {
  if (data::CurrentClient.PaymentCode == data::kCreditPaymentCode)
    DocumentNumberText = "S" + data::IntToStrZeroPad(SuptoNumber, 7);
  else
    DocumentNumberText = data::IntToStrZeroPad(data::CurrentDocument.DocNumber, 7);
  DocumentNumberText = data::CutStr(DocumentNumberText, 30);
  return DocumentNumberText;
}

std::string DocumentKindShortName() {
  static const std::pair<std::string, std::string> kKinds[] = {
      {"01 фактура в брой"_cp, "01 ф. брой"_cp},
      {"02 фактура бкс"_cp, "02 ф. бкс"_cp},
      {"03 фактура с банка"_cp, "03 ф. банка"_cp},
      {"04 фактура стар бон"_cp, "04 ф. стар бон"_cp},
      {"05 фактура ФУ брой"_cp, "05 ф. ФУ брой"_cp},
      {"06 фактура ФУ бкс"_cp, "06 ф. ФУ бкс"_cp},
      {"07 разписка брой"_cp, "07 р. брой"_cp},
      {"08 разписка бкс"_cp, "08 р. бкс"_cp},
      {"09 разписка банка"_cp, "09 р. банка"_cp},
      {"10 разписка стари"_cp, "10 р. стари"_cp},
      {"11 кр.изв брой"_cp, "11 кр.изв. брой"_cp},
      {"13 кр.изв банка"_cp, "13 кр.изв. банка"_cp},
      {"14 кр.изв стар бон"_cp, "14 кр.изв. стар бон"_cp},
      {"15 кр.изв ФУ брой"_cp, "15 кр.изв. ФУ брой"_cp},
  };
  for (const auto& [kind, shortName] : kKinds)
    if (kind == CurrentDocumentKind) return shortName;
  return {};
}

}  // namespace orvel::documents
