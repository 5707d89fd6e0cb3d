// The receipt emulator: when EmulatorMode is 1 the fiscal operations write
// what a device would have printed to the tape file "REPORT_.TXT" in the data
// folder (Windows-1251, CR LF lines), keep the counters and sums a device
// would keep, and answer the queries with fixed or stored values. Every
// emulated receipt carries banners saying it was neither printed nor recorded.
//
// Only the operations (device/operations.h) call these routines, as one more
// routine set (FillEmulatorRoutines). The tape
// holds the output of the last bracket only: every initfp that creates the
// emulator state creates the file anew. The payment table and the counters
// (ReceiptCounter, DocNumber, UNPNumberText, ... in device/operations.h)
// outlive the brackets.
//
// A routine that writes to the tape does nothing while no emulator state
// exists (outside an initfp ... donefp bracket).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "data/table_file.h"
#include "device/operations.h"

namespace orvel::device {

inline const std::string kEmulatorTapeFile = "REPORT_.TXT";

// The emulator's state between initfp and donefp.
class FP_EmulatorType {
 public:
  std::string TapeFileName;          // "REPORT_.TXT"
  data::BoundTextFile Tape;          // open for writing while the instance exists
  int32_t SavedAttributes = 0;       // the tape's attributes before it was opened
  bool TotalPrinted = false;         // the total line of the current receipt is written
  double PaidSum = 0;                // payments of the current receipt
  double SalesSum = 0;               // line amounts of the current receipt
  double AdjustmentSum = 0;          // discounts (negative) and surcharges (positive)
  int32_t ItemCount = 0;             // sale lines of the current receipt
  bool ReceiptOpen = false;          // a fiscal or storno receipt is open (header .. epilogue)
  bool WriteError = false;           // a write failed and is not yet reported

  // Total printed false, item count and the three sums 0.
  void ResetReceipt();
  // One CR LF line on the tape; a failure is remembered in WriteError.
  bool WriteLine(const std::string& line);
};

// The one instance, between initfp and donefp; empty otherwise.
extern std::unique_ptr<FP_EmulatorType> EmulatorState;

// A payment kind the emulator names on its payment lines.
struct EmuPaymentEntry {
  char Code = 0;
  std::string Name;  // at most 30 characters
};
inline constexpr int32_t kMaxEmuPayments = 16;
// Entries 0 .. EmuPaymentCount - 1, filled once from VIDOVE_PLASHTANIA.TLK
// (rows with a name and a code starting with "D" or "i" .. "s").
extern std::array<EmuPaymentEntry, kMaxEmuPayments> EmuPaymentTable;
extern int32_t EmuPaymentCount;

// This device's row in DOKUMENTI_OPIS.TLK (set when the document counters are
// loaded); the emulator writes its receipt counter into column 3 of that row.
// 0 (no row): nothing is written.
extern int32_t DocumentJournalRow;
// How the sale screen keeps line discounts; 0 (the default): the emulator
// prints each line's discount after it.
extern int32_t SaleLineMode;

// ---- Routines (the operation that calls each in brackets) ----

// initfp: creates the state and the empty tape when absent (a tape that
// cannot be created: fatal error 7 with its name), then loads the payment
// table when it is empty.
void EmuInit();
// donefp: a pending write error is fatal error 13 with the tape's name; the
// tape is closed with its earlier attributes and the state freed.
void EmuDone();
// FPResetEmulatorTape: deletes "REPORT_.TXT" when it exists.
void EmuResetBlockedFlag();
// openfiscalcheck: starts a document, writes the fiscal receipt header;
// receiptNo := ReceiptCounter, fiscalNo := FiscalReceiptCounter.
void EmuOpenFiscalReceipt(uint8_t till, const std::string& unp, int32_t& receiptNo, int32_t& fiscalNo);
// openstornocheck: starts a document, writes the storno header; ReceiptCounter
// and StornoReceiptCounter + 1; receiptNo := ReceiptCounter.
void EmuOpenStornoReceipt(uint8_t till, const std::string& reversedUnp, const std::string& reversedDateTime,
                          const std::string& fiscalMemory, const std::string& reason, int32_t& receiptNo);
// sell: the sale line(s) and, when the line has a discount, its line.
void EmuSaleLine(const std::string& item, const std::string& taxGroup, double price, double quantity,
                 const std::string& prefix, const std::string& discount);
// maketotal: the total line (once per receipt) and one payment line.
void EmuMakeTotal(const std::string& letter, double amount);
// printfiscaktext / printnonfiscaltext: "#" + text, padded and cut to 31.
void EmuFiscalText(const std::string& text);
void EmuNonFiscalText(const std::string& text);
// closefiscalcheck: the receipt epilogue with number.
void EmuCloseFiscalReceipt(int32_t number);
// cancelfiscalcheck: the annulled-receipt epilogue; reply := "".
void EmuCancelFiscalReceipt(std::string& reply);
// opennonfidcalcheck / closenonfiscalcheck: the service receipt.
void EmuOpenNonFiscalReceipt();
void EmuCloseNonFiscalReceipt();
// cachinput: the service cash in/out text and its reply "P," + the amount in
// the unit the family's cash replies have (decimal_amount: a decimal amount, as
// DAISY and ELTRADE answer; otherwise stotinki as 7 digits), cut to maxLength.
void EmuCashInOut(std::string& reply, std::size_t maxLength, double amount, bool decimal_amount);
// FPCountEmulatedDocument: ReceiptCounter + 1; action code 1 or 2 also
// FiscalReceiptCounter + 1.
void EmuCountDocument(int32_t actionCode);
int32_t EmuGetLastDocNo();               // DocNumber
std::string EmuGetLastNumberText();      // UNPNumberText
std::string EmuGetDateTimeText();        // "dd.mm.yyyy hh:mm:ss", local
std::string EmuGetDateText();            // "dd.mm.yyyy", local
std::string EmuGetFiscalTransaction();   // ""
std::string EmuGetOperatorInfo();        // "1,1,0,0,0,0,"
// "Emulated_FP,1218BG 1218 HHMM,0000,00000000,00000000,00000000" cut to
// maxLength.
std::string EmuGetDiagnosticInfo(std::size_t maxLength);
std::string EmuReadTaxGroups();          // "0,20,20,9,1,2,3,4"
// Waits until more than n milliseconds have passed, processing window
// messages and sleeping about a millisecond between checks.
void WaitTicks(int32_t n);
// setopname: no lasting effect.
void EmuSetOperator();

// The emulator's routine set: each routine above in the member of the
// operation that calls it (EmuInit as ComInitFP, EmuSaleLine as ComSell, ...),
// the fixed answers (getlasterror: DocNumber as 7 digits; currentcach: the
// reply as it is), and WaitTicks as Delay. The members of the device-only
// operations stay empty. The cash reply is in the current family's unit
// (cash_reply_decimals).
void FillEmulatorRoutines(DeviceRoutines& routines);

}  // namespace orvel::device
