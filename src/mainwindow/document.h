// The routines of the document record and the operator slots (the record
// itself: data/document_record.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/document_record.h"

namespace orvel::mainwindow {

using data::CurrentDocument;
using data::DocumentRec;
using data::DocumentSlots;
using data::kDocText255;
using data::kDocText30;
using data::kDocText80;
using data::kMaxDocumentLines;
using data::kMaxOperatorSlots;
using data::OperatorCount;
using data::OperatorSessions;

// Fills the slots from the operators' table (data::operators) in the in-memory
// store: OperatorCount := 0, then for each record 1 .. last whose kActive
// ("а.") is "1", while fewer than 30 slots are filled: a zeroed slot with
// DevicePassword := kDevicePassword and OperatorName := kName (each cut to
// 80), prepared by data::LoadOperator for the code in kCode (0 when it is not
// an integer). The title record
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

// What these routines need of the documents layer (the device's clock, the
// next УНП, the working register tables, the reversed A4 document, the "S"
// counter) they ask through the sale screen's port (mainwindow/hooks.h:
// Documents); an empty member is passed over, and one that answers gives the
// empty text or 0. The labels they refresh are Form1's, when there is one.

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
// InvoiceDateText := empty; DocType := "0"; forgets the reversed A4 document
// and the A4 values (Documents.ClearA4DocumentRefHook);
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

// DocLineText := the document-number line of the device's last document
// number (device::DocNumber; SuptoNumber instead for a named client paying on
// credit), plus 1 when next is set, followed by the document-number key.
void MakeDocumentNumberText(bool next);

}  // namespace orvel::mainwindow
