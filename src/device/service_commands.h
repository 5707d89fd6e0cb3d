// The device routines for everything that is not a sale line of a fiscal
// receipt: the service (non-fiscal) receipt, the customer display, service cash
// in and out, the sums by payment kind, the daily report and closure, and the
// report for a period, the duplicate of the last receipt, and the pause Delay
// (device/wait.h) that the device routines use between commands.
//
// Each routine sends its family's command (the family its routine set was
// built for; DATECS-style means "DATECS FP-2000", "DATECS DP-150", "DAISY" and
// "ELTRADE") with SendCommand and reads it with ReceiveReply. Amount texts
// have exactly two decimals with a point and a leading "-" when negative
// (amount_text); TREMOL commands take the operator from DeviceOperatorCodeText
// and DeviceOperatorPassword (receipt_commands.h). Free texts (service receipt
// lines, display texts) have the family's separators (";" for TREMOL, TAB and
// LF for the others) and every byte below 0x20 replaced by a blank. The
// routines report no errors themselves; callers ask generalerror().
#pragma once

#include <string>

#include "device/operations.h"
#include "device/wait.h"

namespace orvel::device {

struct Family;

// The messages ComDailyReport shows when it refuses a department report.
std::string no_department_report_text();
std::string no_departments_read_text();

// Sets these routines of routines for family (a row of kFamilies, which the
// routines keep); leaves every other member untouched:
// - ComOpenNonFiscalCheck(counter, status): opens a service receipt; the
//   operation passes a copy of the receipt counter, so the number read is not
//   returned to its callers.
//   TREMOL: 0x2E with operator ";" password ";0;1"; unless the answer was an
//   error (TremolFlags[57]): 0x72, Delay(50), DocNumber := the receipt number
//   of its reply (ParseTremolReceiptInfo) when not 0, TremolFlags[23] := 1;
//   then Delay(20). status is not changed.
//   DATECS-style: 0x26; status := 0, the number := characters 1..4 of the
//   reply as an integer and, when the reply is longer than 4 characters,
//   status := character 6 as a number; Delay(50).
// - ComPrintNonFiscalText: one line of the open service receipt. TREMOL: 0x37
//   with the text cut or filled with blanks to 34 characters, Delay(140).
//   DATECS-style: 0x2A with the text (DATECS FP-2000: a leading "+" is dropped
//   and TAB "1H," put in front), Delay(40).
// - ComCloseNonFiscalCheck: TREMOL: 0x2F; unless the answer was an error
//   TremolFlags[23] := 0; Delay(50). DATECS-style (FP-2000 first reads the
//   last error text): 0x27; number := the reply as an integer, 0 when it does
//   not read as one.
// - ComDisplayText: line 1 or 2 of the customer display: 0x2F (line 1) or
//   0x23 (line 2) with the text; DATECS FP-2000 takes every line other than 2
//   as line 1; DATECS DP-150 sends 0x21 with empty data for line 1; TREMOL
//   sends nothing, nor do DP-150, DAISY and ELTRADE for other line numbers.
// - ComCachInput: service cash in (amount > 0), out (< 0) or the cash sum (0).
//   TREMOL: 0x3B with operator ";" password ";0;" amount; an empty answer is
//   "P", an error answer "F". DATECS-style: 0x46 with the amount ("0" for
//   DAISY when it is exactly 0); on a device error the reply is the last error
//   text instead (last_error_text). Then DocNumber := ComGetLastDocNo (one more
//   command), the movement's own status kept.
// - ComReadTaxSums: 0x6E with "0" (TREMOL) or empty data, with 4 times the
//   reply time-out.
// - ComDailyReport(kind, printFlag, text): the daily report or closure, with
//   14 times the reply time-out. kind "0".."3" (anything else sends nothing and
//   leaves text); option := kind, with "N" when printFlag is 0; text: the
//   option in, the reply out. TREMOL: 0x6D with the option, then 0x7C "Z"
//   (reply dropped). DAISY: 0x45 "0". Other DATECS-style: 0x45 with the
//   option. The department report (text "9" on entry) is sent only by DAISY
//   after its departments were read (FiscalMemoryRecordCount > 0), as 0x45
//   "9"; every other family or state sends nothing, shows a message and leaves
//   text, so a department report can never run the daily closure.
// - ComSumsByPeriod: the device's report for a period, with 14 times the reply
//   time-out; nothing when fromDate is empty. TREMOL: 0x7B with from ";" to.
//   Others: 0x4F with from, then "," to when to is not empty; DATECS FP-2000
//   then reads the last error text. The reply is dropped.
// - ComPrintDuplicate: 0x6D with "1"; DATECS FP-2000 then reads the last error
//   text into LastDeviceReply. text is not used.
// - Delay.
void FillServiceRoutines(const Family& family, DeviceRoutines& routines);

}  // namespace orvel::device
