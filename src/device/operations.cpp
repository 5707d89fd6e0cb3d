#include "device/operations.h"

#include <map>

#include "data/dates.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "device/command_support.h"
#include "device/emulator.h"
#include "device/link.h"
#include "device/receipt_view.h"
#include "platform/text.h"

namespace orvel::device {

using data::EmulatorMode;
using data::PrinterFamily;

std::array<double, 8> DeviceSums{};
double DeviceAmount = 0;
std::string FiscalMemoryNumber;
int32_t DocNumber = 0;
int32_t CurrentCheckValue = 0;
std::string DeviceDateReply;
int32_t ReceiptCounter = 0;
int32_t FiscalReceiptCounter = 0;
int32_t StornoReceiptCounter = 0;
std::string UNPNumberText = "0000000";
int32_t InitFPDepth = 0;

bool DeviceBusy() { return InitFPDepth > 0; }

namespace {

std::map<std::string, DeviceRoutines>& registry() {
  static std::map<std::string, DeviceRoutines> routines;
  return routines;
}

// The longest reply text an operation keeps.
constexpr std::size_t kMaxReply = 255;

bool is_tremol() { return PrinterFamily == "TREMOL"; }

// Nothing was sent: the family has no routine for the operation. The
// no-response flag makes generalerror report it as a failure.
void set_no_response() {
  if (is_tremol())
    TremolFlags[kTremolNoResponse] = 1;
  else
    DatecsFlags[kDatecsNoResponse] = 1;
}

// The current family's routine for member, or nullptr (with the no-response
// flag set) when the family registered none.
template <class F>
const F* device_routine(F DeviceRoutines::*member) {
  const DeviceRoutines* r = FindDeviceRoutines(PrinterFamily);
  if (r && (r->*member)) return &(r->*member);
  set_no_response();
  return nullptr;
}

bool flag_general_error() {
  if (is_tremol()) return TremolFlags[kTremolNoResponse] || TremolFlags[kTremolErrorAnswer];
  return DatecsFlags[kDatecsGeneralError] || DatecsFlags[kDatecsNoResponse];
}

double field_number(const std::string& text, int n, char sep) {
  double x = 0;
  int code = 0;
  data::StrToFloatTrim(ReplyField(text, n, sep), x, code);
  return x;
}

int32_t field_integer(const std::string& text, int n, char sep) {
  int32_t v = 0;
  int code = 0;
  data::StrToIntTrim(ReplyField(text, n, sep), v, code);
  return v;
}

void cut(std::string& text) {
  if (text.size() > kMaxReply) text.resize(kMaxReply);
}

// After a receipt operation: the program's view of the receipt follows the
// emulator's figures, or moves on by step when the device took the command (a
// request went out and no device error came back).
template <class Step>
void keep_receipt_view(uint32_t requests_before, Step step) {
  if (EmulatorMode == 1)
    view_from_emulator();
  else if (EmulatorMode == 0 && RequestsWritten != requests_before && !device_error())
    step();
}

}  // namespace

void RegisterDeviceRoutines(const std::string& family, const DeviceRoutines& routines) {
  registry()[family] = routines;
}

const DeviceRoutines* FindDeviceRoutines(const std::string& family) {
  auto it = registry().find(family);
  return it == registry().end() ? nullptr : &it->second;
}

// ---- Parsers ----

void SplitField(const std::string& text, std::string& head, std::string& rest, char sep) {
  const std::string s = text;  // text may be head or rest itself
  const std::size_t p = s.find(sep);
  if (p == std::string::npos) {
    head = data::TrimStr(s);
    rest.clear();
    return;
  }
  head = data::TrimStr(s.substr(0, p));
  rest = data::TrimStr(s.substr(p + 1));
}

std::string ReplyField(const std::string& text, int n, char sep) {
  std::string head, rest = text;
  for (int i = 1; i <= n; ++i) {
    if (rest.empty()) return {};
    SplitField(rest, head, rest, sep);
  }
  return head;
}

void ParseTaxSums(const std::string& reply) {
  DeviceSums.fill(0);
  std::string head, rest = reply;
  for (int i = 1; i <= 8 && !rest.empty(); ++i) {
    SplitField(rest, head, rest, ',');
    if (PrinterFamily == "DAISY") {
      double x = 0;
      int code = 0;
      data::StrToFloatTrim(head, x, code);
      if (i <= 4) DeviceSums[i - 1] = x;
    } else {
      int32_t v = 0;
      int code = 0;
      data::StrToIntTrim(head, v, code);
      DeviceSums[i - 1] = v / 100.0;
    }
  }
}

void ParseCashReply(const std::string& reply) {
  if (ReplyField(reply, 1, ',') != "P") return;
  if (PrinterFamily == "DAISY" || PrinterFamily == "ELTRADE")
    DeviceAmount = field_number(reply, 2, ',');
  else
    DeviceAmount = field_integer(reply, 2, ',') / 100.0;
}

void ParseTaxGroups(const std::string& reply) {
  const char sep = is_tremol() && EmulatorMode != 1 ? ';' : ',';
  for (int i = 0; i < 8; ++i) data::TaxGroupRates[i] = ReplyField(reply, i + 1, sep);
}

void ParseDiagnostic(const std::string& reply, int32_t mode) {
  if (is_tremol()) {
    const DeviceRoutines* r = FindDeviceRoutines(PrinterFamily);
    if (r && r->TremolParseDiagnostic) r->TremolParseDiagnostic(reply, mode);
    return;
  }
  if (reply.empty()) return;
  const bool eltrade = PrinterFamily == "ELTRADE";
  const std::string serial = ReplyField(reply, eltrade ? 6 : 5, ',');
  data::FDSerial = serial.substr(0, std::min<std::size_t>(serial.size(), data::kMaxFDSerialLength));
  FiscalMemoryNumber = ReplyField(reply, eltrade ? 7 : 6, ',');
}

void ParseNapData(const std::string& reply, const std::string& kind) {
  if (kind == "1") {
    DeviceDateReply = ReplyField(reply, 1, ',');
    if (ReplyField(reply, 2, ',') == "1") {
      FiscalReceiptCounter = field_integer(reply, 3, ',');
      DocNumber = field_integer(reply, 5, ',');
    }
  } else if (kind == "4") {
    DeviceAmount = field_number(reply, 5, ',');
  }
}

// ---- Call log ----

void LogFPCommand(const std::string& name) {
  if (data::LogDeviceCommands != 1) return;
  if (!data::TableExists(kDeviceCallLogTable)) data::CreateTableFromWidthStr2(kDeviceCallLogTable, "30,15,15");
  if (!data::PushTable(kDeviceCallLogTable)) return;
  data::BaseFObj& t = *data::CurrentTable();
  int32_t row = 0;
  std::string found;
  data::LookupCell(name, 1, 2, row, found);
  int32_t count = 0;
  if (row > 0) {
    t.ReadRecord(row);
    std::string cell;
    t.ExtractCell(t.Buffer, 2, cell);
    int code = 0;
    data::StrToIntTrim(cell, count, code);
  } else {
    t.FillBuffer(' ');
    t.PutCell(1, name);
    row = t.LastRecord + 1;
  }
  t.PutCell(2, data::IntToShortStr(static_cast<int64_t>(count) + 1));
  t.PutCell(3, "");
  t.WriteRecord(row);
  data::PopTable();
}

// ---- Operations ----

void initfp() {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComInitFP)) (*f)();
  } else if (EmulatorMode == 1) {
    EmuInit();
  }
  ++InitFPDepth;
  LogFPCommand("initfp");
}

void donefp() {
  if (InitFPDepth > 0) --InitFPDepth;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComDoneFP)) (*f)();
  } else if (EmulatorMode == 1) {
    EmuDone();
  }
  LogFPCommand("donefp");
}

void getfiscaltransaction(std::string& reply) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetFiscalTransaction)) (*f)(reply);
  } else if (EmulatorMode == 1) {
    reply = EmuGetFiscalTransaction();
  }
  LogFPCommand("getfiscaltransaction");
}

void getcurrentcheckinfo(std::string& reply) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetCurrentCheckInfo)) (*f)(reply);
  }
  LogFPCommand("getcurrentcheckinfo");
}

void getnetworkstate(std::string& settings) {
  bool ran = false;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetNetworkState)) (*f)(settings), ran = true;
  }
  if (!ran) settings.clear();
  LogFPCommand("getnetworkstate");
}

void setnetworkstate(const std::string& settings, std::string& reply) {
  bool ran = false;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComSetNetworkState)) (*f)(settings, reply), ran = true;
  }
  if (!ran) reply.clear();
  LogFPCommand("setnetworkstate");
}

void dailyreport(char kind, uint8_t printFlag, std::string& text) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComDailyReport)) (*f)(kind, printFlag, text);
  }
  if (is_tremol())
    DeviceSums[0] = field_number(text, 2, ';');
  else if (PrinterFamily != "DAISY")
    DeviceSums[0] = field_number(text, 2, ',') * 0.01;
  LogFPCommand("dailyreport");
}

void sumsbyperiod(const std::string& dateFrom, const std::string& dateTo) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComSumsByPeriod)) (*f)(dateFrom, dateTo);
  }
  LogFPCommand("sumsbyperiod");
}

void getlasterror(std::string& text) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetLastError)) (*f)(text);
  } else if (EmulatorMode == 1) {
    text = data::IntToStrZeroPad(DocNumber, 7);
  }
  LogFPCommand("getlasterror");
}

void reconfpstate() {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::DecodeStatus)) (*f)();
  }
  LogFPCommand("reconfpstate");
}

void getlastshortunp(std::string& text) {
  bool ran = false;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetLastShortUNP)) (*f)(text), ran = true;
  } else if (EmulatorMode == 1) {
    text = EmuGetLastNumberText();
    ran = true;
  }
  if (!ran) text.clear();
  LogFPCommand("getlastshortunp");
}

void getstatus(uint8_t flag, std::array<uint8_t, 7>& status) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetStatus)) (*f)(flag, status);
  }
  LogFPCommand("getstatus");
}

void setdate(const std::string& dateTime) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComSetDate)) (*f)(dateTime);
  }
  LogFPCommand("setdate");
}

void getdate(std::string& dateTime) {
  bool ran = false;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetDate)) (*f)(dateTime), ran = true;
  } else if (EmulatorMode == 1) {
    dateTime = EmuGetDateTimeText();
    ran = true;
  }
  if (!ran) dateTime.clear();
  cut(dateTime);
  DeviceDateReply = dateTime;
  LogFPCommand("getdate");
}

void cancelfiscalcheck(std::string& reply) {
  const uint32_t requests = RequestsWritten;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComCancelFiscalCheck)) (*f)(reply);
  } else if (EmulatorMode == 1) {
    EmuCancelFiscalReceipt(reply);
  }
  keep_receipt_view(requests, view_receipt_closed);
  LogFPCommand("cancelfiscalcheck");
}

void printdouble(const std::string& text) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComPrintDuplicate)) (*f)(text);
  }
  LogFPCommand("printdouble");
}

void clearlasterror(std::string& text) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComClearLastError)) (*f)(text);
  }
  LogFPCommand("clearlasterror");
}

bool generalerror() {
  bool result = false;
  if (EmulatorMode == 0) {
    // The summary only reads the flags; a family without its own routine uses
    // the common rule, which also sees the no-response flag of a routine that
    // was missing.
    const DeviceRoutines* r = FindDeviceRoutines(PrinterFamily);
    result = r && r->ComGeneralError ? r->ComGeneralError() : flag_general_error();
  }
  LogFPCommand("generalerror");
  return result;
}

void currentcach(double& amount, std::string& reply) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComCurrentCach)) (*f)(reply, amount);
  } else if (EmulatorMode != 1) {
    reply.clear();
  }
  const char sep = is_tremol() ? ';' : ',';
  const std::string text = reply;
  amount = field_number(text, 2, sep);
  if (is_tremol()) {
    DeviceSums[0] = amount;
    reply = ReplyField(text, 2, sep);
    DeviceSums[2] = field_number(text, 9, sep);
  }
  LogFPCommand("currentcach");
}

void cachinput(std::string& reply, double amount) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComCachInput)) (*f)(reply, amount);
  } else if (EmulatorMode == 1) {
    EmuCashInOut(reply, kMaxReply, amount);
  } else {
    reply.clear();
  }
  ParseCashReply(reply);
  LogFPCommand("cachinput");
}

void readtxgroups(std::string& reply) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComReadTaxGroups)) (*f)(reply);
  } else if (EmulatorMode == 1) {
    reply = EmuReadTaxGroups();
  }
  ParseTaxGroups(reply);
  LogFPCommand("readtxgroups");
}

void getopinfo(int32_t op, std::string& reply) {
  const int32_t asked = data::CurrentDocument.DeviceOperatorCode != 0 ? data::CurrentDocument.DeviceOperatorCode : op;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetOpInfo)) (*f)(asked, reply);
  } else if (EmulatorMode == 1) {
    reply = EmuGetOperatorInfo();
  }
  LogFPCommand("getopinfo");
}

int32_t getlastdocno() {
  int32_t n = 0;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetLastDocNo)) n = (*f)();
  } else if (EmulatorMode == 1) {
    n = EmuGetLastDocNo();
  }
  LogFPCommand("getlastdocno");
  return n;
}

void getdisgnosticinfo(int32_t mode) {
  std::string reply;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComGetDiagnosticInfo)) (*f)(mode, reply);
  } else if (EmulatorMode == 1) {
    reply = EmuGetDiagnosticInfo(kMaxReply);
  }
  ParseDiagnostic(reply, mode);
  LogFPCommand("getdisgnosticinfo");
}

void setoppassword(int32_t op, const std::string& oldPassword, const std::string& newPassword) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComSetOpPassword)) (*f)(op, oldPassword, newPassword);
  }
  LogFPCommand("setoppassword");
}

void setopname(int32_t op, const std::string& name, const std::string& text) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComSetOpName)) (*f)(op, name, text);
  } else if (EmulatorMode == 1) {
    EmuSetOperator();
  }
  LogFPCommand("setopname");
}

void readnapdata(std::string& text) {
  const std::string kind = text;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComReadNapData)) (*f)(text);
  } else if (EmulatorMode == 1) {
    text = EmuGetDateText();
  }
  ParseNapData(text, kind);
  LogFPCommand("readnapdata");
}

void openstornocheck(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                     const std::string& invoiceNumber, const std::string& unp,
                     const std::string& reversedNumber, const std::string& reversedUnp,
                     const std::string& reversedDateTime, const std::string& fiscalMemory,
                     const std::string& reason, int32_t& receiptNo, int32_t& stornoNo) {
  const uint32_t requests = RequestsWritten;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComOpenStornoCheck))
      (*f)(op, password, till, invoice, invoiceNumber, unp, reversedNumber, reversedUnp, reversedDateTime,
           fiscalMemory, reason, receiptNo, stornoNo);
  } else if (EmulatorMode == 1) {
    EmuOpenStornoReceipt(till, reversedUnp, reversedDateTime, fiscalMemory, reason, receiptNo);
  }
  keep_receipt_view(requests, view_receipt_opened);
  LogFPCommand("openstornocheck");
}

void openfiscalcheck(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                     const std::string& unp, int32_t& receiptNo, int32_t& fiscalNo) {
  const uint32_t requests = RequestsWritten;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComOpenFiscalCheck))
      (*f)(op, password, till, invoice, unp, receiptNo, fiscalNo);
  } else if (EmulatorMode == 1) {
    EmuOpenFiscalReceipt(till, unp, receiptNo, fiscalNo);
  }
  keep_receipt_view(requests, view_receipt_opened);
  LogFPCommand("openfiscalcheck");
}

void closefiscalcheck(int32_t& receiptNo, int32_t& second) {
  const uint32_t requests = RequestsWritten;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComCloseFiscalCheck)) (*f)(receiptNo, second);
  } else if (EmulatorMode == 1) {
    EmuCloseFiscalReceipt(receiptNo);
  }
  keep_receipt_view(requests, view_receipt_closed);
  LogFPCommand("closefiscalcheck");
}

void sell(const std::string& item, const std::string& text2, const std::string& taxGroup, double price,
          double quantity, const std::string& prefix, const std::string& discount, int32_t department) {
  const uint32_t requests = RequestsWritten;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComSell))
      (*f)(item, text2, taxGroup, price, quantity, prefix, discount, department);
  } else if (EmulatorMode == 1) {
    EmuSaleLine(item, taxGroup, price, quantity, prefix, discount);
  }
  keep_receipt_view(requests, [&] { view_sale_line(price, quantity, discount); });
  LogFPCommand("sell");
}

void maketotal(const std::string& t1, const std::string& t2, const std::string& letter, double amount,
               char& status, double& remaining) {
  const uint32_t requests = RequestsWritten;
  const bool pays_rest = status == '\x01';  // a storno total: the rest, in cash
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComMakeTotal)) (*f)(t1, t2, letter, amount, status, remaining);
  } else if (EmulatorMode == 1) {
    EmuMakeTotal(letter, amount);
  }
  // TREMOL's device total is a subtotal: nothing is paid by it.
  if (EmulatorMode == 1 || !is_tremol()) keep_receipt_view(requests, [&] { view_total(amount, pays_rest); });
  LogFPCommand("maketotal");
}

void makepayment(const std::string& t1, const std::string& t2, const std::string& letter, double amount,
                 char& status) {
  const uint32_t requests = RequestsWritten;
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComMakePayment)) (*f)(t1, t2, letter, amount, status);
  }
  if (EmulatorMode == 0) keep_receipt_view(requests, [&] { view_payment(amount); });
  LogFPCommand("makepayment");
}

void printfiscaktext(const std::string& text) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComPrintFiscalText)) (*f)(text);
  } else if (EmulatorMode == 1) {
    EmuFiscalText(text);
  }
  LogFPCommand("printfiscaktext");
}

void opennonfidcalcheck(int32_t counter, uint8_t& status) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComOpenNonFiscalCheck)) (*f)(counter, status);
  } else if (EmulatorMode == 1) {
    EmuOpenNonFiscalReceipt();
  }
  LogFPCommand("opennonfidcalcheck");
}

void printnonfiscaltext(const std::string& text) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComPrintNonFiscalText)) (*f)(text);
  } else if (EmulatorMode == 1) {
    EmuNonFiscalText(text);
  }
  LogFPCommand("printnonfiscaltext");
}

void closenonfiscalcheck(int32_t& number) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComCloseNonFiscalCheck)) (*f)(number);
  } else if (EmulatorMode == 1) {
    EmuCloseNonFiscalReceipt();
  }
  LogFPCommand("closenonfiscalcheck");
}

void displaytext(uint8_t line, const std::string& text) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComDisplayText)) (*f)(line, text);
  }
  LogFPCommand("displaytext");
}

void waitlines(int32_t count) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::Delay)) (*f)(count);
  } else if (EmulatorMode == 1) {
    WaitTicks(count);
  }
  LogFPCommand("waitlines");
}

// ---- Unlogged routines ----

int32_t FPReadCheckValue() {
  if (EmulatorMode != 0) return CurrentCheckValue;
  if (auto f = device_routine(&DeviceRoutines::ComReadParam70)) return (*f)();
  return CurrentCheckValue;
}

void FPSetInvoiceClient(const std::string& eik, const std::string& vatNumber, const std::string& seller,
                        const std::string& receiver, const std::string& clientName, const std::string& address) {
  if (EmulatorMode != 0) return;
  if (auto f = device_routine(&DeviceRoutines::ComSetInvoiceClient))
    (*f)(eik, vatNumber, seller, receiver, clientName, address);
}

void FPReadDepartments(std::string& list) {
  if (EmulatorMode != 0) return;
  if (auto f = device_routine(&DeviceRoutines::ComReadDepartments)) (*f)(list);
}

int32_t FPGetOpenDocumentKind() {
  if (EmulatorMode != 0) return 0;
  if (auto f = device_routine(&DeviceRoutines::ComStatusLevel)) return (*f)();
  return 0;
}

bool FPHasOpenDocument() {
  if (EmulatorMode != 0) return false;
  if (auto f = device_routine(&DeviceRoutines::OpenDocumentLevel)) return (*f)() != 0;
  return false;
}

int32_t FPPaperState() {
  if (EmulatorMode != 0) return 0;
  if (auto f = device_routine(&DeviceRoutines::ComPaperState)) return (*f)();
  return 0;
}

void FPResetEmulatorTape() {
  if (EmulatorMode == 1) EmuResetBlockedFlag();
}

void FPCountEmulatedDocument(int32_t actionCode) {
  if (EmulatorMode == 1) EmuCountDocument(actionCode);
}

void FPReadTaxSums(std::string& reply) {
  if (EmulatorMode == 0) {
    if (auto f = device_routine(&DeviceRoutines::ComReadTaxSums)) (*f)(reply);
  }
  ParseTaxSums(reply);
}

void FPReadCashAmount(std::string& text) {
  initfp();
  // A device error at the start leaves the text as it was; the bracket is
  // closed all the same, so the port is released and the busy flag cleared.
  if (generalerror()) {
    donefp();
    return;
  }
  std::string sums;
  FPReadTaxSums(sums);
  text = "няма сведения"_cp;
  bool read = true;
  std::string reply;
  if (PrinterFamily == "TREMOL") {
    currentcach(DeviceAmount, reply);
  } else if (PrinterFamily == "DATECS DP-150" || PrinterFamily == "DAISY" || PrinterFamily == "ELTRADE") {
    cachinput(reply, 0);
  } else if (PrinterFamily == "DATECS FP-2000") {
    reply = "4";
    readnapdata(reply);
  } else {
    read = false;
  }
  if (read) text = data::FloatToStrTrimmed(DeviceAmount);
  donefp();
}

}  // namespace orvel::device
