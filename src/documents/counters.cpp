#include "documents/counters.h"

#include <cstdint>
#include <vector>

#include "data/dates.h"
#include "data/data_dirs.h"
#include "data/definitions.h"
#include "data/disk_table.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/numbering_word.h"
#include "data/registers.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/emulator.h"
#include "device/families.h"
#include "device/operations.h"
#include "mainwindow/dialogs/question_form.h"
#include "documents/text_fields.h"
#include "documents/work_registers.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::documents {

std::string NewUNPSequence;
int32_t SuptoNumber = 0;
int64_t InvoiceNumber = 0;
int32_t ReceiptNumber = 0;
int32_t CommittedSuptoNumber = 0;
int32_t CommittedReceiptNumber = 0;

namespace {

using data::CurrentDocument;

// The longest device serial an УНП can carry.
constexpr std::size_t kMaxDeviceSerial = 8;

namespace counters = data::document_counters;

const std::string kZeroSequence = "0000000";
const std::string kOtherSetMask = "U???_18_1.TLK";

// The device's last short УНП as CheckUNPWithDevice last read it.
std::string last_device_sequence;

std::string DeviceSerial() { return data::TrimStr(data::FDSerial); }

std::string today() {
  std::string date, time;
  data::GetDateTimeStrs(0, date, time);
  return date;
}

// The device's row: the first data row whose column 4 begins with the word
// serial; 0 when none.
int32_t FindDeviceRow(data::VTableObj& t, const std::string& serial) {
  for (int32_t row = kFirstCountersRow; row <= t.LastRecord && !data::ErrorPending(); ++row) {
    std::string cell;
    t.GetCell(row, counters::kDeviceSerial, cell);
    const std::vector<std::string> words = SplitWords(cell);
    if (!words.empty() && words.front() == serial) return row;
  }
  return 0;
}

// Field n (from 1) of column 4 without its letter, as a number; 0 when the
// field is missing or no number.
int64_t CounterField(const std::vector<std::string>& words, std::size_t n, char letter) {
  if (words.size() < n) return 0;
  std::string field = words[n - 1];
  if (!field.empty() && field[0] == letter) field.erase(0, 1);
  int64_t value = 0;
  int code = 0;
  data::StrToInt64Trim(field, value, code);
  return code == 0 && !field.empty() ? value : 0;
}

int32_t AsInt32(int64_t n) {
  return n >= INT32_MIN && n <= INT32_MAX ? static_cast<int32_t>(n) : 0;
}

void ReadCounters(data::VTableObj& t, int32_t row) {
  std::string cell;
  t.GetCell(row, counters::kUnpCounter, cell);
  cell = data::TrimStr(cell);
  device::UNPNumberText = cell.empty() ? kZeroSequence : cell;
  t.GetCell(row, counters::kDocumentCounter, cell);
  device::DocNumber = AsInt32(LeadingNumber(cell));
  t.GetCell(row, counters::kDeviceSerial, cell);
  const std::vector<std::string> words = SplitWords(cell);
  SuptoNumber = AsInt32(CounterField(words, 2, 'S'));
  InvoiceNumber = CounterField(words, 3, 'F');
  ReceiptNumber = AsInt32(CounterField(words, 4, 'R'));
  CommittedSuptoNumber = SuptoNumber;
  CommittedReceiptNumber = ReceiptNumber;
  device::DocumentJournalRow = row;
}

// Column 4 of the device's row.
std::string SerialAndCounters(const std::string& serial) {
  return serial + " S" + data::IntToStrZeroPad(SuptoNumber, 7) + " F" + data::IntToStrZeroPad(InvoiceNumber, 10) +
         " R" + data::IntToStrZeroPad(ReceiptNumber, 7);
}

// The counter an A4 number text belongs to, and its number: 'F' for "ф." + n
// (an invoice) and "к." + n (a credit note, numbered with the invoices), 'R'
// for "р." + n (a receipt) and "с." + n (a storno receipt, numbered with the
// receipts); 0 for any other text.
char A4CounterOf(const std::string& text, int64_t& n) {
  if (text.size() < 3 || text[1] != '.') return 0;
  const std::string digits = data::TrimStr(text.substr(2));
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return 0;
  n = LeadingNumber(digits);
  const char kind = data::UpCaseCp1251(text[0]);
  if (kind == "Ф"_cp[0] || kind == "К"_cp[0]) return 'F';
  if (kind == "Р"_cp[0] || kind == "С"_cp[0]) return 'R';
  return 0;
}

// The document's A4 number raises its counter to it, so that no A4 number is
// given twice; a number below the counter (taken from a reference) leaves the
// counter where it is.
void TakeA4Number() {
  int64_t n = 0;
  switch (A4CounterOf(CurrentDocument.InvoiceNumberText, n)) {
    case 'F':
      if (n > InvoiceNumber) InvoiceNumber = n;
      break;
    case 'R':
      if (n > ReceiptNumber) ReceiptNumber = AsInt32(n);
      break;
    default: break;
  }
}

// The period files of register 601 in REGS ("RF_YYMM.TLK"), in the program's
// form.
std::vector<std::string> InvoiceRegisterFiles() {
  std::vector<std::string> names;
  for (const platform::DirEntry& e : platform::list_directory(data::RegsDirName)) {
    const std::string upper = data::UpperCaseStr(e.name);
    if (e.is_dir || upper.size() != 11 || !upper.starts_with("RF_") || !upper.ends_with(".TLK")) continue;
    const std::string period = upper.substr(3, 4);
    const std::string name = data::RegisterFileName(period, data::invoice_register::kKind);
    if (!name.empty() && data::DataFilePresent(name)) names.push_back(name);
  }
  return names;
}

// Whether PrinterState.txt names the operator of the three-digit number: an
// unfinished receipt of that operator may still need the working set.
bool PrinterStateNames(const std::string& number) {
  std::string bytes;
  if (!platform::read_whole_file(kPrinterStateFile, bytes)) return false;
  const std::string first = data::TrimStr(bytes.substr(0, bytes.find_first_of(",\r\n")));
  return !first.empty() && LeadingNumber(first) == LeadingNumber(number);
}

bool DeviceHasOpenDocument() {
  if (data::EmulatorMode != 0) return false;
  device::initfp();
  const bool open = device::FPHasOpenDocument();
  device::donefp();
  return open;
}

// Another operator's unfinished sale on this workplace.
void CheckOtherWorkingSet() {
  std::string description, number;
  if (!FindOpenWorkingSet(description, number)) return;
  if (PrinterStateNames(number) || DeviceHasOpenDocument()) return;
  if (mainwindow::ConfirmDialog("Заето от друг оператор! ("_cp + description + ")",
                      "Да бъдае ли изтрит неговия комплект?"_cp)) {
    const int32_t own = CurrentDocument.OperatorCode;
    data::LoadOperator(CurrentDocument, AsInt32(LeadingNumber(number)));
    DeleteWorkRegisters();
    data::SaveVDiskOnExit();
    data::LoadOperator(CurrentDocument, own);
  } else {
    data::TerminateFlag = true;
    mainwindow::ShowTempMessage("Заето от друг оператор"_cp, "Моля \""_cp + description + "\" да довърши своята продажба"_cp,
                                false, 5);
  }
}

// Asks for a counter's new value: true with n when a whole number above 0 that
// fits was typed.
bool AskCounter(const std::string& caption, int64_t current, int64_t max, int64_t& n) {
  std::string text = data::IntToShortStr(current);
  if (!mainwindow::EnterTextDialog(caption, "Сега е: "_cp + text + "; Въведете нов:"_cp, text)) return false;
  int code = 0;
  int64_t v = 0;
  data::StrToInt64Trim(text, v, code);
  if (code != 0 || v <= 0 || v > max) return false;
  n = v;
  return true;
}

}  // namespace

std::string BuildUNP(const std::string& sequence, const std::string& separator) {
  const std::string sep = separator.empty() ? std::string() : separator.substr(0, 1);
  return data::FDSerial + sep + data::IntToStrZeroPad(CurrentDocument.OperatorCode, 4) + sep + sequence;
}

std::string UNPSequenceAfter(const std::string& sequence) {
  return data::IntToStrZeroPad(LeadingNumber(data::TrimStr(sequence)) + 1, 7);
}

std::string NextDocumentUNPText() { return BuildUNP(UNPSequenceAfter(device::UNPNumberText), "-"); }

void NextDocumentUNP(std::string& sequence, char separator, std::string& unp) {
  CheckUNPWithDevice(2);
  // After the larger of the device's last and the program's last issued: a
  // saved-only document takes a sequence the device never printed.
  const std::string& last = LeadingNumber(data::TrimStr(last_device_sequence)) >
                                    LeadingNumber(data::TrimStr(device::UNPNumberText))
                                ? last_device_sequence
                                : device::UNPNumberText;
  sequence = UNPSequenceAfter(last);
  NewUNPSequence = sequence;
  unp = BuildUNP(sequence, std::string(1, separator));
}

void CheckUNPWithDevice(int32_t mode) {
  const device::Family& family = device::CurrentFamily();
  std::string from_device;
  if (!family.asks_last_unp)
    from_device = device::UNPNumberText;
  else
    device::getlastshortunp(from_device);
  from_device = data::TrimStr(from_device);
  last_device_sequence = from_device;

  if (from_device.empty() && family.unp_silence_ends_run) {
    data::TerminateFlag = true;
    mainwindow::ShowTempMessage("Няма отговор от ФУ"_cp,
                                "Вероятно Касовия апарат не е в режим \"компютърно управление\""_cp, false, 5);
    return;
  }
  // An unknown sequence takes the device's without a question; an empty answer
  // would leave no sequence at all, so it keeps the zeros.
  if (LeadingNumber(data::TrimStr(device::UNPNumberText)) == 0) {
    if (!from_device.empty()) device::UNPNumberText = from_device;
    return;
  }
  if (from_device.empty() || from_device == data::TrimStr(device::UNPNumberText)) return;
  // The program ahead of the device: saved-only documents took sequences that
  // the device never printed. Taking the device's would give one again.
  if (LeadingNumber(from_device) < LeadingNumber(data::TrimStr(device::UNPNumberText))) return;
  if (mode == 1 && device::FPHasOpenDocument()) return;
  if (mainwindow::ConfirmDialog("Внимание УНП не е същия!"_cp, "Желаете ли УНП от Фискалното устройство?"_cp))
    device::UNPNumberText = from_device;
}

CountersLoadResult LoadCountersAndLockWorkplace() {
  CountersLoadResult result;
  const std::string serial = DeviceSerial();
  if (serial.empty()) {
    result.SerialMissing = true;
    result.Message = "Няма сериен номер на фискалното устройство: броячите на документите не са заредени и няма да бъдат записани"_cp;
    device::DocumentJournalRow = 0;
  } else if (data::VDiskOpenTable(counters::kFile)) {
    data::VTableObj& t = *data::CurrentVTable;
    device::UNPNumberText = kZeroSequence;
    int32_t row = FindDeviceRow(t, serial);
    // The emulator stands in for a device: without a row of its own it counts
    // on the first device row.
    if (row == 0 && data::EmulatorMode == 1 && t.LastRecord >= kFirstCountersRow) row = kFirstCountersRow;
    if (row > 0) {
      ReadCounters(t, row);
      result.RowFound = true;
    } else {
      device::DocumentJournalRow = 0;
    }
    data::VDiskPopCurrent();
  }

  if (data::EmulatorMode == 0) {
    device::initfp();
    device::DocNumber = device::getlastdocno();
    CheckUNPWithDevice(1);
    device::donefp();
  }
  if (CurrentDocument.ScreenMode == 1 && !data::TerminateFlag) CheckOtherWorkingSet();
  return result;
}

bool FindOpenWorkingSet(std::string& description, std::string& number) {
  description.clear();
  number.clear();
  data::VTableObj* table = nullptr;
  int32_t found = 0;
  const std::string own = data::WorkFilePrefix('U', CurrentDocument.OperatorCode);
  if (!data::VDiskFindByMask(kOtherSetMask, own, table, found) || !table) return false;
  number = table->Name.substr(1, 3);
  int32_t row = 0;
  std::string name;
  data::VDiskLookup(data::IntToShortStr(LeadingNumber(number)), data::operators::kFile, data::operators::kCode, data::operators::kName, row, name);
  description = number + " " + name;
  return true;
}

bool SaveDocumentCounters() {
  const std::string serial = DeviceSerial();
  if (serial.empty() || data::ErrorPending()) return false;
  if (!data::VDiskOpenTable(counters::kFile)) return false;
  data::VTableObj& t = *data::CurrentVTable;
  int32_t row = FindDeviceRow(t, serial);
  if (row == 0) {
    // A table without its titles still keeps them free: the device rows start
    // at record 3.
    while (t.LastRecord < kFirstCountersRow - 1 && !data::ErrorPending()) {
      t.FillBuffer(' ');
      t.WriteRecord(t.LastRecord + 1);
    }
    std::string last;
    t.GetCell(t.LastRecord, counters::kSign, last);
    t.FillBuffer(' ');
    t.PutCell(counters::kSign, data::IntToStrZeroPad(LeadingNumber(data::TrimStr(last)) + 1, 2));
    t.PutCell(counters::kDeviceSerial, serial);
    t.PutCell(counters::kStarted, today());
    row = t.LastRecord + 1;
    t.WriteRecord(row);
  }

  std::string sequence;
  if (CurrentDocument.UseDeviceUNP && !NewUNPSequence.empty()) {
    sequence = NewUNPSequence;
  } else {
    sequence = device::UNPNumberText;
    CurrentDocument.UNP = data::CutStr(BuildUNP(device::UNPNumberText, "-"), data::kDocText80);
  }
  TakeA4Number();
  t.ReadRecord(row);
  t.PutCell(counters::kUnpCounter, sequence);
  t.PutCell(counters::kDocumentCounter, data::IntToStrZeroPad(device::DocNumber, 7));
  t.PutCell(counters::kDeviceSerial, SerialAndCounters(serial));
  t.PutCell(counters::kChanged, today());
  const bool written = t.WriteRecord(row);
  device::DocumentJournalRow = row;

  data::TableDefRec def;
  if (data::DefinitionForTable(counters::kFile, def) && !def.OnVDisk)
    data::VDiskFlushTable(t, counters::kFile, false);
  data::VDiskPopCurrent();
  return written && !data::ErrorPending();
}

bool A4NumberRegistered(bool receipt, int64_t n) {
  const char counter = receipt ? 'R' : 'F';
  for (const std::string& name : InvoiceRegisterFiles()) {
    data::BaseFObj t;
    if (!t.Open(name)) return false;
    for (int32_t row = data::kHeaderRecords; row <= t.LastRecord && !data::ErrorPending(); ++row) {
      std::string text;
      t.GetCell(row, data::invoice_register::kInvoiceNumber, text);
      int64_t m = 0;
      if (A4CounterOf(data::TrimStr(text), m) == counter && m == n) return true;
    }
  }
  return false;
}

A4NumberChoice ChooseA4Number(bool receipt, const std::string& reference) {
  const int64_t counter = receipt ? ReceiptNumber : InvoiceNumber;
  A4NumberChoice choice;
  choice.Number = counter + 1;
  const std::string number = data::NthWord(data::CopyStr(reference, 3, 20), 1);
  int64_t n = 0;
  if (!data::ReadWholeNumber(number, n) || n <= 0 || (receipt && n > INT32_MAX)) return choice;
  if (n <= counter && A4NumberRegistered(receipt, n)) {
    choice.Number = 0;
    choice.Refusal = (receipt ? "Разписка № "_cp : "Фактура № "_cp) + data::IntToShortStr(n) +
                     " вече е издадена"_cp;
    return choice;
  }
  choice.Number = n;
  return choice;
}

mainwindow::CountersLoad LoadCountersForSession() {
  // The emulator's serial is its own and names no device.
  const std::string serial = DeviceSerial();
  if (data::EmulatorMode == 0 && serial.size() > kMaxDeviceSerial) {
    data::TerminateFlag = true;
    mainwindow::ShowTempMessage("Грешка - тази програма не може да продължи"_cp,
                                "Серийният номер на ФУ е по-дълъг от 8 знака: "_cp + serial, true, 6);
    return {};
  }
  const CountersLoadResult r = LoadCountersAndLockWorkplace();
  return {r.SerialMissing, r.Message};
}

void EditDocumentNumbers(int32_t mode, int32_t field) {
  if (mode == 2) {
    std::string word;
    if (!mainwindow::EnterMaskedTextDialog("Защитено"_cp, "Въведете тук дума:"_cp, word)) return;
    if (!data::NumberingWordMatches(word)) return;
  }
  LoadCountersAndLockWorkplace();
  if (data::TerminateFlag) return;

  device::initfp();
  std::string unp;
  device::getlastshortunp(unp);
  const int32_t doc = device::getlastdocno();
  const std::string doc7 = data::IntToStrZeroPad(doc, 7);
  bool accepted = false;
  int64_t n = 0;
  if (mode == 1) {
    if (field == 1) platform::ui::ShowMessage("unp: " + unp + " ; doc=" + doc7);
  } else if (mode == 2) {
    switch (field) {
      case 1: {
        std::string text = unp;
        if (mainwindow::EnterTextDialog("Ново УНП"_cp, "doc " + doc7 + " ; Въведете УНП: "_cp, text)) {
          text = data::TrimStr(text).substr(0, 7);
          device::UNPNumberText = std::string(7 - text.size(), '0') + text;
          device::DocNumber = doc;
          accepted = true;
        }
        break;
      }
      case 2:
        accepted = AskCounter("Нов номер за фактури"_cp, InvoiceNumber, INT64_MAX, n);
        if (accepted) InvoiceNumber = n;
        break;
      case 3:
        accepted = AskCounter("Нов СУПТО - номер"_cp, SuptoNumber, INT32_MAX, n);
        if (accepted) SuptoNumber = static_cast<int32_t>(n);
        break;
      case 4:
        accepted = AskCounter("Нова СУПТО - разписка"_cp, ReceiptNumber, INT32_MAX, n);
        if (accepted) ReceiptNumber = static_cast<int32_t>(n);
        break;
      default:
        break;
    }
  }
  if (accepted && CurrentDocument.LineCount == 0) {
    SaveDocumentCounters();
    data::SaveVDiskOnExit();
  }
  device::donefp();
}

}  // namespace orvel::documents
