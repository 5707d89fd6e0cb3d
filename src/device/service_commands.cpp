#include "device/service_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "data/errors.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/link.h"
#include "device/query_commands.h"
#include "device/receipt_commands.h"
#include "device/wait.h"
#include "platform/text.h"
#include "platform/ui/application.h"

namespace orvel::device {

namespace {

constexpr std::size_t kTremolServiceLine = 34;

// The amount with exactly two decimals, "." as the point, "-" when negative.
std::string amount_text(double amount) {
  const double x = data::RoundFloat(2, amount);
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  if (s == "-0.00") s = "0.00";
  return s;
}

// Multiplies the reply time-out for a long command and puts it back when the
// routine ends.
class LongCommandTimeout {
 public:
  explicit LongCommandTimeout(int32_t factor) : saved_(data::DeviceTimeout) {
    const int64_t t = static_cast<int64_t>(saved_) * factor;
    data::DeviceTimeout = static_cast<int32_t>(std::clamp<int64_t>(t, 0, std::numeric_limits<int32_t>::max()));
  }
  ~LongCommandTimeout() { data::DeviceTimeout = saved_; }
  LongCommandTimeout(const LongCommandTimeout&) = delete;
  LongCommandTimeout& operator=(const LongCommandTimeout&) = delete;

 private:
  int32_t saved_;
};

std::string tremol_operator() { return DeviceOperatorCodeText + ";" + DeviceOperatorPassword; }

}  // namespace

void Delay(int32_t count) {
  if (count < 0) {
    platform::ui::Application.ProcessMessages();
    return;
  }
  wait_processing_messages(static_cast<uint32_t>(count));
}

void ComOpenNonFiscalCheck(int32_t& number, uint8_t& status) {
  if (family_is(kTremol)) {
    exchange(0x2E, tremol_operator() + ";0;1");
    if (!TremolFlags[kTremolErrorAnswer]) {
      const std::string info = exchange(0x72, "");
      Delay(50);
      double amount = 0;
      int32_t receipt = 0;
      ParseTremolReceiptInfo(info, amount, receipt);
      if (receipt != 0) DocNumber = receipt;
      TremolFlags[23] = 1;
    }
    Delay(20);
  } else if (datecs_style()) {
    const std::string reply = exchange(0x26, "");
    status = 0;
    bool ok = false;
    number = read_integer(reply.substr(0, std::min<std::size_t>(reply.size(), 4)), ok);
    if (reply.size() > 4) {
      uint8_t s = 0;
      int code = 0;
      data::StrToByteTrim(reply.substr(5, 1), s, code);
      status = s;
    }
    Delay(50);
  }
}

void ComPrintNonFiscalText(const std::string& text) {
  if (family_is(kTremol)) {
    exchange(0x37, pad(free_text(text), kTremolServiceLine));
    Delay(140);
  } else if (datecs_style()) {
    std::string line = free_text(text);
    if (family_is(kFp2000) && !line.empty() && line[0] == '+') line = "\t1H," + line.substr(1);
    exchange(0x2A, line);
    Delay(40);
  }
}

void ComCloseNonFiscalCheck(int32_t& number) {
  if (family_is(kTremol)) {
    exchange(0x2F, "");
    if (!TremolFlags[kTremolErrorAnswer]) TremolFlags[23] = 0;
    Delay(50);
  } else if (datecs_style()) {
    if (family_is(kFp2000)) ComGetLastError(LastDeviceReply);
    number = integer_or(exchange(0x27, ""), 0);
  }
}

void ComDisplayText(uint8_t line, const std::string& text) {
  const std::string shown = free_text(text);
  if (family_is(kFp2000)) {
    exchange(line == 2 ? 0x23 : 0x2F, shown);
  } else if (family_is(kDp150)) {
    if (line == 1) exchange(0x21, "");
    if (line == 2) exchange(0x23, shown);
  } else if (family_is(kDaisy) || family_is(kEltrade)) {
    if (line == 1) exchange(0x2F, shown);
    if (line == 2) exchange(0x23, shown);
  }
}

void ComCachInput(std::string& reply, double amount) {
  if (family_is(kTremol)) {
    reply = exchange(0x3B, tremol_operator() + ";0;" + amount_text(amount));
    if (reply.empty()) reply = "P";
    if (TremolFlags[kTremolErrorAnswer]) reply = "F";
  } else if (datecs_style()) {
    reply = exchange(0x46, family_is(kDaisy) && amount == 0 ? std::string("0") : amount_text(amount));
    if (device_error()) {
      CommandStatusGuard keep;
      ComGetLastError(reply);
    }
  } else {
    return;
  }
  CommandStatusGuard keep;  // the movement's own status, not the query's
  DocNumber = ComGetLastDocNo();
}

void ComReadTaxSums(std::string& reply) {
  LongCommandTimeout timeout(4);
  if (family_is(kTremol))
    reply = exchange(0x6E, "0");
  else if (datecs_style())
    reply = exchange(0x6E, "");
}

std::string NoDepartmentReportText() { return "Фискалното устройство няма отчет по департаменти"_cp; }
std::string NoDepartmentsReadText() {
  return "Няма прочетени департаменти от фискалното устройство - отчетът не е пуснат"_cp;
}

void ComDailyReport(char kind, uint8_t printFlag, std::string& text) {
  if (kind < '0' || kind > '3') return;
  if (!family_is(kTremol) && !datecs_style()) return;
  std::string option(1, kind);
  if (printFlag == 0) option += "N";
  LongCommandTimeout timeout(14);
  // The department report: only DAISY has one, and only once its departments
  // were read. Everywhere else the option would fall back to the daily closure,
  // which cannot be undone, so nothing is sent.
  if (text == "9") {
    if (!family_is(kDaisy)) {
      data::ShowShortMessage(NoDepartmentReportText());
      return;
    }
    if (data::FiscalMemoryRecordCount <= 0) {
      data::ShowShortMessage(NoDepartmentsReadText());
      return;
    }
    text = exchange(0x45, "9");
    return;
  }
  if (family_is(kTremol)) {
    text = exchange(0x6D, option);
    exchange(0x7C, "Z");
  } else if (family_is(kDaisy)) {
    text = exchange(0x45, "0");
  } else {
    text = exchange(0x45, option);
  }
}

void ComSumsByPeriod(const std::string& fromDate, const std::string& toDate) {
  if (fromDate.empty()) return;
  LongCommandTimeout timeout(14);
  if (family_is(kTremol)) {
    exchange(0x7B, fromDate + ";" + toDate);
  } else if (datecs_style()) {
    exchange(0x4F, toDate.empty() ? fromDate : fromDate + "," + toDate);
    if (family_is(kFp2000)) ask_last_error();
  }
}

void ComPrintDuplicate(const std::string& /*text*/) {
  if (!family_is(kTremol) && !datecs_style()) return;
  exchange(0x6D, "1");
  if (family_is(kFp2000)) ask_last_error();
}

void FillServiceRoutines(const std::string& family, DeviceRoutines& routines) {
  if (!known_family(family)) return;
  // The operation passes a copy of the receipt counter: the number read is not
  // returned to its callers.
  routines.ComOpenNonFiscalCheck = [](int32_t counter, uint8_t& status) { ComOpenNonFiscalCheck(counter, status); };
  routines.ComPrintNonFiscalText = ComPrintNonFiscalText;
  routines.ComCloseNonFiscalCheck = ComCloseNonFiscalCheck;
  routines.ComDisplayText = ComDisplayText;
  routines.ComCachInput = ComCachInput;
  routines.ComReadTaxSums = ComReadTaxSums;
  routines.ComDailyReport = ComDailyReport;
  routines.ComSumsByPeriod = ComSumsByPeriod;
  routines.ComPrintDuplicate = ComPrintDuplicate;
  routines.Delay = Delay;
}

}  // namespace orvel::device
