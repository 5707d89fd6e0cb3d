// The device routines of a fiscal receipt: opening a fiscal or storno receipt,
// sale lines, the total, a free fiscal text line, the invoice client block and
// the closing, for each of the five protocol families.
//
// Each routine turns its arguments into one device command of its family (the
// family its routine set was built for), sends it with SendCommand, reads the
// answer with ReceiveReply and keeps what the program needs from it:
// TremolFlags[kTremolFiscalOpen] (a TREMOL fiscal receipt is open), DocNumber,
// the receipt counters passed by reference and LastDeviceReply. They report no
// errors themselves: callers ask generalerror() after the commands that
// matter. The one exception is a fiscal receipt that cannot be opened, which
// ends the program (FatalError code 1); when the opening's answer was damaged
// (ReplyOutcomeUnknown) nobody knows whether it opened, so the routine returns
// with the error flags set and the caller settles it from the device
// (settle_receipt_step, device/receipt_view.h).
//
// Free texts (item names, second lines, client fields, payment names, storno
// comments, fiscal text lines) never carry the family's field separators into a
// command: ";" for TREMOL, TAB and LF for the DATECS-style families, and every
// byte below 0x20, become blanks first (device/command_support.h). So a name
// can never change the tax group, price or quantity the device registers. The
// one line break kept is the LF the caller puts between the two lines of the
// client's address.
//
// Data too long for a frame is not cut here: the link sends nothing and sets the
// error flag, which generalerror reports.
#pragma once

#include <string>

#include "device/hooks.h"
#include "device/operations.h"

namespace orvel::device {

struct Family;

// The device operator number and password as texts, set by the receipt
// sequence before a receipt is opened; TREMOL commands take the operator from
// these, not from the numeric arguments. At most 255 characters.
extern std::string DeviceOperatorCodeText;
extern std::string DeviceOperatorPassword;
// The operator name last sent to an ELTRADE device; ELTRADE receipts name the
// operator by it.
extern std::string DeviceOperatorName;
// The last error text of the device (at most 255 characters).
extern std::string LastDeviceReply;

// The storno reason code of a family for a reason word: its first character,
// upper-cased, is the letter; anything but "E", "R" or "T" (an empty word
// included) counts as "E". TREMOL and DATECS DP-150 send E/R/T as "0"/"1"/"2",
// DAISY as "1"/"0"/"2", ELTRADE as "O"/"R"/"T", DATECS FP-2000 the letter
// itself.
std::string StornoReasonCode(const std::string& reasonWord, const Family& family);

// The payment letter a DATECS-style total sends for the payment-letter text, or
// "" when none is sent (the device then takes the amount as cash). The first
// character counts; "i".."s" first become "D"; then "D" is "C" for DATECS
// DP-150 and DAISY and "L" for ELTRADE, and "N" is "M" for ELTRADE. Only C, D,
// J, K, L and M are sent.
std::string total_payment_letter(const std::string& letterText, const Family& family);

// text trimmed, "." appended until it has at least min characters, cut to max.
std::string FitWithDots(const std::string& text, std::size_t min, std::size_t max);
// text trimmed; an empty text becomes 23 points; cut to max.
std::string FitOrDots(const std::string& text, std::size_t max);
// Prepares the invoice client block in place: the EIK FitWithDots(9, 10), and
// when it then has 10 characters each of its first nine that is neither a digit
// nor "." becomes "0"; the VAT number FitWithDots(9, 14); seller, receiver and
// client name FitOrDots(26); the address FitOrDots(28).
void PrepareInvoiceClientFields(std::string& eik, std::string& vatNumber, std::string& seller,
                                std::string& receiver, std::string& clientName, std::string& address);

// The department of a department letter: a Cyrillic capital А .. Я gives 1 ..
// 32 (А = 1), any other text 0.
int32_t DepartmentFromLetter(const std::string& letter);
// The department a sale line of the stock name (the basket's name cell, its
// department letter the fourth character from the end) is sent with: the
// letter's department when the device of PrinterFamily has it (TREMOL: a
// department read from the device carries that number; the other families: 1
// <= number <= the department records read), else 0.
int32_t SaleLineDepartment(const std::string& name);
// The decimals of the quantity a sale line of the family sends (a line of
// quantity 1 sends none): 3 for a TREMOL line with a department, 2 for every
// other line.
int32_t SaleQuantityDecimals(const Family& family, int32_t department);

// Sets ComOpenFiscalCheck, ComOpenStornoCheck, ComSell, ComMakeTotal,
// ComPrintFiscalText, ComCloseFiscalCheck and ComSetInvoiceClient of routines
// for family (a row of kFamilies, which the routines keep); leaves every other
// member untouched. TREMOL's invoice receipts ask InvoiceClientHook for the
// client (device/hooks.h); TREMOL sends no client block of its own.
void FillReceiptRoutines(const Family& family, DeviceRoutines& routines);

}  // namespace orvel::device
