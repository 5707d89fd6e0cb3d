#include "device/query_commands.h"

#include <algorithm>

#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/link.h"
#include "device/receipt_commands.h"
#include "device/service_commands.h"
#include "platform/text.h"

namespace orvel::device {

namespace {

std::string number_text(int64_t n) { return data::IntToShortStr(n); }

// 0..7 for the tax group letters А..З of DefaultTaxGroup, -1 for anything else.
int default_tax_group_index() {
  const std::string letter = data::TrimStr(data::DefaultTaxGroup);
  if (letter.size() != 1) return -1;
  const int index = static_cast<unsigned char>(letter[0]) - static_cast<unsigned char>("А"_cp[0]);
  return index >= 0 && index < 8 ? index : -1;
}

// The DATECS DP-150 operator name: its first 10 characters upper-cased and
// trimmed, keeping only the capital Cyrillic letters (codes 192 to 223).
std::string dp150_operator_name(const std::string& name) {
  const std::string cut = data::TrimStr(data::UpperCaseStr(name.substr(0, std::min<std::size_t>(name.size(), 10))));
  std::string kept;
  for (char c : cut) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 192 && u <= 223) kept.push_back(c);
  }
  return kept;
}

}  // namespace

std::string TremolDateText(const std::string& text) {
  std::string date, rest;
  data::SplitAtSpace(data::TrimStr(text), date, rest);
  rest = data::TrimStr(rest);
  std::string day, month, year;
  data::SplitAt(date, day, month, '.');
  data::SplitAt(month, month, year, '.');
  bool ok = false;
  const int32_t d = read_integer(day, ok);
  const int32_t m = read_integer(month, ok);
  const int32_t y = read_integer(year, ok);
  return data::IntToStrZeroPad(d, 2) + "-" + data::IntToStrZeroPad(m, 2) + "-" + data::IntToStrZeroPad(y % 1000, 2) +
         " " + rest;
}

void ComGetDate(std::string& dateTime) {
  if (family_is(kTremol))
    dateTime = exchange(0x68, "");
  else if (datecs_style())
    dateTime = exchange(0x3E, "");
}

void ComSetDate(const std::string& dateTime) {
  if (family_is(kTremol))
    exchange(0x48, TremolDateText(dateTime));
  else if (datecs_style())
    exchange(0x3D, dateTime);
}

void ComGetStatus(uint8_t flag, std::array<uint8_t, 7>& status) {
  std::string reply;
  std::size_t bytes = 6;
  if (family_is(kTremol)) {
    reply = exchange(0x20, "");
    bytes = 7;
  } else if (family_is(kDaisy)) {
    reply = exchange(0x4A, "");
  } else if (datecs_style()) {
    reply = exchange(0x4A, flag != 0 ? "W" : "X");
  } else {
    return;
  }
  for (std::size_t i = 0; i < bytes; ++i) status[i] = i < reply.size() ? static_cast<uint8_t>(reply[i]) : 0;
}

void ComReadTaxGroups(std::string& reply) {
  if (family_is(kTremol))
    reply = exchange(0x62, "");
  else if (datecs_style())
    reply = exchange(0x61, "");
}

void ComGetOpInfo(int32_t op, std::string& reply) {
  if (family_is(kTremol))
    reply = exchange(0x6A, number_text(op));
  else if (family_is(kFp2000) || family_is(kDp150) || family_is(kDaisy))
    reply = exchange(0x70, number_text(op));
  else if (family_is(kEltrade))
    reply.clear();
}

void ComSetOpName(int32_t op, const std::string& password, const std::string& name) {
  if (!datecs_style()) return;
  std::string pass = password;
  // A DATECS-style family: the bytes below 0x20 (TAB and LF among them) become
  // blanks, so the name cannot open a new field or line.
  std::string sent_name = free_text(name);
  if (family_is(kDp150)) {
    pass = number_text(op);
    sent_name = dp150_operator_name(sent_name);
  } else if (family_is(kEltrade)) {
    while (pass.size() < 4) pass.insert(0, "0");
    if (pass.size() > 8) pass.resize(8);
    DeviceOperatorName = sent_name;
  }
  exchange(0x66, number_text(op) + "," + pass + "," + sent_name);
  if (family_is(kFp2000)) ask_last_error();
}

void ComSetOpPassword(int32_t op, const std::string& oldPassword, const std::string& newPassword) {
  if (!family_is(kDaisy)) return;
  exchange(0x65, number_text(op) + "," + oldPassword + "," + newPassword + ",1,1,1");
  Delay(10);
}

int32_t ComGetLastDocNo() { return integer_or(exchange(0x71, ""), DocNumber); }

void ComGetLastError(std::string& text) {
  if (family_is(kFp2000)) {
    text = exchange(0x20, "");
    LastDeviceReply = text;
  } else {
    text.clear();
  }
}

void ask_last_error() {
  CommandStatusGuard keep;
  ComGetLastError(LastDeviceReply);
}

void ComClearLastError(std::string& text) {
  if (!family_is(kFp2000)) {
    text.clear();
    return;
  }
  const std::string cleared = exchange(0x20, "CLEAR");
  text = cleared;
  std::string last;
  ComGetLastError(last);
  if (!cleared.empty()) LastDeviceReply = cleared;
}

void ComGetCurrentCheckInfo(std::string& reply) {
  double amount = 0;
  int32_t number = 0;
  if (family_is(kTremol)) {
    reply = exchange(0x72, "");
    ParseTremolReceiptInfo(reply, amount, number);
    if (number > 0) DocNumber = number;
  } else if (datecs_style()) {
    reply = exchange(0x67, "");
    ParseDatecsReceiptInfo(reply, amount, number);
    CurrentCheckValue = number;
  }
}

void ComGetFiscalTransaction(std::string& reply) {
  if (family_is(kTremol)) {
    reply = exchange(0x72, "");
    double amount = 0;
    int32_t number = 0;
    ParseTremolReceiptInfo(reply, amount, number);
    if (number != 0) DocNumber = number;
  } else if (datecs_style()) {
    reply = exchange(0x4C, "T");
  }
}

void ComGetDiagnosticInfo(int32_t /*mode*/, std::string& reply) {
  if (family_is(kTremol)) {
    reply = exchange(0x60, "");
    Delay(140);
    exchange(0x21, "");
  } else if (family_is(kFp2000) || family_is(kDaisy)) {
    reply = exchange(0x5A, "0");
  } else if (family_is(kDp150) || family_is(kEltrade)) {
    reply = exchange(0x5A, "1");
  }
}

void TremolParseDiagnostic(const std::string& reply, int32_t mode) {
  if (reply.empty()) return;
  // The session set-up (mode 2) reads the device's numbers as the probe does,
  // so the log-in compares the device with what the workplace has stored.
  if (mode == 1 || mode == 2) {
    const std::size_t p = reply.find(';');
    const std::string serial = reply.substr(0, p);
    data::FDSerial = serial.substr(0, std::min<std::size_t>(serial.size(), data::kMaxFDSerialLength));
    FiscalMemoryNumber = p == std::string::npos ? std::string() : reply.substr(p + 1);
    return;
  }
  if (data::FDSerial.size() == 8) {
    data::WorkplaceFDSerial = data::FDSerial;
    data::WorkplaceFiscalMemoryNumber = FiscalMemoryNumber;
  }
}

void ComReadNapData(std::string& text) {
  if (family_is(kFp2000) || family_is(kDp150) || family_is(kDaisy)) {
    text = exchange(0x25, text);
    ask_last_error();
  } else if (family_is(kTremol) || family_is(kEltrade)) {
    text.clear();
  }
}

int32_t ComReadParam70() {
  if (!family_is(kTremol)) return CurrentCheckValue;
  bool ok = false;
  return read_integer(exchange(0x70, ""), ok);
}

void ComReadDepartment(int32_t number, std::string& reply) {
  reply = exchange(0x67, data::IntToStrZeroPad(number, 2) + ";\"");
  Delay(20);
}

void ParseDepartmentReply(const std::string& reply, std::string& list, bool& last) {
  list = ReplyField(reply, 2, ',') + "," + ReplyField(reply, 3, ',');
  bool ok = false;
  const int32_t records = read_integer(ReplyField(reply, 9, ','), ok);
  if (ok && records > 0)
    list += "," + number_text(records);
  else
    last = true;
  list += "," + ReplyField(reply, 6, ',');
}

void ComReadDepartments(std::string& list) {
  data::FiscalMemoryRecordCount = 0;
  const bool daisy = family_is(kDaisy);
  if (!daisy && !family_is(kFp2000)) return;
  for (int32_t n = 1; n <= data::kMaxDepartmentRecords; ++n) {
    std::string reply;
    if (daisy) {
      reply = exchange(0x83, "R" + number_text(n));
    } else {
      reply = exchange(0x58, number_text(n));
      ask_last_error();
    }
    if (reply.empty() || reply[0] != 'P') return;
    list.clear();
    bool last = false;
    ParseDepartmentReply(reply, list, last);
    data::ParseFiscalMemoryRecords(list);
    if (last) return;
  }
}

void ParseTremolReceiptInfo(const std::string& reply, double& amount, int32_t& number) {
  static constexpr int kFields[8] = {3, 4, 5, 15, 16, 17, 18, 19};
  amount = 0;
  number = DocNumber;
  const int group = default_tax_group_index();
  if (group >= 0) amount = read_decimal(ReplyField(reply, kFields[group], ';'));
  bool ok = false;
  const int32_t n = read_integer(ReplyField(reply, 20, ';'), ok);
  if (ok) number = n;
}

void ParseDatecsReceiptInfo(const std::string& reply, double& amount, int32_t& number) {
  amount = 0;
  number = DocNumber;
  const int group = default_tax_group_index();
  if (group >= 0) amount = read_decimal(ReplyField(reply, 2 + group, ','));
  bool ok = false;
  const int32_t n = read_integer(ReplyField(reply, 11, ','), ok);
  if (ok) number = n;
}

void FillQueryRoutines(const std::string& family, DeviceRoutines& routines) {
  if (!known_family(family)) return;
  routines.ComGetDate = ComGetDate;
  routines.ComSetDate = ComSetDate;
  routines.ComGetStatus = ComGetStatus;
  routines.ComReadTaxGroups = ComReadTaxGroups;
  routines.ComGetOpInfo = ComGetOpInfo;
  routines.ComSetOpName = ComSetOpName;
  routines.ComSetOpPassword = ComSetOpPassword;
  routines.ComGetLastDocNo = ComGetLastDocNo;
  routines.ComGetLastError = ComGetLastError;
  routines.ComClearLastError = ComClearLastError;
  routines.ComGetCurrentCheckInfo = ComGetCurrentCheckInfo;
  routines.ComGetFiscalTransaction = ComGetFiscalTransaction;
  routines.ComGetDiagnosticInfo = ComGetDiagnosticInfo;
  if (family == kTremol) routines.TremolParseDiagnostic = TremolParseDiagnostic;
  routines.ComReadNapData = ComReadNapData;
  routines.ComReadParam70 = ComReadParam70;
  routines.ComReadDepartments = ComReadDepartments;
}

}  // namespace orvel::device
