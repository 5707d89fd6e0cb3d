/*
 * Fills a DeviceRoutines table with the query and settings commands of one device family and
 * parses the answers. FillQueryRoutines picks the TREMOL set or the DATECS-style set, the latter
 * being one group of lambdas steered by a row of kDatecsQueryModels. A reply travels as text from
 * exchange to the caller or through a parser into shared state such as DocNumber,
 * CurrentCheckValue, LastDeviceReply and FDSerial. Both receipt parsers fall back to DocNumber, so
 * a number stored by an earlier query can come back as the result of a later one.
 */
#include "device/query_commands.h"

#include <algorithm>

#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/receipt_commands.h"
#include "device/wait.h"
#include "platform/text.h"

namespace orvel::device {

namespace {

// 0..7 for the tax group letters А..З of DefaultTaxGroup, -1 for anything else.
int default_tax_group_index() {
  const std::string letter = data::TrimStr(data::DefaultTaxGroup);
  // DefaultTaxGroup must hold the letter in the one-byte code page: an empty text, or a letter
  // encoded in two bytes, gives -1 here.
  if (letter.size() != 1) return -1;
  // The capitals are consecutive in the code page, so the distance from А is the index: Д is 196 -
  // 192 = 4.
  const int index = static_cast<unsigned char>(letter[0]) - static_cast<unsigned char>("А"_cp[0]);
  return index >= 0 && index < 8 ? index : -1;
}

// bytes must not exceed 7, the size of status. Positions from bytes onward keep what the caller
// had there: a 3-byte reply with bytes = 6 sets 0 to 2, zeroes 3 to 5 and leaves status[6].
void copy_status(const std::string& reply, std::size_t bytes, std::array<uint8_t, 7>& status) {
  for (std::size_t i = 0; i < bytes; ++i) status[i] = i < reply.size() ? static_cast<uint8_t>(reply[i]) : 0;
}

// LastDeviceReply is replaced even when the answer is empty, so an older error text does not
// outlive this query.
void fp2000_get_last_error(std::string& text) {
  text = exchange(0x20, "");
  LastDeviceReply = text;
}

// ---- TREMOL ----

void fill_tremol(DeviceRoutines& r) {
  r.ComGetDate = [](std::string& dateTime) { dateTime = exchange(0x68, ""); };
  r.ComSetDate = [](const std::string& dateTime) { exchange(0x48, TremolDateText(dateTime)); };
  r.ComGetStatus = [](uint8_t, std::array<uint8_t, 7>& status) { copy_status(exchange(0x20, ""), 7, status); };
  r.ComReadTaxGroups = [](std::string& reply) { reply = exchange(0x62, ""); };
  r.ComGetOpInfo = [](int32_t op, std::string& reply) { reply = exchange(0x6A, number_text(op)); };
  // Empty bodies rather than unset members: a caller can invoke these for TREMOL without testing
  // them first.
  r.ComSetOpName = [](int32_t, const std::string&, const std::string&) {};
  r.ComSetOpPassword = [](int32_t, const std::string&, const std::string&) {};
  r.ComGetLastError = [](std::string& text) { text.clear(); };
  r.ComClearLastError = [](std::string& text) { text.clear(); };
  // The flag decides about negative numbers only: true ignores them, false below lets them into
  // DocNumber.
  r.ComGetCurrentCheckInfo = [](std::string& reply) { reply = tremol_receipt_info(true); };
  r.ComGetFiscalTransaction = [](std::string& reply) { reply = tremol_receipt_info(false); };
  r.ComGetDiagnosticInfo = [](int32_t, std::string& reply) {
    reply = exchange(0x60, "");
    Delay(140);
    exchange(0x21, "");
  };
  r.ComReadNapData = [](std::string& text) { text.clear(); };
  r.ComReadParam70 = [] {
    bool ok = false;
    return read_integer(exchange(0x70, ""), ok);
  };
  // The count is reset although nothing is read, so records of an earlier walk do not count any
  // more; the caller's list stays as it was.
  r.ComReadDepartments = [](std::string&) { data::FiscalMemoryRecordCount = 0; };
}

// ---- The DATECS-style models ----

void fp2000_operator(int32_t, std::string&, std::string&) {}

// The operator number as the password; the name's first 10 characters
// upper-cased and trimmed, keeping only the capital Cyrillic letters (codes
// 192 to 223).
void dp150_operator(int32_t op, std::string& password, std::string& name) {
  // The cut comes before the trim, so leading blanks use up some of the ten characters. "иван
  // петров дълго" is cut to "иван петро", upper-cased, and then loses its inner blank in the loop:
  // "ИВАНПЕТРО".
  password = number_text(op);
  const std::string cut = data::TrimStr(data::UpperCaseStr(name.substr(0, std::min<std::size_t>(name.size(), 10))));
  name.clear();
  for (char c : cut) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 192 && u <= 223) name.push_back(c);
  }
}

// The password with leading "0" to 4 characters, cut to 8; its receipts name
// the operator by the name.
void eltrade_operator(int32_t, std::string& password, std::string& name) {
  while (password.size() < 4) password.insert(0, "0");
  // A password is changed by one of the two steps at most: "7" becomes "0007", "1234567890"
  // becomes "12345678".
  if (password.size() > 8) password.resize(8);
  DeviceOperatorName = name;
}

// What the four DATECS-style models do differently in the queries and settings.
struct DatecsQueryModel {
  FamilyId family;
  bool status_by_flag;  // the status command carries "W" / "X"; otherwise no data
  bool operator_info;   // 0x70 is asked; otherwise the reply is empty
  // The password and name as 0x66 sends them.
  void (*operator_fields)(int32_t op, std::string& password, std::string& name);
  bool operator_password;           // 0x65 sets the password
  const char* diagnostic_data;      // the data of 0x5A
  bool nap_data;                    // 0x25 is asked; otherwise the text is empty
  // Unsigned, since 0x83 lies above 127.
  uint8_t department_command;       // 0 when the departments are not read
  // Must not be null: it is joined to the number even when there is nothing to prefix. "R" and 2
  // give "R2".
  const char* department_prefix;    // before the department's number
};

// One row for each family that fill_datecs serves, looked up by model_row. The routines hold
// references into this table, which works because it lives as long as the program.
constexpr DatecsQueryModel kDatecsQueryModels[] = {
    // family, status by flag, operator info, operator fields, operator password, diagnostic data, nap data,
    // department command and prefix
    {FamilyId::kFp2000, true, true, fp2000_operator, false, "0", true, 0x58, ""},
    {FamilyId::kDp150, true, true, dp150_operator, false, "1", true, 0, ""},
    {FamilyId::kDaisy, false, true, fp2000_operator, true, "0", true, 0x83, "R"},
    {FamilyId::kEltrade, true, false, eltrade_operator, false, "1", false, 0, ""},
};

// The hook edits its arguments in place, so it gets copies. It runs after datecs_free_text and
// therefore sees, and for ELTRADE stores in DeviceOperatorName, the name as it is sent.
void datecs_set_op_name(const DatecsQueryModel& m, const Family& f, int32_t op, const std::string& password,
                        const std::string& name) {
  std::string sent_password = password;
  // The bytes below 0x20 (TAB and LF among them) become blanks, so the name
  // cannot open a new field or line.
  std::string sent_name = datecs_free_text(name);
  m.operator_fields(op, sent_password, sent_name);
  exchange(0x66, number_text(op) + "," + sent_password + "," + sent_name);
  // The test matters: keep_last_error empties LastDeviceReply for a family that keeps no error
  // text, and here those families must retain it.
  if (f.keeps_last_error) keep_last_error(f);
}

void datecs_read_departments(const DatecsQueryModel& m, const Family& f, std::string& list) {
  // ParseFiscalMemoryRecords appends, so the count has to start at 0; this happens even for a
  // family that then reads no departments.
  data::FiscalMemoryRecordCount = 0;
  if (m.department_command == 0) return;
  for (int32_t n = 1; n <= data::kMaxDepartmentRecords; ++n) {
    const std::string reply = exchange(m.department_command, m.department_prefix + number_text(n));
    // Asked before the reply is judged, so a refused department also leaves its error text. reply
    // is a local copy and survives this second exchange.
    if (f.keeps_last_error) keep_last_error(f);
    // Returning before list.clear() leaves the caller with the list of the previous department, or
    // its own text when the first one fails.
    if (reply.empty() || reply[0] != 'P') return;
    list.clear();
    bool last = false;
    ParseDepartmentReply(reply, list, last);
    data::ParseFiscalMemoryRecords(list);
    if (last) return;
  }
}

void fill_datecs(const Family& f, DeviceRoutines& r) {
  // m and f are captured by reference below. m points into the static table; f must outlive the
  // routines too, so a temporary Family would leave them dangling.
  const DatecsQueryModel& m = model_row(kDatecsQueryModels, f);
  r.ComGetDate = [](std::string& dateTime) { dateTime = exchange(0x3E, ""); };
  r.ComSetDate = [](const std::string& dateTime) { exchange(0x3D, dateTime); };
  r.ComGetStatus = [&m](uint8_t flag, std::array<uint8_t, 7>& status) {
    copy_status(exchange(0x4A, m.status_by_flag ? (flag != 0 ? "W" : "X") : ""), 6, status);
  };
  r.ComReadTaxGroups = [](std::string& reply) { reply = exchange(0x61, ""); };
  r.ComGetOpInfo = [&m](int32_t op, std::string& reply) {
    reply = m.operator_info ? exchange(0x70, number_text(op)) : std::string();
  };
  r.ComSetOpName = [&m, &f](int32_t op, const std::string& password, const std::string& name) {
    datecs_set_op_name(m, f, op, password, name);
  };
  r.ComSetOpPassword = [&m](int32_t op, const std::string& oldPassword, const std::string& newPassword) {
    if (!m.operator_password) return;
    exchange(0x65, number_text(op) + "," + oldPassword + "," + newPassword + ",1,1,1");
    Delay(10);
  };
  if (f.keeps_last_error) {
    r.ComGetLastError = fp2000_get_last_error;
    r.ComClearLastError = [](std::string& text) {
      // The reply is held in cleared because text may be LastDeviceReply itself, which the plain
      // query overwrites. If "CLEAR" gets no answer, the plain query's text stays in
      // LastDeviceReply.
      const std::string cleared = exchange(0x20, "CLEAR");
      text = cleared;
      std::string last;
      fp2000_get_last_error(last);
      if (!cleared.empty()) LastDeviceReply = cleared;
    };
  } else {
    r.ComGetLastError = [](std::string& text) { text.clear(); };
    r.ComClearLastError = [](std::string& text) { text.clear(); };
  }
  r.ComGetCurrentCheckInfo = [](std::string& reply) {
    reply = exchange(0x67, "");
    double amount = 0;
    int32_t number = 0;
    ParseDatecsReceiptInfo(reply, amount, number);
    // When the reply carries no readable number, this is DocNumber, the parser's starting value.
    // The amount is not used.
    CurrentCheckValue = number;
  };
  r.ComGetFiscalTransaction = [](std::string& reply) { reply = exchange(0x4C, "T"); };
  r.ComGetDiagnosticInfo = [&m](int32_t, std::string& reply) { reply = exchange(0x5A, m.diagnostic_data); };
  r.ComReadNapData = [&m, &f](std::string& text) {
    if (!m.nap_data) {
      text.clear();
      return;
    }
    text = exchange(0x25, text);
    // Called without a test, unlike in datecs_set_op_name: DP-150 and DAISY get LastDeviceReply
    // emptied here.
    keep_last_error(f);
  };
  // Sends nothing, so the number is as recent as the last ComGetCurrentCheckInfo.
  r.ComReadParam70 = [] { return CurrentCheckValue; };
  r.ComReadDepartments = [&m, &f](std::string& list) { datecs_read_departments(m, f, list); };
}

}  // namespace

std::string TremolDateText(const std::string& text) {
  std::string date, rest;
  data::SplitAtSpace(data::TrimStr(text), date, rest);
  rest = data::TrimStr(rest);
  std::string day, month, year;
  data::SplitAt(date, day, month, '.');
  // month holds "3.2024" at this point and is split in place, so SplitAt has to accept its input
  // as an output.
  data::SplitAt(month, month, year, '.');
  bool ok = false;
  const int32_t d = read_integer(day, ok);
  const int32_t m = read_integer(month, ok);
  const int32_t y = read_integer(year, ok);
  // ok is not consulted, so a missing part counts as 0. For 2024 the remainder is 24, for 2000 it
  // is 0 and padded to "00".
  return data::IntToStrZeroPad(d, 2) + "-" + data::IntToStrZeroPad(m, 2) + "-" + data::IntToStrZeroPad(y % 1000, 2) +
         " " + rest;
}

int32_t ComGetLastDocNo() { return integer_or(exchange(0x71, ""), DocNumber); }

std::string last_error_text(const Family& family) {
  if (!family.keeps_last_error) return {};
  // Must be declared before the query: its scope has to span the exchange for the earlier
  // command's status to survive.
  CommandStatusGuard keep;
  std::string text;
  fp2000_get_last_error(text);
  return text;
}

void keep_last_error(const Family& family) { LastDeviceReply = last_error_text(family); }

void TremolParseDiagnostic(const std::string& reply, int32_t mode) {
  if (reply.empty()) return;
  // The session set-up (mode 2) reads the device's numbers as the probe does,
  // so the log-in compares the device with what the workplace has stored.
  if (mode == 1 || mode == 2) {
    // Without a ";" p is npos, so substr takes the whole reply as the serial and
    // FiscalMemoryNumber becomes empty.
    const std::size_t p = reply.find(';');
    const std::string serial = reply.substr(0, p);
    data::FDSerial = serial.substr(0, std::min<std::size_t>(serial.size(), data::kMaxFDSerialLength));
    FiscalMemoryNumber = p == std::string::npos ? std::string() : reply.substr(p + 1);
    return;
  }
  // The reply's content is not used here. What is copied are the numbers a former call with mode 1
  // or 2 stored, so that call has to come first.
  if (data::FDSerial.size() == 8) {
    data::WorkplaceFDSerial = data::FDSerial;
    data::WorkplaceFiscalMemoryNumber = FiscalMemoryNumber;
  }
}

std::string tremol_receipt_info(bool above_zero) {
  const std::string reply = exchange(0x72, "");
  double amount = 0;
  int32_t number = 0;
  ParseTremolReceiptInfo(reply, amount, number);
  // An unreadable number field arrives as DocNumber itself, so the assignment then changes
  // nothing; 0 is skipped.
  if (above_zero ? number > 0 : number != 0) DocNumber = number;
  return reply;
}

void ComReadDepartment(int32_t number, std::string& reply) {
  reply = exchange(0x67, data::IntToStrZeroPad(number, 2) + ";\"");
  Delay(20);
}

// last is only ever set to true, so the caller must pass it as false. list is overwritten, not
// extended.
void ParseDepartmentReply(const std::string& reply, std::string& list, bool& last) {
  list = reply_field(reply, 2, ',') + "," + reply_field(reply, 3, ',');
  bool ok = false;
  const int32_t records = read_integer(reply_field(reply, 9, ','), ok);
  if (ok && records > 0)
    list += "," + number_text(records);
  else
    last = true;
  list += "," + reply_field(reply, 6, ',');
}

void ParseTremolReceiptInfo(const std::string& reply, double& amount, int32_t& number) {
  // Indexed by default_tax_group_index: Г has index 3 and so field 15. The jump from 5 to 15 rules
  // out the plain offset used in ParseDatecsReceiptInfo.
  static constexpr int kFields[8] = {3, 4, 5, 15, 16, 17, 18, 19};
  amount = 0;
  number = DocNumber;
  const int group = default_tax_group_index();
  if (group >= 0) amount = read_decimal(reply_field(reply, kFields[group], ';'));
  bool ok = false;
  // Read into n first, so a failed conversion cannot overwrite the DocNumber fallback in number.
  const int32_t n = read_integer(reply_field(reply, 20, ';'), ok);
  if (ok) number = n;
}

void ParseDatecsReceiptInfo(const std::string& reply, double& amount, int32_t& number) {
  amount = 0;
  number = DocNumber;
  const int group = default_tax_group_index();
  // Eight consecutive fields: Г with index 3 is read from field 5.
  if (group >= 0) amount = read_decimal(reply_field(reply, 2 + group, ','));
  bool ok = false;
  const int32_t n = read_integer(reply_field(reply, 11, ','), ok);
  if (ok) number = n;
}

void FillQueryRoutines(const Family& family, DeviceRoutines& routines) {
  // The one routine both families share; neither fill function sets it.
  routines.ComGetLastDocNo = ComGetLastDocNo;
  family.tremol ? fill_tremol(routines) : fill_datecs(family, routines);
}

}  // namespace orvel::device
