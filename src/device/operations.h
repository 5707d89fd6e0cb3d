// The fiscal operation set: the 39 named operations through which the rest of
// the program reaches the fiscal device, the results they leave for their
// callers, the per-family table of device routines they dispatch to, and the
// operation call log.
//
// Every operation is the same three steps. First it dispatches to the routine
// set EmulatorMode (data/settings.h) selects: 0 the set registered for the
// current PrinterFamily, 1 the receipt emulator's set (device/emulator.h), any
// other value none. Then what the operation does afterwards (parsing a reply
// into the shared results, clearing an output, keeping the receipt view) runs
// in every mode. Last, the call is counted in the call log. The operations
// report no errors themselves: a device that does not answer leaves an empty
// reply and the no-response flag, and callers ask generalerror() after the
// commands that matter.
//
// A device conversation is one initfp() ... donefp() bracket. Texts are
// Windows-1251, at most 255 characters.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "device/device_flags.h"
#include "device/receipt_view.h"

namespace orvel::device {

// ---- Shared device results ----
// (TaxGroupRates, DepartmentRecords: data/lookups.h; FDSerial: data/settings.h;
// DeviceStatusBytes, DatecsFlags and TremolFlags with their flag indices:
// device/device_flags.h.)

// Sums read from the device: by tax group А..З after FPReadTaxSums, the day's
// total in [0] after dailyreport, the TREMOL cash sums after currentcach.
extern std::array<double, 8> DeviceSums;
// An amount read from the device (cachinput, readnapdata).
extern double DeviceAmount;
// The fiscal memory number (getdisgnosticinfo).
extern std::string FiscalMemoryNumber;
// The device's last document number.
extern int32_t DocNumber;
// The number read from the current-receipt information.
extern int32_t CurrentCheckValue;
// The last date/time text read from the device (getdate, readnapdata).
extern std::string DeviceDateReply;
// Receipt counters, kept by the emulator and the device routines.
extern int32_t ReceiptCounter;
extern int32_t FiscalReceiptCounter;
extern int32_t StornoReceiptCounter;
// The sequence part of the last УНП, 7 digits ("0000000" when unknown).
extern std::string UNPNumberText;

// initfp adds 1 after opening, donefp subtracts 1 before closing (never below
// 0).
extern int32_t InitFPDepth;

// Whether a device bracket is open (InitFPDepth > 0). A window event that
// would start another device action checks this first and does not run while
// it is true, so two conversations never interleave on the link.
bool DeviceBusy();

// ---- Routine sets ----

// The routines behind the operations, one set per protocol family (built for
// its family, device/families.h: RegisterAllFamilies) and one for the receipt
// emulator (FillEmulatorRoutines, device/emulator.h). A member left empty
// means the set has no such routine: in a family's set the operation then
// sends nothing and sets the no-response flag (TremolFlags[56] for "TREMOL",
// DatecsFlags[48] otherwise), so generalerror reports the failure; in the
// emulator's set the operation is a device-only one and does nothing.
struct DeviceRoutines {
  std::function<void()> ComInitFP;
  std::function<void()> ComDoneFP;
  std::function<void(std::string& reply)> ComGetFiscalTransaction;
  std::function<void(std::string& reply)> ComGetCurrentCheckInfo;
  std::function<void(std::string& settings)> ComGetNetworkState;
  std::function<void(const std::string& settings, std::string& reply)> ComSetNetworkState;
  std::function<void(char kind, uint8_t printFlag, std::string& text)> ComDailyReport;
  std::function<void(const std::string& dateFrom, const std::string& dateTo)> ComSumsByPeriod;
  std::function<void(std::string& text)> ComGetLastError;
  // Decodes DeviceStatusBytes into DatecsFlags or TremolFlags (reconfpstate).
  std::function<void()> DecodeStatus;
  std::function<void(std::string& text)> ComGetLastShortUNP;
  std::function<void(uint8_t flag, std::array<uint8_t, 7>& status)> ComGetStatus;
  std::function<void(const std::string& dateTime)> ComSetDate;
  std::function<void(std::string& dateTime)> ComGetDate;
  std::function<void(std::string& reply)> ComCancelFiscalCheck;
  std::function<void(const std::string& text)> ComPrintDuplicate;
  std::function<void(std::string& text)> ComClearLastError;
  // Empty: the flag rule (TREMOL: flag 56 or 57; others: flag 2 or 48).
  std::function<bool()> ComGeneralError;
  std::function<void(std::string& reply, double amount)> ComCurrentCach;
  std::function<void(std::string& reply, double amount)> ComCachInput;
  std::function<void(std::string& reply)> ComReadTaxGroups;
  std::function<void(int32_t op, std::string& reply)> ComGetOpInfo;
  std::function<int32_t()> ComGetLastDocNo;
  std::function<void(int32_t mode, std::string& reply)> ComGetDiagnosticInfo;
  std::function<void(int32_t op, const std::string& oldPassword, const std::string& newPassword)>
      ComSetOpPassword;
  std::function<void(int32_t op, const std::string& name, const std::string& text)> ComSetOpName;
  std::function<void(std::string& text)> ComReadNapData;
  std::function<void(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                     const std::string& invoiceNumber, const std::string& unp,
                     const std::string& reversedNumber, const std::string& reversedUnp,
                     const std::string& reversedDateTime, const std::string& fiscalMemory,
                     const std::string& reason, int32_t& receiptNo, int32_t& stornoNo)>
      ComOpenStornoCheck;
  std::function<void(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                     const std::string& unp, int32_t& receiptNo, int32_t& fiscalNo)>
      ComOpenFiscalCheck;
  std::function<void(int32_t& receiptNo, int32_t& second)> ComCloseFiscalCheck;
  std::function<void(const std::string& item, const std::string& text2, const std::string& taxGroup,
                     double price, double quantity, const std::string& prefix,
                     const std::string& discount, int32_t department)>
      ComSell;
  std::function<void(const std::string& t1, const std::string& t2, const std::string& letter,
                     double amount, char& status, double& remaining)>
      ComMakeTotal;
  std::function<void(const std::string& t1, const std::string& t2, const std::string& letter,
                     double amount, char& status)>
      ComMakePayment;
  std::function<void(const std::string& text)> ComPrintFiscalText;
  std::function<void(int32_t counter, uint8_t& status)> ComOpenNonFiscalCheck;
  std::function<void(const std::string& text)> ComPrintNonFiscalText;
  std::function<void(int32_t& number)> ComCloseNonFiscalCheck;
  std::function<void(uint8_t line, const std::string& text)> ComDisplayText;
  // The message-pumping pause between device commands.
  std::function<void(int32_t count)> Delay;
  // Behind the unlogged routines.
  std::function<int32_t()> ComReadParam70;
  std::function<void(const std::string& eik, const std::string& vatNumber, const std::string& seller,
                     const std::string& receiver, const std::string& clientName,
                     const std::string& address)>
      ComSetInvoiceClient;
  std::function<void(std::string& list)> ComReadDepartments;
  std::function<int32_t()> ComStatusLevel;
  std::function<int32_t()> OpenDocumentLevel;
  std::function<int32_t()> ComPaperState;
  std::function<void(std::string& reply)> ComReadTaxSums;
};

// Registers (or replaces) the routines of a family name ("TREMOL", "DATECS
// FP-2000", "DATECS DP-150", "DAISY", "ELTRADE").
void RegisterDeviceRoutines(const std::string& family, const DeviceRoutines& routines);
// The routines registered under exactly this family name; nullptr when none.
const DeviceRoutines* FindDeviceRoutines(const std::string& family);

// Whether cash replies ("P," amount) of the current family carry a decimal
// amount (DAISY, ELTRADE) rather than stotinki: ParseCashReply reads them so,
// and the emulator answers so.
bool cash_reply_decimals();

// ---- Operations ----
// Each follows the pattern above; "afterwards" notes run in every mode.

// Device: ComInitFP; emulator: EmuInit. Then InitFPDepth + 1.
void initfp();
// InitFPDepth - 1 first; then device: ComDoneFP; emulator: EmuDone.
void donefp();
// Emulator: reply := "".
void getfiscaltransaction(std::string& reply);
void getcurrentcheckinfo(std::string& reply);  // device only
// Device only; settings := "" when no device routine ran.
void getnetworkstate(std::string& settings);
// Device only; reply := "" when no device routine ran.
void setnetworkstate(const std::string& settings, std::string& reply);
// Device only. Afterwards the day's total goes to DeviceSums[0]: TREMOL field 2
// (";"), DAISY nothing, others field 2 (",") times 0.01.
void dailyreport(char kind, uint8_t printFlag, std::string& text);
void sumsbyperiod(const std::string& dateFrom, const std::string& dateTo);  // device only
// Emulator: DocNumber as 7 digits.
void getlasterror(std::string& text);
void reconfpstate();  // device only: decode DeviceStatusBytes
// Emulator: UNPNumberText; "" when no routine ran.
void getlastshortunp(std::string& text);
void getstatus(uint8_t flag, std::array<uint8_t, 7>& status);  // device only
void setdate(const std::string& dateTime);                      // device only
// Emulator: the local "dd.mm.yyyy hh:mm:ss"; "" when no routine ran. Copied to
// DeviceDateReply.
void getdate(std::string& dateTime);
void cancelfiscalcheck(std::string& reply);
void printdouble(const std::string& text);      // device only
void clearlasterror(std::string& text);         // device only
// The device's error summary; false whenever EmulatorMode is not 0.
bool generalerror();
// The same summary, not counted in the call log (for the routines beside the
// operation set that read it).
bool device_error();
// Device only (reply unchanged by the emulator, "" in other modes). Afterwards
// amount := field 2; for TREMOL also DeviceSums[0] := amount, reply := field 2,
// DeviceSums[2] := field 9.
void currentcach(double& amount, std::string& reply);
// Service cash in (amount > 0) or out (< 0); 0 reads the cash sum. reply := ""
// in other modes; afterwards ParseCashReply.
void cachinput(std::string& reply, double amount);
// Emulator: "0,20,20,9,1,2,3,4". Afterwards ParseTaxGroups.
void readtxgroups(std::string& reply);
// Asks about CurrentDocument.DeviceOperatorCode when that is not 0, else op.
void getopinfo(int32_t op, std::string& reply);
// Emulator: DocNumber; 0 in other modes.
int32_t getlastdocno();
// Mode 1 or 2. Afterwards ParseDiagnostic of the reply (empty in other modes;
// TREMOL: TremolParseDiagnostic, device/query_commands.h).
void getdisgnosticinfo(int32_t mode);
void setoppassword(int32_t op, const std::string& oldPassword, const std::string& newPassword);
void setopname(int32_t op, const std::string& name, const std::string& text);
// text: the kind ("1" or "4") in, the reply out. Emulator: today's date.
// Afterwards ParseNapData with the kind given.
void readnapdata(std::string& text);
void openstornocheck(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                     const std::string& invoiceNumber, const std::string& unp,
                     const std::string& reversedNumber, const std::string& reversedUnp,
                     const std::string& reversedDateTime, const std::string& fiscalMemory,
                     const std::string& reason, int32_t& receiptNo, int32_t& stornoNo);
void openfiscalcheck(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                     const std::string& unp, int32_t& receiptNo, int32_t& fiscalNo);
void closefiscalcheck(int32_t& receiptNo, int32_t& second);
void sell(const std::string& item, const std::string& text2, const std::string& taxGroup, double price,
          double quantity, const std::string& prefix, const std::string& discount, int32_t department);
void maketotal(const std::string& t1, const std::string& t2, const std::string& letter, double amount,
               char& status, double& remaining);
void makepayment(const std::string& t1, const std::string& t2, const std::string& letter, double amount,
                 char& status);  // device only
void printfiscaktext(const std::string& text);
void opennonfidcalcheck(int32_t counter, uint8_t& status);
void printnonfiscaltext(const std::string& text);
void closenonfiscalcheck(int32_t& number);
void displaytext(uint8_t line, const std::string& text);  // device only
// Device: Delay(count); emulator: WaitTicks(count).
void waitlines(int32_t count);

// ---- Unlogged routines ----

// Mode 0: ComReadParam70; otherwise CurrentCheckValue.
int32_t FPReadCheckValue();
void FPSetInvoiceClient(const std::string& eik, const std::string& vatNumber, const std::string& seller,
                        const std::string& receiver, const std::string& clientName,
                        const std::string& address);  // mode 0 only
void FPReadDepartments(std::string& list);            // mode 0 only
int32_t FPGetOpenDocumentKind();                      // mode 0: ComStatusLevel; else 0
bool FPHasOpenDocument();                             // mode 0: OpenDocumentLevel != 0
int32_t FPPaperState();                               // mode 0: ComPaperState; else 0
void FPResetEmulatorTape();                           // mode 1: EmuResetBlockedFlag
void FPCountEmulatedDocument(int32_t actionCode);     // mode 1: EmuCountDocument
// Mode 0: ComReadTaxSums; then ParseTaxSums of the reply in every mode.
void FPReadTaxSums(std::string& reply);
// Whether the receiver of the sale lines books the quantity of a line of the
// department as the basket keeps it (3 decimals): the emulator (mode 1) takes
// it as it is, decimals := 3; the device (mode 0) is sent it with the
// SaleQuantityDecimals of PrinterFamily (device/receipt_commands.h), decimals
// := those, and books it unchanged only when it has no more decimals. Nothing
// is sold in another mode: true.
bool SaleQuantityKept(double quantity, int32_t department, int32_t& decimals);
// The cash figure for the report viewer, in its own bracket: "няма сведения"
// when the family gives none; text unchanged when the device reports an error
// at initfp (the bracket is closed all the same).
void FPReadCashAmount(std::string& text);

// ---- Parsers (every mode; they never fail) ----

// Splits text at the first sep: head and rest, both trimmed; without sep the
// whole (trimmed) text is the head and the rest empty.
void split_field(const std::string& text, std::string& head, std::string& rest, char sep);
// Field n (1-based) of text; empty when there are fewer.
std::string reply_field(const std::string& text, int n, char sep);
void ParseTaxSums(const std::string& reply);
void ParseCashReply(const std::string& reply);
void ParseTaxGroups(const std::string& reply);
void ParseDiagnostic(const std::string& reply, int32_t mode);
void ParseNapData(const std::string& reply, const std::string& kind);

// ---- The program's view of the receipt ----
// ReceiptView, kept by the receipt operations above, and the settling query
// (settle_receipt_step) that asks the device whether a receipt step whose
// outcome is unknown was taken: device/receipt_view.h.

// ---- Call log ----

inline const std::string kDeviceCallLogTable = "AP_LOGFPCOMMANDS.TLK";
// When LogDeviceCommands is 1: adds 1 to the count (column 2) of the row whose
// column 1 is name, appending a row with count 1 when there is none; the table
// is created with the widths 30, 15, 15 when it does not exist.
void LogFPCommand(const std::string& name);

}  // namespace orvel::device
