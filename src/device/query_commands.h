// The device routines that read or set the fiscal device's state rather than
// print a receipt: clock, status bytes, VAT rates, operators, document numbers
// and the open receipt, the last error, identification, revenue-agency data and
// departments, with the parsers of the current-receipt replies.
//
// Each routine sends its family's command (the family its routine set was
// built for) with SendCommand and reads the answer with ReceiveReply. A family
// that has no such command sends nothing and returns the empty text (or leaves
// the result as stated). The routines report no errors themselves: a device
// that does not answer leaves an empty reply and the no-response flag, and
// callers ask generalerror() after the commands that matter.
//
// Field splitting in the parsers: a reply is split at the first separator into
// a trimmed head and a trimmed rest, again and again (reply_field); a missing
// field is empty; a number that does not convert gives the value the
// conversion leaves (0 for an empty text).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/operations.h"

namespace orvel::device {

struct Family;

// The TREMOL form of a date and time text "d.m.yyyy time": day and month with
// two digits, the year modulo 1000 with at least two digits, joined by "-",
// then a blank and the (trimmed) time: "05.03.2024 14:07:09" gives
// "05-03-24 14:07:09".
std::string TremolDateText(const std::string& text);

// 0x71 for every family: the reply read as an integer, DocNumber when it does
// not read as one. DocNumber itself is not changed.
int32_t ComGetLastDocNo();

// The device's last error text, asked after a command while the command's own
// status and flags stay (CommandStatusGuard): DATECS FP-2000 answers 0x20 (and
// LastDeviceReply := the answer); the other families keep none: "".
std::string last_error_text(const Family& family);
// LastDeviceReply := last_error_text(family) (emptied for the families that
// keep none).
void keep_last_error(const Family& family);

// TREMOL parse of a diagnostic reply; an empty reply changes nothing. Modes 1
// (the device probe) and 2 (the session set-up): FDSerial := the part before the
// first ";" (cut to 30 characters), FiscalMemoryNumber := the rest. Any other
// mode: when FDSerial has exactly 8 characters, WorkplaceFDSerial := FDSerial
// and WorkplaceFiscalMemoryNumber := FiscalMemoryNumber.
void TremolParseDiagnostic(const std::string& reply, int32_t mode);
// TREMOL: the current receipt's information (0x72, ParseTremolReceiptInfo):
// DocNumber := the receipt number it carries when that is not 0 (above 0 when
// above_zero). Returns the reply.
std::string tremol_receipt_info(bool above_zero);
// TREMOL: 0x67 with the number as two digits and ";" and a quotation mark
// (department 3: 03;"), reply := the answer, then Delay(20).
void ComReadDepartment(int32_t number, std::string& reply);
// Separator ",": list := field 2 "," field 3, then "," field 9 when that reads
// as an integer above 0, then "," field 6. last := true when field 9 is 0 or
// does not read as an integer.
void ParseDepartmentReply(const std::string& reply, std::string& list, bool& last);

// amount := 0 and number := DocNumber first; separator ";". amount := the field
// of DefaultTaxGroup (А 3, Б 4, В 5, Г 15, Д 16, Е 17, Ж 18, З 19) as a decimal
// number; number := field 20 when it reads as an integer.
void ParseTremolReceiptInfo(const std::string& reply, double& amount, int32_t& number);
// amount := 0 and number := DocNumber first; separator ",". amount := field 2
// (А) to field 9 (З) for DefaultTaxGroup; number := field 11 when it reads as an
// integer.
void ParseDatecsReceiptInfo(const std::string& reply, double& amount, int32_t& number);

// Sets these routines of routines for family (a row of kFamilies, which the
// routines keep); leaves every other member untouched:
// - ComGetDate: TREMOL 0x68, others 0x3E.
// - ComSetDate: TREMOL 0x48 with TremolDateText(dateTime); others 0x3D with the
//   text as given (the caller passes it in the device's form).
// - ComGetStatus: TREMOL 0x20; DAISY 0x4A with empty data; the other families
//   0x4A with "W" (flag != 0) or "X" (flag 0). The first 7 (TREMOL) or 6 bytes
//   of the reply go into status; those the reply lacks are 0.
// - ComReadTaxGroups: TREMOL 0x62, others 0x61.
// - ComGetOpInfo: TREMOL 0x6A, DATECS FP-2000 / DP-150 / DAISY 0x70, with the
//   operator number; ELTRADE sends nothing and gives the empty reply.
// - ComSetOpName: DATECS-style only: 0x66 with number "," password "," name.
//   DP-150 sends the operator number as the password and the name's first 10
//   characters upper-cased and trimmed, keeping only capital Cyrillic letters;
//   ELTRADE pads the password with leading "0" to 4 characters, cuts it to 8
//   and keeps the name in DeviceOperatorName; FP-2000 then reads the last error
//   text into LastDeviceReply. TREMOL sends nothing.
// - ComSetOpPassword: DAISY only: 0x65 with number "," old "," new ",1,1,1",
//   then Delay(10).
// - ComGetLastDocNo: as above.
// - ComGetLastError: DATECS FP-2000: 0x20; text := the reply and
//   LastDeviceReply := it. Other families: text := "" without sending (so
//   LastDeviceReply passed as text is emptied).
// - ComClearLastError: DATECS FP-2000: 0x20 "CLEAR", text := its reply; then
//   ComGetLastError; when the "CLEAR" reply is not empty it becomes
//   LastDeviceReply. Other families: text := "" without sending.
// - ComGetCurrentCheckInfo: TREMOL: 0x72, ParseTremolReceiptInfo, DocNumber :=
//   the number when above 0. Others: 0x67, ParseDatecsReceiptInfo,
//   CurrentCheckValue := the number.
// - ComGetFiscalTransaction: TREMOL: 0x72, ParseTremolReceiptInfo, DocNumber :=
//   the number when not 0. Others: 0x4C "T".
// - ComGetDiagnosticInfo: TREMOL: reply := the answer to 0x60; Delay(140);
//   then 0x21 with empty data, whose answer is dropped. DATECS FP-2000 and
//   DAISY 0x5A "0", DP-150 and ELTRADE 0x5A "1". The mode is not used here.
// - ComReadNapData: text: the kind ("1" or "4") in, the reply out. FP-2000,
//   DP-150 and DAISY: 0x25 with the kind, then keep_last_error. TREMOL and
//   ELTRADE: text := "" and nothing is sent.
// - ComReadParam70: CurrentCheckValue; for TREMOL the reply to 0x70 read as an
//   integer (0 for an empty reply).
// - ComReadDepartments: FiscalMemoryRecordCount := 0, then for DAISY (0x83 "R"
//   n) and DATECS FP-2000 (0x58 n, then the last error text) the departments
//   n = 1 .. 4 are asked in turn: a reply starting with "P" is turned into a
//   list (ParseDepartmentReply) and appended to DepartmentRecords
//   (ParseFiscalMemoryRecords); an empty reply, any other reply, or a last
//   record ends the walk. list is the last list made. The other families send
//   nothing.
void FillQueryRoutines(const Family& family, DeviceRoutines& routines);

}  // namespace orvel::device
