/*
 * Plays a fiscal device on a text tape: the receipt routines write their lines through the one
 * EmulatorState, while the document counters live in globals that outlast it. EmuInit has to run
 * first, since without the state nothing is written. A receipt then goes from header to sale
 * lines, to total and payments, to epilogue; sales and payments add to the sums in the state, and
 * the epilogue compares them. A failed write is remembered in WriteError and raised by check_io,
 * by EmuDone or by the service receipt's closing. FillEmulatorRoutines binds the routines to the
 * operation table.
 */
#include "device/emulator.h"

#include <cmath>

#include "data/dates.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/command_support.h"
#include "device/families.h"
#include "device/operations.h"
#include "device/wait.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/application.h"

namespace orvel::device {

using data::CurrentDocument;
using data::IntToStrZeroPad;

std::unique_ptr<FP_EmulatorType> EmulatorState;
std::array<EmuPaymentEntry, kMaxEmuPayments> EmuPaymentTable{};
int32_t EmuPaymentCount = 0;
int32_t DocumentJournalRow = 0;
int32_t SaleLineMode = 0;

namespace {


// x with two decimals, never "-0.00".
std::string fixed2(double x) { return fixed_text(x, 2); }

// Right-aligned in 8 characters with 2 decimals.
std::string amount8(double x) {
  std::string s = fixed2(x);
  // A text already longer than 8, such as "123456.78", stays whole, so a wide amount shifts the
  // line instead of losing digits.
  if (s.size() < 8) s.insert(0, 8 - s.size(), ' ');
  return s;
}

std::string trimmed_number(double x) { return data::FloatToStrTrimmed(x); }

std::string date_time_line() {
  const platform::SYSTEMTIME now = platform::GetLocalTime();
  return "Дата:"_cp + data::FormatDateTimeRec(now, 3, ".") + " Час:"_cp + data::FormatTimeRec(now, 1, ":");
}

// Drops WriteLine's result: a failure stays in WriteError until check_io or EmuDone raises it, so
// a routine that has to report it soon must call check_io after its lines.
void write(const std::string& line) {
  if (EmulatorState) EmulatorState->WriteLine(line);
}

// A write error noticed at a header, an epilogue, cash in/out or donefp.
void check_io() {
  if (EmulatorState && EmulatorState->WriteError) {
    // Cleared before the error is raised, because EmuDone tests the same flag and would report the
    // same failure again.
    EmulatorState->WriteError = false;
    data::FatalError(data::kErrWriteFile, EmulatorState->TapeFileName);
  }
}

// UNPNumberText is itself the counter: it is read, raised by one and written back with seven
// digits, so "0000041" becomes "0000042".
void start_document() {
  ++DocNumber;
  int32_t n = 0;
  int code = 0;
  data::StrToIntTrim(UNPNumberText, n, code);
  // The sum is taken in 64 bits, since adding 1 to the largest int32_t would overflow.
  UNPNumberText = IntToStrZeroPad(static_cast<int64_t>(n) + 1, 7);
}

// Stores ReceiptCounter as it stands, so a caller that raises the counter has to do so before this
// call.
void store_receipt_counter() {
  if (DocumentJournalRow < data::document_counters::kFirstDeviceRow) return;
  data::VDiskSetCell(data::document_counters::kFile, DocumentJournalRow, data::document_counters::kDocumentCounter,
                     IntToStrZeroPad(ReceiptCounter, 7));
}

// When the table is found neither on the virtual disk nor as a file, EmuPaymentCount stays 0 and
// the next EmuInit tries again.
void load_payment_table() {
  const std::string table = data::payment_kinds::kFile;
  if (!data::VDiskContains(table) && !platform::file_exists(table)) return;
  if (!data::VDiskOpenTable(table)) return;
  data::VTableObj& t = *data::CurrentVTable;
  // Rows count from 1. The loop ends at the last row or when the array is full; rows skipped below
  // use up no entry.
  for (int32_t row = 1; row <= t.LastRecord && EmuPaymentCount < kMaxEmuPayments; ++row) {
    std::string name, code;
    t.GetCell(row, data::payment_kinds::kName, name);
    t.GetCell(row, data::payment_kinds::kCode, code);
    name = data::TrimStr(name);
    code = data::TrimStr(code);
    if (name.empty() || code.empty()) continue;
    const char c = code[0];
    if (!data::IsCardPaymentCode(c)) continue;
    // Thirty characters is also the width of the label column on EmuMakeTotal's payment lines, so
    // a stored name is not cut again there.
    EmuPaymentTable[EmuPaymentCount++] = {c, name.substr(0, std::min<std::size_t>(name.size(), 30))};
  }
  // Pairs with the VDiskOpenTable above, so the loop must not return early.
  data::VDiskPopCurrent();
}

// An empty letter counts as 'P'. A card code without a table entry and an unknown letter both give
// an empty name, and the payment line then shows blanks before its amount.
std::string payment_name(const std::string& letter) {
  const char c = letter.empty() ? 'P' : letter[0];
  if (data::IsCardPaymentCode(c)) {
    std::string name;
    // The loop does not stop at a match, so when two entries share a code the later one gives the
    // name.
    for (int32_t i = 0; i < EmuPaymentCount; ++i)
      if (EmuPaymentTable[i].Code == c) name = EmuPaymentTable[i].Name;
    return name;
  }
  switch (c) {
    case 'C': return "С ЧЕК"_cp;
    case 'N': return "КРЕДИТ"_cp;
    case 'P': return "В БРОЙ"_cp;
    default: return {};
  }
}

std::string counter_line(int32_t number, int32_t items) {
  return IntToStrZeroPad(number, 6) + std::string(20, ' ') + std::to_string(items) + " артикул(а)"_cp;
}

// The header lines of a service receipt and of service cash in/out.
void write_service_header() {
  write("     --ЗАГЛАВНА ЧАСТ--"_cp);
  write("- каса "_cp + IntToStrZeroPad(data::CashRegisterNumber, 4));
  write("- оператор_име "_cp + CurrentDocument.OperatorName);
  write("- индекс "_cp + IntToStrZeroPad(CurrentDocument.OperatorCode, 7));
}

// Needs an existing EmulatorState, which both callers check. The sums are only read here; they
// stay until the next ResetReceipt.
void receipt_epilogue(int32_t number, bool cancelled) {
  FP_EmulatorType& e = *EmulatorState;
  e.ReceiptOpen = false;
  // AdjustmentSum is negative for discounts: sales 10.00, adjustment -1.00 and 20.00 paid give 20
  // - 10 + 1 = 11.00, printed as change. With 5.00 paid the result is -4.00, printed with its sign
  // as the unpaid rest.
  const double difference = e.PaidSum - e.SalesSum - e.AdjustmentSum;
  // The sums are doubles added up line by line, so a difference of up to 0.001 is taken as
  // rounding and prints nothing.
  if (std::fabs(difference) > 0.001) {
    const std::string dashes(33, '-');
    write(dashes);
    write(pad(difference < 0 ? "НЕПЛАТЕН ОСТАТЪК"_cp : "РЕСТО"_cp, 26) + amount8(difference));
    write(dashes);
  }
  write("   --- Текст Епилог --"_cp);
  write(counter_line(number, e.ItemCount));
  write(date_time_line());
  if (cancelled) {
    write("----");
    write("АНУЛИРАН БОН - НЕ СЕ ДЪЛЖИ ПЛАЩАНЕ"_cp);
    write("----");
  }
  write("ЕМУЛИРАН БОН - НЕ ПОДЛЕЖИ НА ПЕЧАТ И ЗАПИС"_cp);
  write("*RS*");
  check_io();
}

}  // namespace

// Leaves ReceiptOpen and WriteError alone: the fiscal and storno openings set ReceiptOpen after
// this call, and an unreported failure must survive the start of a new receipt.
void FP_EmulatorType::ResetReceipt() {
  TotalPrinted = false;
  ItemCount = 0;
  PaidSum = SalesSum = AdjustmentSum = 0;
}

// A later success does not clear WriteError, so one failed line among good ones is still known at
// the next check_io.
bool FP_EmulatorType::WriteLine(const std::string& line) {
  if (!Tape.Writer.write_line(line)) {
    WriteError = true;
    return false;
  }
  return true;
}

void EmuInit() {
  // A second call while the state exists keeps the open tape and what is on it; at most the
  // payment table is loaded.
  if (!EmulatorState) {
    // Built in a local pointer and moved to EmulatorState only once the tape is created, so after
    // a failed creation the other routines still find no state.
    auto e = std::make_unique<FP_EmulatorType>();
    e->TapeFileName = kEmulatorTapeFile;
    e->SavedAttributes = data::NormalAttributes;
    data::AssignTextKeepAttr(e->Tape, e->TapeFileName, e->SavedAttributes);
    if (!e->Tape.Writer.create(e->TapeFileName)) {
      data::FatalError(data::kErrOpenFile, e->TapeFileName);
      return;
    }
    e->ResetReceipt();
    EmulatorState = std::move(e);
  }
  if (EmuPaymentCount == 0) load_payment_table();
}

// Both paths move the state out before closing the tape, so EmulatorState is already empty when
// FatalError is called, and a repeated call does nothing.
void EmuDone() {
  if (!EmulatorState) return;
  if (EmulatorState->WriteError) {
    // Close first so the file keeps its attributes when the program ends here.
    std::unique_ptr<FP_EmulatorType> e = std::move(EmulatorState);
    data::CloseFileRestoreAttr(e->Tape, e->SavedAttributes);
    data::FatalError(data::kErrWriteFile, e->TapeFileName);
    return;
  }
  std::unique_ptr<FP_EmulatorType> e = std::move(EmulatorState);
  data::CloseFileRestoreAttr(e->Tape, e->SavedAttributes);
}

void EmuResetBlockedFlag() {
  if (platform::file_exists(kEmulatorTapeFile)) platform::delete_file(kEmulatorTapeFile);
}

void EmuOpenFiscalReceipt(uint8_t till, const std::string& unp, int32_t& receiptNo, int32_t& fiscalNo) {
  if (!EmulatorState) return;
  start_document();
  write("  ПЕЧАТ И ЗАПИС СА БЛОКИРАНИ"_cp);
  write("     --ЗАГЛАВНА ЧАСТ--"_cp);
  write("- каса "_cp + IntToStrZeroPad(till, 4));
  write("- оператор_име "_cp + CurrentDocument.OperatorName);
  write("- оп. код в принтера "_cp + IntToStrZeroPad(CurrentDocument.DeviceOperatorCode, 4));
  write("Док "_cp + IntToStrZeroPad(DocNumber, 7));
  write("УНП "_cp + unp);
  check_io();
  // The counters are handed out without being raised here; EmuCountDocument raises them. The
  // storno and service openings raise ReceiptCounter themselves.
  receiptNo = ReceiptCounter;
  fiscalNo = FiscalReceiptCounter;
  store_receipt_counter();
  EmulatorState->ResetReceipt();
  EmulatorState->ReceiptOpen = true;
}

void EmuOpenStornoReceipt(uint8_t till, const std::string& reversedUnp, const std::string& reversedDateTime,
                          const std::string& fiscalMemory, const std::string& reason, int32_t& receiptNo) {
  if (!EmulatorState) return;
  start_document();
  write("");
  write("     --ЗАГЛАВИЕ СТОРНО--"_cp);
  write("- каса "_cp + IntToStrZeroPad(till, 4));
  write("- оператор_име "_cp + CurrentDocument.OperatorName);
  write("- СТОРНО "_cp);
  write("причина - "_cp + reason);
  write("дата/час - "_cp + reversedDateTime);
  write("ф.модул - "_cp + fiscalMemory);
  write("УНП "_cp + reversedUnp);
  check_io();
  // Raised before receiptNo is taken, so the storno gets a new number: a counter of 41 becomes 42,
  // and 42 is returned.
  ++ReceiptCounter;
  ++StornoReceiptCounter;
  receiptNo = ReceiptCounter;
  EmulatorState->ResetReceipt();
  EmulatorState->ReceiptOpen = true;
}

// Prints the sale and its discount first, then adds both to the receipt sums that EmuMakeTotal and
// the epilogue read.
void EmuSaleLine(const std::string& item, const std::string& taxGroup, double price, double quantity,
                 const std::string& prefix, const std::string& discount) {
  if (!EmulatorState) return;
  FP_EmulatorType& e = *EmulatorState;
  const std::string name30 = pad(item, 30);
  const double amount = data::RoundFloat(2, price * quantity);
  // Quantity 3 at 1.50 takes two lines: the name alone, then the multiplication padded to 30 and
  // the amount 4.50. Both forms thus put the amount in the same column.
  if (quantity == 1) {
    write(name30 + amount8(amount) + " " + taxGroup);
  } else {
    write(name30);
    write(pad(prefix + " " + trimmed_number(quantity) + " x " + trimmed_number(price) + " = ", 30) +
          amount8(amount) + " " + taxGroup);
  }
  double adjustment = 0;
  // In any other mode no discount is printed and adjustment stays 0, so the sums carry the full
  // line amount.
  if (SaleLineMode == 0) {
    std::string text;
    double value = 0, total = 0;
    data::DiscountCommandText(discount, CurrentFamily().texts, text, value, total);
    value = data::RoundFloat(2, value);
    if (!text.empty()) {
      // After the sign is turned, a value of 0 or less is labelled as a discount and a positive
      // one as a surcharge, which matches the signs AdjustmentSum keeps.
      value = -value;
      const std::string label = pad(value <= 0 ? "отстъпка"_cp : "надбавка"_cp, 30);
      // A discount text starting with 'a' gives the amount itself; otherwise value is a percentage
      // of the line. With value -10 on a line of 25.00 the result is 25 * -10 / 100 = -2.50.
      const double raw = !discount.empty() && discount[0] == 'a' ? value : amount * value / 100;
      // The printed text is the amount that counts, so the sums carry exactly
      // what the tape shows.
      const std::string printed = amount8(raw);
      int code = 0;
      data::StrToFloatTrim(printed, adjustment, code);
      write(label + printed + " " + taxGroup);
    }
  }
  e.SalesSum += amount;
  e.AdjustmentSum += adjustment;
  // Counts sale lines, not pieces: a line with quantity 3 adds one to the count in the epilogue.
  ++e.ItemCount;
}

void EmuMakeTotal(const std::string& letter, double amount) {
  if (!EmulatorState) return;
  FP_EmulatorType& e = *EmulatorState;
  // Only the first payment of a receipt prints the total and starts PaidSum from 0. A total of
  // 30.00 paid as 10.00 and 20.00 gives one total line, two payment lines and a PaidSum of 30.00.
  if (!e.TotalPrinted) {
    e.PaidSum = 0;
    write(std::string(29, '-') + "+" + std::string(10, '-'));
    write(pad("ОБЩА СУМА"_cp, 30) + amount8(e.SalesSum + e.AdjustmentSum));
    e.TotalPrinted = true;
  }
  write(pad(payment_name(letter), 30) + amount8(amount));
  e.PaidSum += amount;
}

// The "#" counts towards the 31, so at most 30 characters of the text are kept.
void EmuFiscalText(const std::string& text) { write(pad("#" + text, 31)); }
void EmuNonFiscalText(const std::string& text) { write(pad("#" + text, 31)); }

void EmuCloseFiscalReceipt(int32_t number) {
  if (!EmulatorState) return;
  receipt_epilogue(number, false);
}

void EmuCancelFiscalReceipt(std::string& reply) {
  // Emptied before the state is checked, so the caller gets "" outside a bracket too.
  reply.clear();
  if (!EmulatorState) return;
  receipt_epilogue(ReceiptCounter, true);
}

void EmuOpenNonFiscalReceipt() {
  if (!EmulatorState) return;
  start_document();
  write_service_header();
  check_io();
  // Raised first and stored next, so the table receives the new number, the same counter the
  // closing lines print.
  ++ReceiptCounter;
  store_receipt_counter();
  EmulatorState->ResetReceipt();
}

void EmuCloseNonFiscalReceipt() {
  if (!EmulatorState) return;
  FP_EmulatorType& e = *EmulatorState;
  // Each write is checked at once: the rest of the epilogue is not written
  // after a failure.
  auto line = [&](const std::string& text) {
    if (!e.WriteLine(text)) {
      // The failure is reported right here; left set, the flag would make EmuDone raise it again.
      e.WriteError = false;
      data::FatalError(data::kErrWriteFile, e.TapeFileName);
      return false;
    }
    return true;
  };
  const double difference = e.PaidSum - e.SalesSum - e.AdjustmentSum;
  // Returns only when the line was due and could not be written; without a difference nothing is
  // written and the epilogue goes on.
  if (std::fabs(difference) > 0.001 && !line(pad("РЕСТО"_cp, 30) + amount8(difference))) return;
  if (!line("   --- Текст Епилог --"_cp)) return;
  if (!line(counter_line(ReceiptCounter, e.ItemCount))) return;
  if (!line(date_time_line())) return;
  if (!line(" СЛУЖЕБЕН ЕМУЛИРАН БОН"_cp)) return;
  line("*RS*");
}

void EmuCashInOut(std::string& reply, std::size_t maxLength, double amount, bool decimal_amount) {
  // Without a state, reply stays as the caller passed it.
  if (!EmulatorState) return;
  write_service_header();
  write((amount >= 0 ? "служебно въведени: "_cp : "служебно изведени: "_cp) + trimmed_number(amount));
  write("   --- Текст Епилог --"_cp);
  write("Номер "_cp + IntToStrZeroPad(ReceiptCounter, 7));
  write(date_time_line());
  write(" - СЛУЖЕБНА СУМА -"_cp);
  write("*RS*");
  check_io();
  EmulatorState->ResetReceipt();
  // The reply carries the amount in the unit the family's reply parser reads,
  // so the amount read back is the amount given (a cash-out keeps its sign in
  // front).
  std::string value;
  if (decimal_amount) {
    value = fixed2(amount);
  } else {
    // Works in hundredths: -12.5 becomes -1250 and the reply "P,-0001250", as only the absolute
    // value is padded with zeros. With decimal_amount the same sum gives "P,-12.50".
    const double cents = std::nearbyint(amount * 100);
    // Converting a double that int64_t cannot hold is undefined, so such amounts, infinities and
    // NaN become 0. The limit 9e15 lies just below 2^53, up to which a double holds every whole
    // number exactly.
    const int64_t n = std::isfinite(cents) && std::fabs(cents) < 9e15 ? static_cast<int64_t>(cents) : 0;
    value = (n < 0 ? "-" : "") + IntToStrZeroPad(n < 0 ? -n : n, 7);
  }
  reply = "P," + value;
  if (reply.size() > maxLength) reply.resize(maxLength);
}

void EmuCountDocument(int32_t actionCode) {
  ++ReceiptCounter;
  if (actionCode == 1 || actionCode == 2) ++FiscalReceiptCounter;
}

int32_t EmuGetLastDocNo() { return DocNumber; }
std::string EmuGetLastNumberText() { return UNPNumberText; }

std::string EmuGetDateTimeText() { return data::DateTimeStr(platform::GetLocalTime()); }
std::string EmuGetDateText() { return data::FormatDateTimeRec(platform::GetLocalTime(), 3, "."); }
std::string EmuGetFiscalTransaction() { return {}; }
std::string EmuGetOperatorInfo() { return "1,1,0,0,0,0,"; }

std::string EmuGetDiagnosticInfo(std::size_t maxLength) {
  std::string reply = "Emulated_FP,1218BG 1218 HHMM,0000,00000000,00000000,00000000";
  if (reply.size() > maxLength) reply.resize(maxLength);
  return reply;
}

std::string EmuReadTaxGroups() { return "0,20,20,9,1,2,3,4"; }

void WaitTicks(int32_t n) {
  // A negative n would turn into a huge unsigned wait, -1 into 4294967295 milliseconds, so it
  // returns at once instead.
  if (n >= 0) wait_processing_messages(static_cast<uint32_t>(n));
}

void EmuSetOperator() {}

// The lambdas fit the emulator's routines to the member signatures and drop the parameters it does
// not use. Dropped output parameters, such as the char& and double& of ComMakeTotal, keep the
// caller's values, so a caller must set them beforehand.
void FillEmulatorRoutines(DeviceRoutines& r) {
  constexpr std::size_t kMaxReply = 255;
  r.ComInitFP = EmuInit;
  r.ComDoneFP = EmuDone;
  r.ComGetFiscalTransaction = [](std::string& reply) { reply = EmuGetFiscalTransaction(); };
  r.ComGetLastError = [](std::string& text) { text = IntToStrZeroPad(DocNumber, 7); };
  r.ComGetLastShortUNP = [](std::string& text) { text = EmuGetLastNumberText(); };
  r.ComGetDate = [](std::string& dateTime) { dateTime = EmuGetDateTimeText(); };
  r.ComCancelFiscalCheck = EmuCancelFiscalReceipt;
  r.ComCurrentCach = [](std::string&, double) {};
  // The unit is asked for at each call, not when the table is filled, so it follows the family in
  // use at that moment.
  r.ComCachInput = [](std::string& reply, double amount) {
    EmuCashInOut(reply, kMaxReply, amount, cash_reply_decimals());
  };
  r.ComReadTaxGroups = [](std::string& reply) { reply = EmuReadTaxGroups(); };
  r.ComGetOpInfo = [](int32_t, std::string& reply) { reply = EmuGetOperatorInfo(); };
  r.ComGetLastDocNo = EmuGetLastDocNo;
  r.ComGetDiagnosticInfo = [](int32_t, std::string& reply) { reply = EmuGetDiagnosticInfo(kMaxReply); };
  r.ComSetOpName = [](int32_t, const std::string&, const std::string&) { EmuSetOperator(); };
  r.ComReadNapData = [](std::string& text) { text = EmuGetDateText(); };
  r.ComOpenStornoCheck = [](uint8_t, const std::string&, uint8_t till, uint8_t, const std::string&,
                            const std::string&, const std::string&, const std::string& reversedUnp,
                            const std::string& reversedDateTime, const std::string& fiscalMemory,
                            const std::string& reason, int32_t& receiptNo, int32_t&) {
    EmuOpenStornoReceipt(till, reversedUnp, reversedDateTime, fiscalMemory, reason, receiptNo);
  };
  r.ComOpenFiscalCheck = [](uint8_t, const std::string&, uint8_t till, uint8_t, const std::string& unp,
                            int32_t& receiptNo, int32_t& fiscalNo) {
    EmuOpenFiscalReceipt(till, unp, receiptNo, fiscalNo);
  };
  // receiptNo serves as input here: the epilogue prints the number the caller passes, and neither
  // parameter is changed.
  r.ComCloseFiscalCheck = [](int32_t& receiptNo, int32_t&) { EmuCloseFiscalReceipt(receiptNo); };
  r.ComSell = [](const std::string& item, const std::string&, const std::string& taxGroup, double price,
                 double quantity, const std::string& prefix, const std::string& discount,
                 int32_t) { EmuSaleLine(item, taxGroup, price, quantity, prefix, discount); };
  r.ComMakeTotal = [](const std::string&, const std::string&, const std::string& letter, double amount, char&,
                      double&) { EmuMakeTotal(letter, amount); };
  r.ComPrintFiscalText = EmuFiscalText;
  r.ComOpenNonFiscalCheck = [](int32_t, uint8_t&) { EmuOpenNonFiscalReceipt(); };
  r.ComPrintNonFiscalText = EmuNonFiscalText;
  r.ComCloseNonFiscalCheck = [](int32_t&) { EmuCloseNonFiscalReceipt(); };
  r.Delay = WaitTicks;
}

}  // namespace orvel::device
