/*
 * Brings the fiscal device and the program's settings into agreement: network settings, clock,
 * paper, serial numbers and operator. The checks ask the device, compare its reply with the
 * workplace's or the document's data, and then correct one side, ask the user or set TerminateFlag
 * to end the run. InitDeviceAndClock works inside a conversation that is already open and leaves
 * one open, while CheckDeviceNumbers and DeviceDiagnosticProbe open and close their own. Once a
 * silent device has switched the run to emulator mode, the number and operator checks pass without
 * comparing.
 */
#include "mainwindow/device_checks.h"

#include <cstdlib>

#include "data/browser_state.h"
#include "data/dates.h"
#include "data/document_record.h"
#include "data/errors.h"
#include "data/lookups.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/strings.h"
#include "data/vdisk.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/operations.h"
#include "device/receipt_commands.h"
#include "device/status.h"
#include "device/tcp_unit.h"
#include "device/wait.h"
#include "mainwindow/dialogs/question_form.h"
#include "mainwindow/grid.h"
#include "mainwindow/operator_log.h"
#include "mainwindow/startup.h"
#include "mainwindow/dialogs/temp_message.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::mainwindow {

// Becomes 1 with the first paper message, so repeated checks do not show it again.
uint8_t PaperWarningShown = 0;
// 1 when the name the device holds does not match the document's operator.
uint8_t PrintOperatorName = 0;
// Stays 25 until InitFiscalDeviceAtStart reads a family with a text width other than 0.
int32_t DeviceTextWidth = 25;
std::function<void(bool& ok, std::string& text)> LineEditorLookupHook;

namespace {

using data::CurrentDocument;

constexpr std::size_t kDeviceOperatorNameMax = 232;
constexpr int32_t kWorkplaceKind = 7;

// The day of a date text d?m?y with any one-character separators; a year
// below 100 is one of the 2000s. False when the text is no such date.
bool ReadDay(const std::string& text, int32_t& day, int32_t& month, int32_t& year) {
  // "5/3/24" becomes "5.3.24" and is split into 5, 3 and 24, which gives the year 2024. Day and
  // month are not checked against a calendar.
  std::string t = data::TrimStr(text);
  for (char& c : t)
    if (c == '-' || c == '/') c = '.';
  std::string d, rest, m, y;
  data::SplitAt(t, d, rest, '.');
  data::SplitAt(rest, m, y, '.');
  int code1 = 0, code2 = 0, code3 = 0;
  data::StrToIntTrim(d, day, code1);
  data::StrToIntTrim(m, month, code2);
  data::StrToIntTrim(y, year, code3);
  // A text with a single separator leaves y empty and is refused here, whatever the conversion
  // reported.
  if (code1 != 0 || code2 != 0 || code3 != 0 || y.empty()) return false;
  if (year < 100) year += 2000;
  return true;
}

// Compares numbers, not texts, so "05.03.2024" and "5-3-24" are the same day. A text that cannot
// be read equals nothing, not even itself.
bool SameDay(const std::string& a, const std::string& b) {
  int32_t d1 = 0, m1 = 0, y1 = 0, d2 = 0, m2 = 0, y2 = 0;
  return ReadDay(a, d1, m1, y1) && ReadDay(b, d2, m2, y2) && d1 == d2 && m1 == m2 && y1 == y2;
}

// A message that ends the run, unless one is on the screen already: that one's
// closing ends it then (TerminateFlag is read when a box closes).
void ShowEndingMessage(const std::string& head, const std::string& text, double seconds) {
  data::TerminateFlag = true;
  if (!TempMessageVisible()) ShowTempMessage(head, text, false, seconds);
}

// The fields of a reply from the left: each head of a split at sep, trimmed;
// the last field is the rest when no separator follows it.
template <class Visit>
void ScanFields(const std::string& reply, char sep, Visit visit) {
  std::string rest = reply;
  // Fields are counted from 1 and empty ones in the middle are visited too: "a,,b" gives (1, a),
  // (2, empty), (3, b). A visitor that returns false ends the scan.
  for (int n = 1; !rest.empty(); ++n) {
    std::string head, tail;
    device::split_field(rest, head, tail, sep);
    if (!visit(n, head)) return;
    rest = tail;
  }
}

// Whether the operator's name begins with a non-empty field.
bool NamesOperator(const std::string& field) {
  // The field may be shorter than the name: "ABC" matches the operator "ABCDE". An empty field is
  // a prefix of every name, so it is excluded.
  return !field.empty() && CurrentDocument.OperatorName.compare(0, field.size(), field) == 0;
}

std::string ShortDeviceOperatorCode() { return data::IntToShortStr(CurrentDocument.DeviceOperatorCode); }

}  // namespace

int32_t ClockToleranceSeconds() { return device::CurrentFamily().clock_tolerance_seconds; }

// Fills computerDateTime in the form the device family uses, ready for setdate, and returns the
// difference in seconds. The device's side comes from DeviceDateReply, so the date is asked for
// before this call. A result of 0 also covers a device date that is another day or cannot be read.
int32_t ClockDifference(std::string& computerDateTime) {
  const bool full_year = device::CurrentFamily().clock_full_year;
  std::string date, time;
  data::GetDateTimeStrs(full_year ? 0 : 5, date, time);
  computerDateTime = date + " " + time;
  std::string device_date, device_time;
  data::SplitAtSpace(data::TrimStr(device::DeviceDateReply), device_date, device_time);
  if (full_year) data::ReplaceChar(device_date, '-', '.');
  if (!SameDay(date, device_date)) return 0;
  return data::TimeDiffSeconds(data::TrimStr(device_time), time);
}

// The order address, mask, port, gateway is that of the reply's fields 1 to 4;
// SyncDeviceNetworkSettings sends its settings in the same order, so the two must change together.
bool NetworkStateDiffers(const std::string& reply) {
  const std::string* wanted[] = {&data::DeviceIpAddress, &data::DeviceIpMask, &data::DeviceTcpPort,
                                 &data::DeviceIpGateway};
  for (int i = 0; i < 4; ++i)
    if (device::reply_field(reply, i + 1, ',') != *wanted[i]) return true;
  return false;
}

void SyncDeviceNetworkSettings() {
  if (data::ConnectionType != "SERIAL" || !device::CurrentFamily().syncs_network_settings) return;
  std::string reply;
  device::getnetworkstate(reply);
  // The device is written only when at least one of the four values differs.
  if (!NetworkStateDiffers(reply)) return;
  const std::string settings =
      data::DeviceIpAddress + "," + data::DeviceIpMask + "," + data::DeviceTcpPort + "," + data::DeviceIpGateway;
  std::string answer;
  device::setnetworkstate(settings, answer);
}

void InitDeviceAndClock() {
  SyncDeviceNetworkSettings();
  device::getstatus(1, device::DeviceStatusBytes);
  if (device::generalerror()) {
    if (data::EmulatorMode == 0) {
      // Only the message depends on interaction; the switch to the emulator happens in both kinds
      // of run.
      if (InteractiveMode == 1)
        platform::ui::ShowMessage(
            "Принтерът не отговаря, програмата преминава в режим \"без печат и записи\""_cp);
      // The device's conversation ends before the emulator's begins, so no
      // line of the silent device stays open behind it.
      device::donefp();
      // Set between donefp and initfp, so that the old conversation closes in the old mode and the
      // new one opens as the emulator's.
      data::EmulatorMode = 1;
      device::initfp();
      device::getstatus(1, device::DeviceStatusBytes);
    }
    return;
  }
  device::reconfpstate();
  device::CheckDaisyPrintAllowed();
  std::string reply;
  device::getdate(reply);
  std::string now;
  const int32_t d = ClockDifference(now);
  // A device clock that is ahead or behind counts alike; a difference equal to the tolerance is
  // still accepted.
  if (std::abs(d) > ClockToleranceSeconds()) {
    device::setdate(now);
    device::getdate(reply);
    std::string last_error;
    device::getlasterror(last_error);
  }
}

// Returns 2 for no paper, 1 for little paper and 0 for any other state. The result is the same
// whether or not a message is shown, so callers can rely on it at every call.
int32_t CheckPaperState() {
  const int32_t state = device::FPPaperState();
  if (state == 2) {
    if (!PaperWarningShown) {
      // Set before the message, because the flag is read when the box closes.
      data::TerminateFlag = true;
      ShowTempMessage("Внимание"_cp, "Свършила е хартиятя"_cp, false, 10);
      PaperWarningShown = 1;
    }
    return 2;
  }
  if (state == 1) {
    if (!PaperWarningShown) {
      ShowTempMessage("Внимание"_cp, "Останала е малко хартия"_cp, false, 10);
      PaperWarningShown = 1;
    }
    return 1;
  }
  return 0;
}

bool ConfirmNewDeviceNumbers() {
  // Shows the numbers just read from the device, not the ones registered for the workplace.
  return ConfirmDialog("Този принтер има различни номера - сериен и модулен"_cp,
                       "Моля потвърдете новите "_cp + "\r\n" + data::FDSerial + " " + device::FiscalMemoryNumber);
}

namespace {

// Writes the device's numbers into the workplace's row, which is made active
// with today's activation date, and logs the change. The row is found among
// the data rows by the workplace code; the store is saved.
void RegisterDeviceNumbers() {
  // 0 means no row was found; the table is then left unchanged and no event is logged.
  int32_t row = 0;
  if (data::VDiskOpenTable(data::workplaces::kFile)) {
    data::VTableObj& t = *data::CurrentVTable;
    // The data rows begin at 3; a pending data error ends the search.
    for (int32_t r = 3; r <= t.LastRecord && !data::ErrorPending(); ++r) {
      std::string code;
      t.GetCell(r, data::workplaces::kCode, code);
      if (data::TrimStr(code) == data::TrimStr(data::WorkplaceCode)) {
        row = r;
        break;
      }
    }
    if (row > 0) {
      // The numbers come from the Workplace variables, so CheckDeviceNumbers assigns those before
      // it calls this.
      t.SetCell(row, data::workplaces::kDeviceSerial, data::WorkplaceFDSerial);
      t.SetCell(row, data::workplaces::kMemorySerial, data::WorkplaceFiscalMemoryNumber);
      t.SetCell(row, data::workplaces::kActive, "1");
    }
    // Restores the table that was current before the open; t must not be used after this.
    data::VDiskPopCurrent();
  }
  if (row > 0) {
    // The activation and its event name the workplace's row of the workplace
    // table, as an edit in the browser would.
    const GridViewRec saved_view = GridViewState;
    const std::string saved_table = data::BrowserTableName;
    GridViewState.CurrentRow = row;
    data::BrowserTableName = data::workplaces::kFile;
    int32_t marked = row;
    data::MarkRowActive(kWorkplaceKind, "31", marked);
    LogOperatorAction(CurrentDocument.OperatorCode, "33");
    // The view and table name were borrowed for the two calls above; without this the browser
    // would be left on the workplace table's row.
    GridViewState = saved_view;
    data::BrowserTableName = saved_table;
  }
  // With an error pending the store is not saved.
  if (!data::ErrorPending()) data::SaveVDiskOnExit();
}

}  // namespace

// Returns true when the run may go on: the numbers agree, the emulator is in use, or the user
// accepted new numbers for a workplace that had none. Otherwise the run is set to end.
bool CheckDeviceNumbers() {
  device::initfp();
  device::getdisgnosticinfo(2);
  device::donefp();
  const bool same = data::FDSerial == data::WorkplaceFDSerial &&
                    device::FiscalMemoryNumber == data::WorkplaceFiscalMemoryNumber;
  if (same || data::EmulatorMode == 1) return true;
  int64_t memory_number = 0;
  int code = 0;
  data::StrToInt64Trim(data::WorkplaceFiscalMemoryNumber, memory_number, code);
  // A memory number that cannot be read counts as 0, that is, as not registered.
  if (code != 0) memory_number = 0;
  // An empty serial with memory number "000" is unregistered; an empty serial with "123" is not. A
  // serial containing a blank is unregistered whatever the memory number is.
  const bool unregistered = (data::WorkplaceFDSerial.empty() && memory_number == 0) ||
      data::WorkplaceFDSerial.find(' ') != std::string::npos;
  if (unregistered && ConfirmNewDeviceNumbers()) {
    data::WorkplaceFDSerial = data::FDSerial;
    data::WorkplaceFiscalMemoryNumber = device::FiscalMemoryNumber;
    RegisterDeviceNumbers();
    return true;
  }
  // Reached both by a registered workplace with another device and by a user who declined the new
  // numbers.
  ShowEndingMessage("Неправилно записан принтер"_cp,
                    "Номерата на ФУ са различни "_cp + data::FDSerial + " / " + device::FiscalMemoryNumber +
                        " =?= " + data::WorkplaceFDSerial + " / " + data::WorkplaceFiscalMemoryNumber,
                    5);
  data::DeleteOwnProcessIdFile();
  return false;
}

void SetupDeviceOperatorEltrade() {
  device::DeviceOperatorName = data::CutStr("ОПЕРАТОР"_cp + ShortDeviceOperatorCode(), kDeviceOperatorNameMax);
}

// The reply has two parts divided by a tab: field 6 of the first is the operator's name, fields 1
// to 3 of the second are the rights. For "a,b,c,d,e,NAME", a tab and "1,0,1" the name is NAME and
// the rights are "101", which leads to the question below.
void SetupDeviceOperatorDaisy(const std::string& reply) {
  std::string head, tail;
  data::SplitAt(reply, head, tail, '\t');
  const std::string name = device::reply_field(head, 6, ',');
  device::DeviceOperatorName = data::CutStr(name, kDeviceOperatorNameMax);
  const std::string rights =
      device::reply_field(tail, 1, ',') + device::reply_field(tail, 2, ',') + device::reply_field(tail, 3, ',');
  if (rights != "111") {
    const std::string& password = CurrentDocument.DevicePassword;
    const int32_t op = CurrentDocument.DeviceOperatorCode;
    // With the password "0" nothing is written to the device; the user is only told which rights
    // it reported.
    if (password != "0") {
      if (ConfirmDialog("Желаете ли сторно разрешения /РОД/? "_cp + rights, "")) {
        device::setoppassword(op, password, password);
        device::setopname(op, password, "Опер."_cp + ShortDeviceOperatorCode());
      }
    } else {
      platform::ui::ShowMessage("Този оператор "_cp + ShortDeviceOperatorCode() + " няма сторно разрешения /РОД/? "_cp +
                                rights);
    }
  }
  // Compares the name from the reply, even if setopname has just written another one.
  PrintOperatorName = name != CurrentDocument.OperatorName ? 1 : 0;
}

void ApplyDeviceOperatorInfo(const std::string& reply) {
  if (data::EmulatorMode == 1) return;
  const device::Family& family = device::CurrentFamily();
  if (family.operator_setup == device::OperatorSetup::kDaisy) return SetupDeviceOperatorDaisy(reply);
  if (family.operator_setup == device::OperatorSetup::kEltrade) return SetupDeviceOperatorEltrade();
  bool found = false;
  ScanFields(reply, family.operator_reply_separator, [&](int n, const std::string& field) {
    // The password is field 3. A name matched in field 1 or 2 ends the scan earlier, and
    // DevicePassword then stays as it was.
    if (family.operator_reply_gives_password && n == 3 && field != CurrentDocument.DevicePassword)
      CurrentDocument.DevicePassword = data::CutStr(field, data::kDocText80);
    if (NamesOperator(field)) {
      found = true;
      return false;
    }
    return true;
  });
  PrintOperatorName = found ? 0 : 1;
}

// Joins a conversation that is already open, and opens and closes one only when InitFPDepth shows
// none.
void InitFiscalDeviceAtStart() {
  const bool open_here = device::InitFPDepth <= 0;
  if (open_here) device::initfp();
  bool failed = device::generalerror();
  if (!failed) {
    std::string reply;
    device::readtxgroups(reply);
    std::string departments;
    device::FPReadDepartments(departments);
    if (const int32_t width = device::CurrentFamily().text_width) DeviceTextWidth = width;
    std::string info;
    device::getopinfo(CurrentDocument.DeviceOperatorCode, info);
    ApplyDeviceOperatorInfo(info);
    // Taken before the network settings are synchronized, so an error from that step does not end
    // the run.
    failed = device::generalerror();
    SyncDeviceNetworkSettings();
  }
  if (open_here) device::donefp();
  if (failed) {
    ShowEndingMessage("Принтерът не отговаря"_cp, "Тази програма не може да работи."_cp, 5);
    data::DeleteOwnProcessIdFile();
  }
}

// Reports the device's two numbers in text when it answers, or a message when it does not; ok
// tells which.
void DeviceDiagnosticProbe(bool& ok, std::string& text) {
  ok = false;
  device::TcpState = -1;
  device::initfp();
  device::Delay(200);
  device::getdisgnosticinfo(1);
  // The error state is read while the conversation is still open, before donefp and the
  // disconnect.
  ok = !device::generalerror();
  text = ok ? data::FDSerial + " " + device::FiscalMemoryNumber : "Принтерът не отговаря"_cp;
  device::donefp();
  device::TCPDisconnect();
}

}  // namespace orvel::mainwindow
