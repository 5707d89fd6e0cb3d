// The state of the document being finished that the register writers read
// besides the document record: the number under which it is registered, its
// kind, the A4 document a credit note reverses, and whether it comes from an
// order file. The save dialog, the storno list and the order import set them.
#pragma once

#include <string>

namespace orvel::documents {

// The number under which the document is registered (at most 30 characters).
extern std::string DocumentNumberText;
// The document kind chosen in the save dialog ("01 фактура в брой" .. "15
// кр.изв ФУ брой"); empty for none.
extern std::string CurrentDocumentKind;
// The key of the A4 document a credit note reverses (its first two characters
// "Р." mark a receipt); empty for none.
extern std::string StornoSourceKey;
// The operator key of the order file being processed (the first field of the
// order's header); empty while no order file runs.
extern std::string OrderOperatorKey;

// DocumentNumberText := the document's DocNumber as 7 digits, or, when the
// current client pays on credit (PaymentCode 'N'), "S" + SuptoNumber as 7
// digits. Returns the text.
const std::string& UpdateDocumentNumberText();

// The short name of CurrentDocumentKind as register 601 stores it ("04 ф. стар
// бон" for "04 фактура стар бон"); empty for any other text.
std::string DocumentKindShortName();

}  // namespace orvel::documents
