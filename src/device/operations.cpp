/*
 * Carries out the program's device operations by handing each to a routine of the current set: the
 * one registered for PrinterFamily, the emulator's, or none, as EmulatorMode says. An operation
 * goes through run or routine, and where its reply holds figures a parser puts them into the
 * shared globals, using the family's row of kReplyFormats. Receipt operations then bring
 * ReceiptView up to date, and the logged operations count their call last. Errors are not returned
 * by the operations: the caller asks generalerror afterwards. initfp and donefp bracket a
 * conversation and must be paired.
 */
#include "device/operations.h"

#include <cmath>
#include <map>
#include <utility>

#include "data/dates.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/table_create.h"
#include "data/table_stack.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/emulator.h"
#include "device/families.h"
#include "device/link.h"
#include "device/query_commands.h"
#include "device/receipt_commands.h"
#include "device/receipt_view.h"
#include "platform/text.h"

namespace orvel::device {

using data::EmulatorMode;

// Shared by several operations: the tax sums fill all eight entries, a daily report sets entry 0,
// and TREMOL's currentcach sets entries 0 and 2. A caller must take its figures before the next of
// these runs.
std::array<double, 8> DeviceSums{};
// The last cash figure read, in whole currency units. A cash reply that does not start with "P"
// leaves the earlier value standing.
double DeviceAmount = 0;
std::string FiscalMemoryNumber;
int32_t DocNumber = 0;
// What FPReadCheckValue returns when the current set has no routine for it.
int32_t CurrentCheckValue = 0;
// Written by getdate and by a NAP data reply of kind "1"; the later of the two wins.
std::string DeviceDateReply;
int32_t ReceiptCounter = 0;
int32_t FiscalReceiptCounter = 0;
int32_t StornoReceiptCounter = 0;
std::string UNPNumberText = "0000000";
// Number of initfp calls not yet matched by donefp. It is a count and not a flag, so that an inner
// bracket does not end the outer one.
int32_t InitFPDepth = 0;

bool DeviceBusy() { return InitFPDepth > 0; }

namespace {

// The map is a local static, so it is built at the first call. Registrations that run during
// static initialisation find it ready whatever the order of the source files.
std::map<std::string, DeviceRoutines>& registry() {
  static std::map<std::string, DeviceRoutines> routines;
  return routines;
}

// The longest reply text an operation keeps.
constexpr std::size_t kMaxReply = 255;

// How the cash figure the report viewer shows is read (FPReadCashAmount).
enum class CashFigure : uint8_t {
  kCurrentCash,  // currentcach
  kCashInput,    // cachinput with amount 0
  kNapData,      // readnapdata of kind "4"
};

// Where the day's total of a daily report reply is (dailyreport).
enum class DailyTotal : uint8_t {
  kDecimal,   // field 2 (";"), a decimal number
  kStotinki,  // field 2 (","), in stotinki
  kNone,      // the reply carries none
};

// How each family's replies give the figures the operations read from them.
struct ReplyFormat {
  // Key of the row; CurrentFormat looks the row up by it.
  FamilyId family;
  // Cash replies ("P," amount) carry a decimal amount; otherwise stotinki.
  bool decimal_cash;
  // The tax-sum reply carries decimals, of which only the first four are
  // kept; otherwise each of the eight is in stotinki.
  bool decimal_tax_sums;
  // With kNone, dailyreport leaves DeviceSums[0] as it was.
  DailyTotal daily_total;
  // DATECS-style diagnostic replies (","): the field of the serial number; the
  // fiscal memory number is the one after it. TREMOL parses its own.
  int diagnostic_serial_field;
  CashFigure cash_figure;
};

// One row for each family. With the serial number in field 5 the fiscal memory number is field 6;
// for ELTRADE they are fields 6 and 7.
constexpr ReplyFormat kReplyFormats[] = {
    // family, decimal cash, decimal tax sums, daily total, diagnostic serial field, cash figure
    {FamilyId::kTremol, false, false, DailyTotal::kDecimal, 0, CashFigure::kCurrentCash},
    {FamilyId::kFp2000, false, false, DailyTotal::kStotinki, 5, CashFigure::kNapData},
    {FamilyId::kDp150, false, false, DailyTotal::kStotinki, 5, CashFigure::kCashInput},
    {FamilyId::kDaisy, true, true, DailyTotal::kNone, 5, CashFigure::kCashInput},
    {FamilyId::kEltrade, true, false, DailyTotal::kStotinki, 6, CashFigure::kCashInput},
};

// PrinterFamily's format; nullptr for another name.
const ReplyFormat* CurrentFormat() {
  const Family* f = current_family();
  return f ? &model_row(kReplyFormats, *f) : nullptr;
}

// The routines of a family name nothing is registered for: none.
const DeviceRoutines& UnregisteredRoutines() {
  static const DeviceRoutines routines;
  return routines;
}

// Filled once, at the first call, and shared from then on.
const DeviceRoutines& EmulatorRoutines() {
  static const DeviceRoutines routines = [] {
    DeviceRoutines r;
    FillEmulatorRoutines(r);
    return r;
  }();
  return routines;
}

// Where an operation goes: the one place EmulatorMode is read.
enum class Target { kDevice, kEmulator, kNone };

// Read afresh at each call, so a changed mode takes effect with the next operation. A value other
// than 0 and 1 makes the operations reach neither device nor emulator.
Target target() {
  if (EmulatorMode == 0) return Target::kDevice;
  if (EmulatorMode == 1) return Target::kEmulator;
  return Target::kNone;
}

// nullptr comes back only for Target::kNone. For the device there is a set in every case, which
// device_error relies on.
const DeviceRoutines* CurrentRoutines() {
  switch (target()) {
    case Target::kDevice: {
      const DeviceRoutines* r = FindDeviceRoutines(data::PrinterFamily);
      return r ? r : &UnregisteredRoutines();
    }
    case Target::kEmulator: return &EmulatorRoutines();
    case Target::kNone: break;
  }
  return nullptr;
}

// The current set's routine for member, or nullptr. A device without the
// routine sends nothing: the no-response flag makes generalerror report it.
template <class F>
const F* routine(F DeviceRoutines::*member) {
  const DeviceRoutines* r = CurrentRoutines();
  if (r && (r->*member)) return &(r->*member);
  if (target() == Target::kDevice) no_response_flag(CurrentFamily().tremol) = 1;
  return nullptr;
}

// Runs the current set's routine for member; false when there was none.
template <class F, class... Args>
bool run(F DeviceRoutines::*member, Args&&... args) {
  const F* f = routine(member);
  if (!f) return false;
  (*f)(std::forward<Args>(args)...);
  return true;
}

// A missing field reaches the conversion as empty text. The conversion code stays in here, so
// callers get just the number.
double FieldNumber(const std::string& text, int n, char sep) {
  double x = 0;
  int code = 0;
  data::StrToFloatTrim(reply_field(text, n, sep), x, code);
  return x;
}

// The integer counterpart, used for counters and for amounts in stotinki, which the caller divides
// by 100.
int32_t FieldInteger(const std::string& text, int n, char sep) {
  int32_t v = 0;
  int code = 0;
  data::StrToIntTrim(reply_field(text, n, sep), v, code);
  return v;
}

void cut(std::string& text) {
  if (text.size() > kMaxReply) text.resize(kMaxReply);
}

// After a receipt operation: the program's view of the receipt follows the
// emulator's figures, or moves on by step when the device took the command (a
// request went out and no device error came back). What step would make of
// the view is kept either way, for the settling query.
template <class Step>
void KeepReceiptView(uint32_t requests_before, Step step) {
  // requests_before must be taken before the routine runs, because the comparison with
  // RequestsWritten is what tells that something was sent.
  switch (target()) {
    case Target::kEmulator: view_from_emulator(); break;
    case Target::kDevice: {
      // step works on a copy, so a refused command leaves ReceiptView unchanged while the outcome
      // it would have had is still recorded in ReceiptViewIfTaken.
      ReceiptFigures taken = ReceiptView;
      step(taken);
      ReceiptViewIfTaken = taken;
      // Both conditions are needed: a routine may return without sending anything, and a request
      // that did go out may have been refused or left unanswered.
      if (RequestsWritten != requests_before && !device_error()) ReceiptView = taken;
      break;
    }
    case Target::kNone: break;
  }
}

}  // namespace

// A second registration under the same name replaces the first.
void RegisterDeviceRoutines(const std::string& family, const DeviceRoutines& routines) {
  registry()[family] = routines;
}

// The name must match exactly. The pointer stays good while further families are added, since a
// std::map does not move its entries.
const DeviceRoutines* FindDeviceRoutines(const std::string& family) {
  auto it = registry().find(family);
  return it == registry().end() ? nullptr : &it->second;
}

// The emulator and the no-target mode never report a device error. On the device the set's own
// summary takes precedence over the family's flag rule.
bool device_error() {
  if (target() != Target::kDevice) return false;
  // A set without a summary of its own: the flag rule of the family, which
  // also sees the no-response flag of a routine that was missing.
  const DeviceRoutines* r = CurrentRoutines();
  return r->ComGeneralError ? r->ComGeneralError() : flags_show_error(CurrentFamily().tremol);
}

bool cash_reply_decimals() {
  const ReplyFormat* f = CurrentFormat();
  return f && f->decimal_cash;
}

// ---- Parsers ----

void split_field(const std::string& text, std::string& head, std::string& rest, char sep) {
  const std::string s = text;  // text may be head or rest itself
  const std::size_t p = s.find(sep);
  // Without a separator the whole text is the head and the rest becomes empty, which is how the
  // callers' loops know they have reached the end.
  if (p == std::string::npos) {
    head = data::TrimStr(s);
    rest.clear();
    return;
  }
  head = data::TrimStr(s.substr(0, p));
  rest = data::TrimStr(s.substr(p + 1));
}

// Fields count from 1. For "P,1234" field 2 is "1234"; for field 3 the rest is already empty, so
// the result is "". An empty field in the middle still counts: in "a,,b" field 3 is "b".
std::string reply_field(const std::string& text, int n, char sep) {
  std::string head, rest = text;
  for (int i = 1; i <= n; ++i) {
    if (rest.empty()) return {};
    split_field(rest, head, rest, sep);
  }
  return head;
}

// The sums are cleared first, so a short or empty reply leaves zeros and never figures from an
// earlier one. In stotinki "1234,500" gives 12.34 and 5.00, and the other six stay 0.
void ParseTaxSums(const std::string& reply) {
  DeviceSums.fill(0);
  std::string head, rest = reply;
  const ReplyFormat* f = CurrentFormat();
  const bool decimals = f && f->decimal_tax_sums;
  for (int i = 1; i <= 8 && !rest.empty(); ++i) {
    split_field(rest, head, rest, ',');
    if (decimals) {
      double x = 0;
      int code = 0;
      data::StrToFloatTrim(head, x, code);
      // Fields 5 to 8 of a decimal reply are still split off but not stored, so entries 4 to 7
      // keep their 0.
      if (i <= 4) DeviceSums[i - 1] = x;
    } else {
      int32_t v = 0;
      int code = 0;
      data::StrToIntTrim(head, v, code);
      DeviceSums[i - 1] = v / 100.0;
    }
  }
}

// "P,1234" gives 12.34 for a family that answers in stotinki, while a decimal family's "P,12.34"
// is taken as it stands. With another first field DeviceAmount is left alone.
void ParseCashReply(const std::string& reply) {
  if (reply_field(reply, 1, ',') != "P") return;
  if (cash_reply_decimals())
    DeviceAmount = FieldNumber(reply, 2, ',');
  else
    DeviceAmount = FieldInteger(reply, 2, ',') / 100.0;
}

void ParseTaxGroups(const std::string& reply) {
  // The emulator answers as the DATECS-style families do.
  const char sep = CurrentFamily().tremol && target() != Target::kEmulator ? ';' : ',';
  // All eight rates are overwritten: a field missing from the reply becomes empty text instead of
  // leaving the previous rate in place.
  for (int i = 0; i < 8; ++i) data::TaxGroupRates[i] = reply_field(reply, i + 1, sep);
}

void ParseDiagnostic(const std::string& reply, int32_t mode) {
  // This comes before the empty check, so TREMOL's parser is also given empty replies, together
  // with the mode.
  if (CurrentFamily().tremol) {
    TremolParseDiagnostic(reply, mode);
    return;
  }
  // Without an answer the serial and fiscal memory numbers read earlier are kept.
  if (reply.empty()) return;
  const ReplyFormat* f = CurrentFormat();
  const int field = f ? f->diagnostic_serial_field : 5;
  const std::string serial = reply_field(reply, field, ',');
  // The serial is cut to the length the data layer allows for it.
  data::FDSerial = serial.substr(0, std::min<std::size_t>(serial.size(), data::kMaxFDSerialLength));
  FiscalMemoryNumber = reply_field(reply, field + 1, ',');
}

// kind is the request that was made, since the reply does not say which it answers. For "1" the
// counters in fields 3 and 5 are taken only when field 2 is "1"; otherwise the earlier ones stay.
// For "4" field 5 is a decimal amount and is not divided. Other kinds store nothing.
void ParseNapData(const std::string& reply, const std::string& kind) {
  if (kind == "1") {
    DeviceDateReply = reply_field(reply, 1, ',');
    if (reply_field(reply, 2, ',') == "1") {
      FiscalReceiptCounter = FieldInteger(reply, 3, ',');
      DocNumber = FieldInteger(reply, 5, ',');
    }
  } else if (kind == "4") {
    DeviceAmount = FieldNumber(reply, 5, ',');
  }
}

// ---- Call log ----

void LogFPCommand(const std::string& name) {
  if (data::LogDeviceCommands != 1) return;
  if (!data::TableExists(kDeviceCallLogTable)) data::CreateTableFromWidthStr2(kDeviceCallLogTable, "30,15,15");
  // When the table cannot be pushed the call goes uncounted; there is then nothing to pop either.
  if (!data::PushTable(kDeviceCallLogTable)) return;
  data::BaseFObj& t = *data::CurrentTable();
  int32_t row = 0;
  std::string found;
  // A row above 0 means that the name is already in the table.
  data::LookupCell(name, 1, 2, row, found);
  int32_t count = 0;
  if (row > 0) {
    t.ReadRecord(row);
    std::string cell;
    t.ExtractCell(t.Buffer, 2, cell);
    int code = 0;
    data::StrToIntTrim(cell, count, code);
  } else {
    // The record buffer is blanked first, so that a new row carries nothing over from whatever the
    // buffer held.
    t.FillBuffer(' ');
    t.PutCell(1, name);
    // A new name goes right after the last record.
    row = t.LastRecord + 1;
  }
  // The count is widened to 64 bits before the addition, so adding 1 to the largest 32-bit value
  // does not overflow.
  t.PutCell(2, data::IntToShortStr(static_cast<int64_t>(count) + 1));
  t.PutCell(3, "");
  t.WriteRecord(row);
  // Undoes the PushTable above; without it the log table would stay current for the caller.
  data::PopTable();
}

// ---- Operations ----

void initfp() {
  run(&DeviceRoutines::ComInitFP);
  ++InitFPDepth;
  LogFPCommand("initfp");
}

// The depth drops before the routine runs, so DeviceBusy is already false while the outermost
// ComDoneFP is at work. It never goes below 0, and a surplus donefp still calls the routine.
void donefp() {
  if (InitFPDepth > 0) --InitFPDepth;
  run(&DeviceRoutines::ComDoneFP);
  LogFPCommand("donefp");
}

// When no routine ran, reply keeps what the caller passed in.
void getfiscaltransaction(std::string& reply) {
  run(&DeviceRoutines::ComGetFiscalTransaction, reply);
  LogFPCommand("getfiscaltransaction");
}

void getcurrentcheckinfo(std::string& reply) {
  run(&DeviceRoutines::ComGetCurrentCheckInfo, reply);
  LogFPCommand("getcurrentcheckinfo");
}

void getnetworkstate(std::string& settings) {
  // settings would otherwise still hold the caller's text and look like an answer.
  if (!run(&DeviceRoutines::ComGetNetworkState, settings)) settings.clear();
  LogFPCommand("getnetworkstate");
}

void setnetworkstate(const std::string& settings, std::string& reply) {
  if (!run(&DeviceRoutines::ComSetNetworkState, settings, reply)) reply.clear();
  LogFPCommand("setnetworkstate");
}

void dailyreport(char kind, uint8_t printFlag, std::string& text) {
  run(&DeviceRoutines::ComDailyReport, kind, printFlag, text);
  const ReplyFormat* f = CurrentFormat();
  // An unknown family is read like the stotinki ones: "5,123456" gives 1234.56. TREMOL separates
  // with ";" and sends a decimal number, so nothing is scaled there.
  switch (f ? f->daily_total : DailyTotal::kStotinki) {
    case DailyTotal::kDecimal: DeviceSums[0] = FieldNumber(text, 2, ';'); break;
    case DailyTotal::kStotinki: DeviceSums[0] = FieldNumber(text, 2, ',') * 0.01; break;
    case DailyTotal::kNone: break;
  }
  LogFPCommand("dailyreport");
}

void sumsbyperiod(const std::string& dateFrom, const std::string& dateTo) {
  run(&DeviceRoutines::ComSumsByPeriod, dateFrom, dateTo);
  LogFPCommand("sumsbyperiod");
}

void getlasterror(std::string& text) {
  run(&DeviceRoutines::ComGetLastError, text);
  LogFPCommand("getlasterror");
}

void reconfpstate() {
  run(&DeviceRoutines::DecodeStatus);
  LogFPCommand("reconfpstate");
}

void getlastshortunp(std::string& text) {
  if (!run(&DeviceRoutines::ComGetLastShortUNP, text)) text.clear();
  LogFPCommand("getlastshortunp");
}

void getstatus(uint8_t flag, std::array<uint8_t, 7>& status) {
  run(&DeviceRoutines::ComGetStatus, flag, status);
  LogFPCommand("getstatus");
}

void setdate(const std::string& dateTime) {
  run(&DeviceRoutines::ComSetDate, dateTime);
  LogFPCommand("setdate");
}

void getdate(std::string& dateTime) {
  if (!run(&DeviceRoutines::ComGetDate, dateTime)) dateTime.clear();
  cut(dateTime);
  // Copied after the cut, so the shared date and the caller's text are the same.
  DeviceDateReply = dateTime;
  LogFPCommand("getdate");
}

void cancelfiscalcheck(std::string& reply) {
  // Taken before the routine runs, so that KeepReceiptView can tell whether a request went out.
  const uint32_t requests = RequestsWritten;
  run(&DeviceRoutines::ComCancelFiscalCheck, reply);
  KeepReceiptView(requests, view_receipt_closed);
  LogFPCommand("cancelfiscalcheck");
}

void printdouble(const std::string& text) {
  run(&DeviceRoutines::ComPrintDuplicate, text);
  LogFPCommand("printdouble");
}

void clearlasterror(std::string& text) {
  run(&DeviceRoutines::ComClearLastError, text);
  LogFPCommand("clearlasterror");
}

bool generalerror() {
  // Worked out before the call is logged, so the log's own work cannot affect the answer.
  const bool result = device_error();
  LogFPCommand("generalerror");
  return result;
}

void currentcach(double& amount, std::string& reply) {
  if (!run(&DeviceRoutines::ComCurrentCach, reply, amount)) reply.clear();
  const bool tremol = CurrentFamily().tremol;
  const char sep = tremol ? ';' : ',';
  // A copy, because TREMOL's branch below puts field 2 into reply while field 9 is still to be
  // read.
  const std::string text = reply;
  // Replaces whatever the routine stored in amount: the figure comes from field 2 of the reply, as
  // a decimal number in every family.
  amount = FieldNumber(text, 2, sep);
  if (tremol) {
    DeviceSums[0] = amount;
    reply = reply_field(text, 2, sep);
    DeviceSums[2] = FieldNumber(text, 9, sep);
  }
  LogFPCommand("currentcach");
}

// The figure the device reports goes to DeviceAmount, not back through amount. A cleared reply has
// no "P", so DeviceAmount then keeps its earlier value.
void cachinput(std::string& reply, double amount) {
  if (!run(&DeviceRoutines::ComCachInput, reply, amount)) reply.clear();
  ParseCashReply(reply);
  LogFPCommand("cachinput");
}

void readtxgroups(std::string& reply) {
  run(&DeviceRoutines::ComReadTaxGroups, reply);
  ParseTaxGroups(reply);
  LogFPCommand("readtxgroups");
}

void getopinfo(int32_t op, std::string& reply) {
  // An operator code in the current document overrides op; 0 there means that none is set.
  const int32_t asked = data::CurrentDocument.DeviceOperatorCode != 0 ? data::CurrentDocument.DeviceOperatorCode : op;
  run(&DeviceRoutines::ComGetOpInfo, asked, reply);
  LogFPCommand("getopinfo");
}

// Goes through routine because run drops the return value. The number is 0 when the set has no
// such routine.
int32_t getlastdocno() {
  const auto* f = routine(&DeviceRoutines::ComGetLastDocNo);
  const int32_t n = f ? (*f)() : 0;
  LogFPCommand("getlastdocno");
  return n;
}

// The caller gets no text back: the result is left in the serial and fiscal memory numbers.
void getdisgnosticinfo(int32_t mode) {
  std::string reply;
  run(&DeviceRoutines::ComGetDiagnosticInfo, mode, reply);
  ParseDiagnostic(reply, mode);
  LogFPCommand("getdisgnosticinfo");
}

void setoppassword(int32_t op, const std::string& oldPassword, const std::string& newPassword) {
  run(&DeviceRoutines::ComSetOpPassword, op, oldPassword, newPassword);
  LogFPCommand("setoppassword");
}

void setopname(int32_t op, const std::string& name, const std::string& text) {
  run(&DeviceRoutines::ComSetOpName, op, name, text);
  LogFPCommand("setopname");
}

void readnapdata(std::string& text) {
  // text is the request on the way in and the reply on the way out, so the kind is saved before
  // the routine overwrites it.
  const std::string kind = text;
  run(&DeviceRoutines::ComReadNapData, text);
  ParseNapData(text, kind);
  LogFPCommand("readnapdata");
}

void openstornocheck(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                     const std::string& invoiceNumber, const std::string& unp,
                     const std::string& reversedNumber, const std::string& reversedUnp,
                     const std::string& reversedDateTime, const std::string& fiscalMemory,
                     const std::string& reason, int32_t& receiptNo, int32_t& stornoNo) {
  const uint32_t requests = RequestsWritten;
  run(&DeviceRoutines::ComOpenStornoCheck, op, password, till, invoice, invoiceNumber, unp, reversedNumber,
      reversedUnp, reversedDateTime, fiscalMemory, reason, receiptNo, stornoNo);
  // A storno receipt opens the program's view in the same way as a sale does.
  KeepReceiptView(requests, view_receipt_opened);
  LogFPCommand("openstornocheck");
}

void openfiscalcheck(uint8_t op, const std::string& password, uint8_t till, uint8_t invoice,
                     const std::string& unp, int32_t& receiptNo, int32_t& fiscalNo) {
  const uint32_t requests = RequestsWritten;
  run(&DeviceRoutines::ComOpenFiscalCheck, op, password, till, invoice, unp, receiptNo, fiscalNo);
  KeepReceiptView(requests, view_receipt_opened);
  LogFPCommand("openfiscalcheck");
}

void closefiscalcheck(int32_t& receiptNo, int32_t& second) {
  const uint32_t requests = RequestsWritten;
  run(&DeviceRoutines::ComCloseFiscalCheck, receiptNo, second);
  KeepReceiptView(requests, view_receipt_closed);
  LogFPCommand("closefiscalcheck");
}

void sell(const std::string& item, const std::string& text2, const std::string& taxGroup, double price,
          double quantity, const std::string& prefix, const std::string& discount, int32_t department) {
  const uint32_t requests = RequestsWritten;
  run(&DeviceRoutines::ComSell, item, text2, taxGroup, price, quantity, prefix, discount, department);
  // TREMOL is sent the price without its sign.
  const bool unsigned_price = CurrentFamily().tremol;
  KeepReceiptView(requests, [&](ReceiptFigures& v) { view_sale_line(v, price, quantity, discount, unsigned_price); });
  LogFPCommand("sell");
}

void maketotal(const std::string& t1, const std::string& t2, const std::string& letter, double amount,
               char& status, double& remaining) {
  const uint32_t requests = RequestsWritten;
  // Read before the call, because the routine receives status by reference and may change it.
  const bool pays_rest = status == '\x01';  // a storno total: the rest, in cash
  run(&DeviceRoutines::ComMakeTotal, t1, t2, letter, amount, status, remaining);
  // TREMOL's device total is a subtotal: nothing is paid by it.
  const bool subtotal = target() == Target::kDevice && CurrentFamily().tremol;
  // For a TREMOL subtotal the step changes nothing, but KeepReceiptView still runs, so that
  // ReceiptViewIfTaken describes this command and not the one before.
  KeepReceiptView(requests, [&](ReceiptFigures& v) {
    if (!subtotal) view_total(v, amount, pays_rest);
  });
  LogFPCommand("maketotal");
}

void makepayment(const std::string& t1, const std::string& t2, const std::string& letter, double amount,
                 char& status) {
  // A set without the routine leaves ReceiptView and ReceiptViewIfTaken both alone, unlike the
  // other receipt operations, which work out the second one regardless.
  const uint32_t requests = RequestsWritten;
  // A device-only operation: the emulator's view follows its own figures.
  if (run(&DeviceRoutines::ComMakePayment, t1, t2, letter, amount, status))
    KeepReceiptView(requests, [&](ReceiptFigures& v) { view_payment(v, amount); });
  LogFPCommand("makepayment");
}

void printfiscaktext(const std::string& text) {
  run(&DeviceRoutines::ComPrintFiscalText, text);
  LogFPCommand("printfiscaktext");
}

void opennonfidcalcheck(int32_t counter, uint8_t& status) {
  run(&DeviceRoutines::ComOpenNonFiscalCheck, counter, status);
  LogFPCommand("opennonfidcalcheck");
}

void printnonfiscaltext(const std::string& text) {
  run(&DeviceRoutines::ComPrintNonFiscalText, text);
  LogFPCommand("printnonfiscaltext");
}

void closenonfiscalcheck(int32_t& number) {
  run(&DeviceRoutines::ComCloseNonFiscalCheck, number);
  LogFPCommand("closenonfiscalcheck");
}

void displaytext(uint8_t line, const std::string& text) {
  run(&DeviceRoutines::ComDisplayText, line, text);
  LogFPCommand("displaytext");
}

void waitlines(int32_t count) {
  run(&DeviceRoutines::Delay, count);
  LogFPCommand("waitlines");
}

// ---- Unlogged routines ----

int32_t FPReadCheckValue() {
  // When the routine is missing the stored value is returned, and on a device the no-response flag
  // is raised as well.
  const auto* f = routine(&DeviceRoutines::ComReadParam70);
  return f ? (*f)() : CurrentCheckValue;
}

void FPSetInvoiceClient(const std::string& eik, const std::string& vatNumber, const std::string& seller,
                        const std::string& receiver, const std::string& clientName, const std::string& address) {
  run(&DeviceRoutines::ComSetInvoiceClient, eik, vatNumber, seller, receiver, clientName, address);
}

void FPReadDepartments(std::string& list) { run(&DeviceRoutines::ComReadDepartments, list); }

// Tells whether the quantity survives being written with the decimals this family and department
// allow. With 2 decimals 1.250 goes out as 1.25 and is kept, while 1.234 reads back as 1.23 and is
// not. decimals is set in every case, to 3 when no device is used.
bool SaleQuantityKept(double quantity, int32_t department, int32_t& decimals) {
  decimals = 3;
  if (target() != Target::kDevice) return true;
  decimals = SaleQuantityDecimals(CurrentFamily(), department);
  // The quantity the device reads from its sale line against the basket's.
  const double kept = data::RoundFloat(3, quantity);
  // The tolerance takes up rounding in the doubles; a real loss is at least 0.001, far above it.
  return std::fabs(read_decimal(fixed_text(kept, decimals)) - kept) < 1e-9;
}

// A set without the routine gives 0, the same as a routine that returns 0.
int32_t FPGetOpenDocumentKind() {
  const auto* f = routine(&DeviceRoutines::ComStatusLevel);
  return f ? (*f)() : 0;
}

// Asks a different routine from FPGetOpenDocumentKind, so a set may support one and not the other.
// A missing routine counts as no open document.
bool FPHasOpenDocument() {
  const auto* f = routine(&DeviceRoutines::OpenDocumentLevel);
  return f && (*f)() != 0;
}

int32_t FPPaperState() {
  const auto* f = routine(&DeviceRoutines::ComPaperState);
  return f ? (*f)() : 0;
}

// Does nothing unless the emulator is the current target, so callers need not test the mode.
void FPResetEmulatorTape() {
  if (target() == Target::kEmulator) EmuResetBlockedFlag();
}

void FPCountEmulatedDocument(int32_t actionCode) {
  if (target() == Target::kEmulator) EmuCountDocument(actionCode);
}

// An empty reply also clears DeviceSums, since ParseTaxSums starts by filling it with zeros.
void FPReadTaxSums(std::string& reply) {
  run(&DeviceRoutines::ComReadTaxSums, reply);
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
  // The tax sums are read before the cash figure, and the order shows in DeviceSums: TREMOL's
  // currentcach then replaces entries 0 and 2.
  FPReadTaxSums(sums);
  // Stands when PrinterFamily has no format row, as there is then no known way to read the figure.
  text = "няма сведения"_cp;
  if (const ReplyFormat* f = CurrentFormat()) {
    std::string reply;
    // The three ways all leave the figure in DeviceAmount, which is turned into text after the
    // switch. currentcach gets DeviceAmount itself as its output argument for that reason.
    switch (f->cash_figure) {
      case CashFigure::kCurrentCash: currentcach(DeviceAmount, reply); break;
      case CashFigure::kCashInput: cachinput(reply, 0); break;
      case CashFigure::kNapData:
        // readnapdata takes the kind from the same string it answers in, and "4" is the kind whose
        // reply sets DeviceAmount.
        reply = "4";
        readnapdata(reply);
        break;
    }
    text = data::FloatToStrTrimmed(DeviceAmount);
  }
  donefp();
}

}  // namespace orvel::device
