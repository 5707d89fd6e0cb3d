#include "device/service_commands.h"

#include <algorithm>
#include <limits>

#include "data/errors.h"
#include "data/lookups.h"
#include "data/settings.h"
#include "data/strings.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/query_commands.h"
#include "platform/text.h"

namespace orvel::device {

namespace {

constexpr std::size_t kTremolServiceLine = 34;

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

// After a cash movement: the last document number, the movement's own status
// kept.
void read_document_number() {
  CommandStatusGuard keep;
  DocNumber = ComGetLastDocNo();
}

// The option of a daily report, false when nothing is to be sent: a kind other
// than "0".."3", or the department report ("9" on entry) where the family has
// none or its departments were not read (a message says which). Anywhere else
// the department option would fall back to the daily closure, which cannot be
// undone. closure_option, when not null, is sent for every report.
bool daily_report_option(char kind, uint8_t printFlag, const std::string& text, bool department_report,
                         const char* closure_option, std::string& option) {
  if (kind < '0' || kind > '3') return false;
  if (text == "9") {
    if (!department_report) {
      data::ShowShortMessage(no_department_report_text());
      return false;
    }
    if (data::FiscalMemoryRecordCount <= 0) {
      data::ShowShortMessage(no_departments_read_text());
      return false;
    }
    option = "9";
    return true;
  }
  if (closure_option) {
    option = closure_option;
    return true;
  }
  option.assign(1, kind);
  if (printFlag == 0) option += "N";
  return true;
}

// ---- TREMOL ----

void tremol_open_non_fiscal_check(int32_t, uint8_t&) {
  exchange(0x2E, tremol_operator() + ";0;1");
  if (!TremolFlags[kTremolErrorAnswer]) {
    tremol_receipt_info(false);
    Delay(50);
    TremolFlags[kTremolServiceOpen] = 1;
  }
  Delay(20);
}

void fill_tremol(DeviceRoutines& r) {
  r.ComOpenNonFiscalCheck = tremol_open_non_fiscal_check;
  r.ComPrintNonFiscalText = [](const std::string& text) {
    exchange(0x37, pad(tremol_free_text(text), kTremolServiceLine));
    Delay(140);
  };
  r.ComCloseNonFiscalCheck = [](int32_t&) {
    exchange(0x2F, "");
    if (!TremolFlags[kTremolErrorAnswer]) TremolFlags[kTremolServiceOpen] = 0;
    Delay(50);
  };
  r.ComDisplayText = [](uint8_t, const std::string&) {};
  r.ComCachInput = [](std::string& reply, double amount) {
    reply = exchange(0x3B, tremol_operator() + ";0;" + amount_text(amount));
    if (reply.empty()) reply = "P";
    if (TremolFlags[kTremolErrorAnswer]) reply = "F";
    read_document_number();
  };
  r.ComReadTaxSums = [](std::string& reply) {
    LongCommandTimeout timeout(4);
    reply = exchange(0x6E, "0");
  };
  r.ComDailyReport = [](char kind, uint8_t printFlag, std::string& text) {
    std::string option;
    if (!daily_report_option(kind, printFlag, text, false, nullptr, option)) return;
    LongCommandTimeout timeout(14);
    text = exchange(0x6D, option);
    exchange(0x7C, "Z");
  };
  r.ComSumsByPeriod = [](const std::string& fromDate, const std::string& toDate) {
    if (fromDate.empty()) return;
    LongCommandTimeout timeout(14);
    exchange(0x7B, fromDate + ";" + toDate);
  };
  r.ComPrintDuplicate = [](const std::string&) { exchange(0x6D, "1"); };
}

// ---- The DATECS-style models ----

// What the four DATECS-style models do differently here.
struct DatecsServiceModel {
  FamilyId family;
  bool plus_lines;           // a service line starting with "+" is sent as TAB "1H," and the rest
  bool display_any_line;     // every display line other than 2 is line 1
  bool display_first_blank;  // line 1 of the display is 0x21 without the text
  bool zero_cash_as_0;       // the cash sum (amount 0) is asked with "0"
  bool department_report;    // the department report "9", once the departments are read
  const char* closure_option;  // the option of every daily report; nullptr: kind and print flag
};

constexpr DatecsServiceModel kDatecsServiceModels[] = {
    // family, plus lines, any display line, blank first line, zero cash as "0", department report, closure option
    {FamilyId::kFp2000, true, true, false, false, false, nullptr},
    {FamilyId::kDp150, false, false, true, false, false, nullptr},
    {FamilyId::kDaisy, false, false, false, true, true, "0"},
    {FamilyId::kEltrade, false, false, false, false, false, nullptr},
};

// The number the reply starts with (characters 1..4) would go to the counter
// the operation passes a copy of, so it is not read.
void datecs_open_non_fiscal_check(int32_t, uint8_t& status) {
  const std::string reply = exchange(0x26, "");
  status = 0;
  if (reply.size() > 4) {
    uint8_t s = 0;
    int code = 0;
    data::StrToByteTrim(reply.substr(5, 1), s, code);
    status = s;
  }
  Delay(50);
}

void datecs_display_text(const DatecsServiceModel& m, uint8_t line, const std::string& text) {
  const std::string shown = datecs_free_text(text);
  if (line == 2) {
    exchange(0x23, shown);
  } else if (line == 1 || m.display_any_line) {
    if (m.display_first_blank)
      exchange(0x21, "");
    else
      exchange(0x2F, shown);
  }
}

void fill_datecs(const Family& f, DeviceRoutines& r) {
  const DatecsServiceModel& m = model_row(kDatecsServiceModels, f);
  r.ComOpenNonFiscalCheck = datecs_open_non_fiscal_check;
  r.ComPrintNonFiscalText = [&m](const std::string& text) {
    std::string line = datecs_free_text(text);
    if (m.plus_lines && !line.empty() && line[0] == '+') line = "\t1H," + line.substr(1);
    exchange(0x2A, line);
    Delay(40);
  };
  r.ComCloseNonFiscalCheck = [&f](int32_t& number) {
    if (f.keeps_last_error) keep_last_error(f);
    number = integer_or(exchange(0x27, ""), 0);
  };
  r.ComDisplayText = [&m](uint8_t line, const std::string& text) { datecs_display_text(m, line, text); };
  r.ComCachInput = [&m, &f](std::string& reply, double amount) {
    reply = exchange(0x46, m.zero_cash_as_0 && amount == 0 ? std::string("0") : amount_text(amount));
    if (datecs_error()) reply = last_error_text(f);
    read_document_number();
  };
  r.ComReadTaxSums = [](std::string& reply) {
    LongCommandTimeout timeout(4);
    reply = exchange(0x6E, "");
  };
  r.ComDailyReport = [&m](char kind, uint8_t printFlag, std::string& text) {
    std::string option;
    if (!daily_report_option(kind, printFlag, text, m.department_report, m.closure_option, option)) return;
    LongCommandTimeout timeout(14);
    text = exchange(0x45, option);
  };
  r.ComSumsByPeriod = [&f](const std::string& fromDate, const std::string& toDate) {
    if (fromDate.empty()) return;
    LongCommandTimeout timeout(14);
    exchange(0x4F, toDate.empty() ? fromDate : fromDate + "," + toDate);
    if (f.keeps_last_error) keep_last_error(f);
  };
  r.ComPrintDuplicate = [&f](const std::string&) {
    exchange(0x6D, "1");
    if (f.keeps_last_error) keep_last_error(f);
  };
}

}  // namespace

std::string no_department_report_text() { return "Фискалното устройство няма отчет по департаменти"_cp; }
std::string no_departments_read_text() {
  return "Няма прочетени департаменти от фискалното устройство - отчетът не е пуснат"_cp;
}

void FillServiceRoutines(const Family& family, DeviceRoutines& routines) {
  routines.Delay = Delay;
  family.tremol ? fill_tremol(routines) : fill_datecs(family, routines);
}

}  // namespace orvel::device
