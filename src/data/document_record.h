// The document record and the operator slots: the open document with its
// operator's session, and the parked documents of up to 30 active operators.
//
// The records form one array of 31 slots: slot 0 is CurrentDocument, the
// document on the screen and the session of whoever is logged in; slots 1 .. 30
// hold the parked documents of the active operators, one per operator, so that
// an operator who logs out in the middle of a sale finds it again at the next
// log-in of the same run. The slots live only as long as the process. The
// record sits in the data layer because the device layer reads it too.
//
// Texts are Windows-1251 and hold at most the number of characters given with
// each field; whoever assigns a field cuts the text to that length.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvel::data {

// The text lengths of the record's fields.
inline constexpr std::size_t kDocText255 = 255;
inline constexpr std::size_t kDocText80 = 80;
inline constexpr std::size_t kDocText30 = 30;

// The largest number of basket lines of one document.
inline constexpr int32_t kMaxDocumentLines = 180;

struct DocumentRec {
  int32_t LineCount = 0;          // basket lines, 0 .. 180
  int32_t PartNumber = 0;         // part number, 0 .. 999 (the M command)
  int32_t GroupCode = 0;          // 0 .. 9999; thousands digit = tax group (1 "А" .. 8 "З")
  int32_t DocNumber = 0;          // the operator's document number; +1 per new document
  std::string OrigInvoiceText;    // 255: own invoice number, or the invoice a storno reverses
  double Total = 0;               // document total
  std::string DocType;            // 80: "0" open sale, "1" receipt, "2" device invoice,
                                  //     "3" service receipt, "4" service cash in/out,
                                  //     "6" storno, "7" invoice after an earlier receipt
  std::string DocLineText;        // 80: the document-number line
  std::string UNP;                // 80: the document's УНП
  std::string OperatorName;       // 80: OPERATORI.TLK column 2
  std::string DevicePassword;     // 80: OPERATORI.TLK column 4
  std::string WorkPrefixU;        // 30: "U" + operator code as 3 digits
  std::string WorkPrefixN;        // 30: "N" + operator code as 3 digits
  std::string WorkPrefixF;        // 30: "F" + operator code as 3 digits
  std::string ClientCode;         // 30: the document's client code
  std::string ClientRef;          // 1 + 255: key-kind character followed by the key
  int32_t DeviceOperatorCode = 0; // the operator's number inside the fiscal device
  int32_t OperatorCode = 0;       // the logged-in operator; 0 = nobody
  uint8_t HelpMemoVisible = 0;    // 1 = the key-help memo is shown
  std::string PaymentKindName;    // 255: a VIDOVE_PLASHTANIA.TLK column 1 name
  std::string PaymentParts;       // 255: "name:amount" parts separated by blanks
  uint8_t ServiceKind = 0;        // 0 sale, 1 advance, 2 payment of an invoice, 3 cash in/out
  double DiscountTotal = 0;       // sum of the line discounts
  int32_t ScreenMode = 0;         // role of the logged-in operator; 0 nobody
  std::string DocDate;            // 30: document date (device clock at the first line)
  std::string DocTime;            // 30: document time
  std::string CloseDate;          // 30: date the document was closed
  std::string CloseTime;          // 30: time the document was closed
  std::string InvoiceNumberText;  // 30: invoice number text ("Ф." / "Р." prefixed ones count)
  std::string InvoiceDateText;    // 30: invoice date text
  std::string InvoiceExtraText;   // 30: third word of the paid invoice's description
  int32_t StornoDocNumber = 0;    // document being reversed; -1 key ended in "*"; 0 none
  uint8_t UseDeviceUNP = 0;       // 1 = a saved-only document committed as a sale
};

// Slot 0 and the 30 operator slots.
inline constexpr int32_t kMaxOperatorSlots = 30;
using DocumentSlots = std::array<DocumentRec, kMaxOperatorSlots + 1>;

// The 31 slots: OperatorSessions[0] is CurrentDocument itself, [1] .. [30] the
// operators' slots, of which 1 .. OperatorCount are filled.
extern DocumentSlots OperatorSessions;
// The document on the screen: OperatorSessions[0].
extern DocumentRec& CurrentDocument;
// The number of filled operator slots, 0 .. 30.
extern int32_t OperatorCount;

}  // namespace orvel::data
