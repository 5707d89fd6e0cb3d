// The document record and the operator slots.
//
// All state of a sale and of the logged-in operator lives in one DocumentRec.
// The records form one array of 31 slots: slot 0 is CurrentDocument, the
// document on the screen and the session of whoever is logged in; slots 1 .. 30
// hold the parked documents of the active operators, one per operator, so that
// an operator who logs out in the middle of a sale finds it again at the next
// log-in of the same run. The slots live only as long as the process.
//
// Texts are Windows-1251 and hold at most the number of characters given with
// each field; whoever assigns a field cuts the text to that length.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace orvel::mainwindow {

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

// Fills the slots from OPERATORI.TLK in the in-memory store: OperatorCount :=
// 0, then for each record 1 .. last whose column 5 ("а.") is "1", while fewer
// than 30 slots are filled: a zeroed slot with DevicePassword := column 4 and
// OperatorName := column 2 (each cut to 80), prepared by data::LoadOperator
// for the code in column 1 (0 when it is not an integer). The title record
// never holds "1" there. Without the table (neither in the store nor on
// disk) no slot is filled.
void LoadActiveOperators();

// The slot 1 .. OperatorCount holding operatorCode, searched from the last slot
// down (the higher of two equal slots wins); 0 when there is none.
int32_t FindOperatorIndex(int32_t operatorCode);

// The name of the operator whose code is the decimal text code (trimmed); empty
// when the text is not a number or the operator has no slot.
void OperatorNameByCode(const std::string& code, std::string& name);

// Copies CurrentDocument whole into the slot of its operator; nothing when that
// operator has no slot.
void ParkDocument();
// Copies the slot of operatorCode whole into CurrentDocument; CurrentDocument
// is left as it is when the operator has no slot. True when a slot was found.
bool RestoreDocument(int32_t operatorCode);

// ResetDocType: when DocType is empty, DocLineText := "" and ServiceKind := 0;
// then DocType := "6" when StornoDocNumber is not 0, else "0".
void ResetDocType();

// Reads a document-number key "PPPP_GGGG" (optionally ending in "*") back into
// CurrentDocument: the part before the first "_" into PartNumber and the part
// after it, up to a "*", into GroupCode, each only when it reads as an integer;
// StornoDocNumber := -1 when the key ends in "*", else 0.
void ParseDocNumberPair(const std::string& key);

// The first line of a new document (run by the basket and the order import):
// clears the A4 document reference, reads the device's date and time into
// DocDate and DocTime (each cut to 30), adds 1 to DocNumber, sets UNP to the
// next document's УНП, empties InvoiceNumberText, InvoiceDateText and
// OrigInvoiceText, and removes the operator's working register tables.
void StartNewDocument();

// After a document is committed or cancelled: removes the operator's working
// register tables; InputState := 2; LineCount, Total, DiscountTotal,
// ServiceKind, PartNumber, GroupCode, StornoDocNumber, UseDeviceUNP := 0;
// PaymentKindName, PaymentParts, OrigInvoiceText, InvoiceNumberText,
// InvoiceDateText := empty; DocType := "0"; forgets the reversed A4 document;
// hides the basket (GridBox, GridScrollBar, SumPanel of Form1) and clears its
// grid; zeroes the current client and takes its empty reference into
// ClientRef; ClientCode := empty; ResetDocType; MakeDocumentNumberText(false);
// refreshes the labels; and, with no error pending and ScreenMode 1, saves the
// in-memory store. DocNumber, UNP, DocDate, DocTime and the operator are kept.
// (The main window's TForm1::ResetDocument.)
void ResetDocument();

// The current client's name and payment-kind name := empty and its payment
// code := "P"; PaymentKindName and PaymentParts := empty; the labels refreshed.
void ClearClientPayment();

// DocLineText := the document-number line of the counters' last document
// number (SuptoNumber instead for a named client paying on credit), plus 1
// when next is set, followed by the document-number key.
void MakeDocumentNumberText(bool next);

// Services of other units that the document routines call, each installed by
// the unit that owns what it touches. An empty hook is skipped; one that
// answers then gives the empty text, 0 or false.
struct DocumentServiceHooks {
  // InvoiceRefText := "", InvoiceDocNumber := 0 (the A4 document data).
  std::function<void()> ClearA4DocumentRef;
  // initfp, getdate, donefp: the device's date (dd.mm.yyyy) and time.
  std::function<void(std::string& date, std::string& time)> ReadDeviceDateTime;
  // The next document's УНП: BuildUNP of UNPNumberText + 1 (7 digits), "-".
  std::function<std::string()> NextDocumentUNPText;
  // ClearAllWorkRegisters: the operator's working register tables removed.
  std::function<void()> ClearAllWorkRegisters;
  // StornoSourceKey := "" (the key of a reversed A4 document).
  std::function<void()> ClearStornoSource;
  // Zeroes CurrentClient and returns its (now empty) reference.
  std::function<std::string()> ClearCurrentClient;
  // The current client's name and payment-kind name := "", PaymentCode := "P".
  std::function<void()> ClearClientPaymentFields;
  // The current client has a name and pays on credit (PaymentCode "N").
  std::function<bool()> CreditClient;
  // The counters' last document number, and SuptoNumber.
  std::function<int32_t()> LastDocumentNumber;
  std::function<int32_t()> SuptoNumber;
  // Clears the basket grid when it exists.
  std::function<void()> ClearBasketGrid;
  // TForm1.UpdateDocumentLabels.
  std::function<void()> UpdateDocumentLabels;
};
extern DocumentServiceHooks DocumentServices;

}  // namespace orvel::mainwindow
