// The DATECS-style families' commands other than receipts: the customer
// display, service cash in and out, the day's sums, the daily and period
// reports, the duplicate, the clock, tax groups, operators, document numbers,
// the last error, the open receipt, identification, revenue-agency data,
// departments and the network settings.
//
// Amounts: "cents" below means a whole number of stotinki ("1250"), "decimal"
// an amount with two decimals ("12.50"). Tax group sums are listed А .. З
// (group bytes 0xC0 .. 0xC7).
//
// Reply layouts (data part; every reply also carries the six status bytes):
//   0x2F <text>, 0x23 <text>   display line 1 / line 2 (FP-2000, DAISY,
//                              ELTRADE 0x2F; every family 0x23); the text is
//                              cut to 20 characters. Empty reply.
//   0x21                       DP-150: clears both display lines. Empty reply.
//   0x46 <amount>              cash in (> 0), out (< 0), or read (0, DAISY
//                              "0"): "P,<cash>,<cash in>,<cash out>", cents for
//                              FP-2000 and DP-150, decimal for DAISY and
//                              ELTRADE. Refused ("F", error): not a number, a
//                              movement while a receipt is open, an out above
//                              the cash. A movement prints a document.
//   0x6E                       the day's payments by kind, eight fields:
//                              cash, credit, card, cheque, then four further
//                              kinds; cents, DAISY decimal. The payment letters
//                              of the fields, per family:
//                                FP-2000 P N D C J K L M
//                                DP-150  P N C D J K L M
//                                DAISY   P N C D J K L M
//                                ELTRADE P M L C J K N D
//   0x45 <option>[N]           daily report; option "0"/"1" the closure (Z),
//                              "2"/"3" without closure (X), DAISY also "9" the
//                              department report; "N" = not printed.
//                              Reply "<day number>,<total>,<А>,..,<З>,<storno
//                              total>" (cents, DAISY decimal); the day number
//                              is the closure's (daily_closures + 1 before it
//                              is counted). The total is the fiscal receipts'
//                              sales. The closure then clears the day sums,
//                              storno sums, payments, cash in/out and the
//                              departments' sums; the drawer cash stays.
//                              "9": "<day number>,<departments' total>"
//                              (decimal). Refused while a receipt is open.
//                              A printed report is a document.
//   0x4F <ddmmyy>[,<ddmmyy>]   period report; refused for a date that is not
//                              a day of the calendar, an end before the start
//                              or an open receipt. Empty reply; a document.
//   0x6D "1"                   duplicate of the last fiscal receipt; refused
//                              before the first receipt or while one is open.
//   0x3E                       the clock, "DD-MM-YY HH:MM:SS" as last set.
//   0x3D <DD-MM-YY HH:MM[:SS]> sets the clock (kept as sent); anything else,
//                              or an open receipt, is refused. Empty reply.
//   0x61                       the eight VAT rates А..З joined by ",".
//   0x70 <n>                   FP-2000, DP-150, DAISY: "<receipts>,<total>,
//                              <discounts>,<surcharges>,<voids>,<name>"
//                              (counts 0, amounts "0.00"); DAISY adds TAB and
//                              its three rights "1,1,1". Unknown operator:
//                              refused.
//   0x66 <n>,<password>,<name> sets the name. FP-2000, DAISY: the password must
//                              be the operator's, the name 1..24 characters.
//                              DP-150: the second field must be the operator
//                              number, the name 1..10 capital Cyrillic letters.
//                              ELTRADE: the password 4..8 characters and the
//                              operator's, the name 1..24 characters.
//   0x65 <n>,<old>,<new>,r,r,r DAISY: sets the password; old must match, new
//                              1..8 digits, each right "0" or "1".
//   0x71                       the last document number, decimal.
//   0x20 ["CLEAR"]             FP-2000: the last error text ("" when none);
//                              "CLEAR" empties it and answers empty.
//   0x67                       "<open 1/0>,<А>,..,<З>,<invoice 1/0>,<next
//                              document number>": the open receipt's sums by
//                              group (decimal) and the number the next
//                              document gets (document_number + 1).
//   0x4C "T"                   "<open 1/0>,<sale lines>,<total>,<paid>" in
//                              cents; DAISY "<open>,<lines>,<total decimal>,
//                              <paid cents>,<rest cents>".
//   0x5A "0"/"1"               "<model>,<firmware>,<checksum>,<switches>,
//                              <serial>,<fiscal memory>"; ELTRADE has a country
//                              field "BG" before the serial.
//   0x25 "1"/"4"               FP-2000, DP-150, DAISY. "1": "<clock>,1,<fiscal
//                              receipts>,<storno receipts>,<last document>";
//                              "4": "<day payments>,<cash in>,<cash out>,
//                              <closures>,<cash>" (decimal).
//   0x83 "R<n>" (DAISY), 0x58 <n> (FP-2000)
//                              department n: "P,<n>,<name> LF <group letter>,
//                              <group letter>,<price>,<day sum>,0,0,<count of
//                              departments>" (decimal); "F" (no error) when
//                              there is no department n.
//   0x24 [<address>,<mask>,<port>,<gateway>]
//                              the network settings; with data they are set
//                              (IPv4 texts, port 1..65535) and answered back.
// Every command here except 0x20 leaves state.last_error empty when it runs
// and sets it to "ERR <code> <reason>" when it is refused.
//
// Tape lines:
//   "DISPLAY <line> <text>", "DISPLAY CLEAR", "CASH IN <amount>",
//   "CASH OUT <amount>", "Z REPORT <day number> <total>",
//   "X REPORT <day number> <total>", "DEPARTMENT REPORT <total>" with one
//   "DEPARTMENT <n> <name> <day sum>" per department, "PERIOD <from>[ <to>]",
//   "DUPLICATE". Reports with "N" print nothing.
#include <algorithm>
#include <array>

#include "support/device_simulator.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

namespace {

constexpr size_t kDisplayWidth = 20;
constexpr size_t kMaxOperatorName = 24;
constexpr uint8_t kFirstGroup = 0xC0;  // "А"

bool is(const Command& c, const char* family) { return c.family == family; }
bool fp2000(const Command& c) { return is(c, "DATECS FP-2000"); }
bool dp150(const Command& c) { return is(c, "DATECS DP-150"); }
bool daisy(const Command& c) { return is(c, "DAISY"); }
bool eltrade(const Command& c) { return is(c, "ELTRADE"); }

void refuse(Command& c, const std::string& reason) {
  static const char* hex = "0123456789ABCDEF";
  c.error = true;
  c.state.last_error = std::string("ERR ") + hex[c.cmd >> 4] + hex[c.cmd & 0xF] + " " + reason;
}

// The cash reply's unit: decimal for DAISY and ELTRADE, cents otherwise.
std::string cash_amount(const Command& c, int64_t v) {
  return daisy(c) || eltrade(c) ? money(v) : std::to_string(v);
}
// The unit of the day's sums and reports: decimal for DAISY, cents otherwise.
std::string sum_amount(const Command& c, int64_t v) { return daisy(c) ? money(v) : std::to_string(v); }

// A whole decimal number of at most 9 digits.
bool read_int(const std::string& s, int& v) {
  int64_t n = 0;
  if (!read_digits(s, 9, n)) return false;
  v = static_cast<int>(n);
  return true;
}

bool valid_day(int d, int m, int yy) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  const int year = 2000 + yy;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// "ddmmyy" as yymmdd for ordering; -1 when it is no day of the calendar.
int period_date(const std::string& s) {
  if (s.size() != 6 || !all_digits(s)) return -1;
  const int d = two_digits(s, 0), m = two_digits(s, 2), y = two_digits(s, 4);
  return valid_day(d, m, y) ? y * 10000 + m * 100 + d : -1;
}

// "DD-MM-YY HH:MM" or "DD-MM-YY HH:MM:SS".
bool valid_clock(const std::string& s) {
  if (s.size() != 14 && s.size() != 17) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char expect = i == 2 || i == 5 ? '-' : i == 8 ? ' ' : i == 11 || i == 14 ? ':' : '0';
    if (expect == '0' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != expect) return false;
  }
  if (!valid_day(two_digits(s, 0), two_digits(s, 3), two_digits(s, 6))) return false;
  if (two_digits(s, 9) > 23 || two_digits(s, 12) > 59) return false;
  return s.size() == 14 || two_digits(s, 15) <= 59;
}

bool valid_ipv4(const std::string& s) {
  const std::vector<std::string> parts = split(s, '.');
  if (parts.size() != 4) return false;
  for (const std::string& p : parts) {
    int v = 0;
    if (p.size() > 3 || !read_int(p, v) || v > 255) return false;
  }
  return true;
}

int64_t group_sum(const std::map<uint8_t, int64_t>& sums, int index) {
  auto it = sums.find(static_cast<uint8_t>(kFirstGroup + index));
  return it == sums.end() ? 0 : it->second;
}

// ---- The customer display ----

void display(Command& c, int line) {
  const std::string text = c.data.substr(0, std::min(c.data.size(), kDisplayWidth));
  c.state.display[line - 1] = text;
  c.state.tape.push_back("DISPLAY " + std::to_string(line) + " " + text);
}

void clear_display(Command& c) {
  if (!c.data.empty()) return refuse(c, "DATA");
  c.state.display[0].clear();
  c.state.display[1].clear();
  c.state.tape.push_back("DISPLAY CLEAR");
}

// ---- Cash and the day's sums ----

void cash_in_out(Command& c) {
  DeviceState& s = c.state;
  double value = 0;
  if (!read_whole_number(c.data, value)) {
    c.reply = "F";
    return refuse(c, "AMOUNT");
  }
  const int64_t amount = cents(value);
  if (amount != 0 && any_receipt_open(s)) {
    c.reply = "F";
    return refuse(c, "RECEIPT OPEN");
  }
  if (amount < 0 && -amount > s.cash) {
    c.reply = "F";
    return refuse(c, "NOT ENOUGH CASH");
  }
  if (amount > 0) {
    s.cash += amount;
    s.cash_in += amount;
    ++s.document_number;
    s.tape.push_back("CASH IN " + money(amount));
  } else if (amount < 0) {
    s.cash += amount;
    s.cash_out -= amount;
    ++s.document_number;
    s.tape.push_back("CASH OUT " + money(-amount));
  }
  c.reply = "P," + cash_amount(c, s.cash) + "," + cash_amount(c, s.cash_in) + "," + cash_amount(c, s.cash_out);
}

const char* payment_letters(const Command& c) {
  if (fp2000(c)) return "PNDCJKLM";
  if (eltrade(c)) return "PMLCJKND";
  return "PNCDJKLM";
}

void payment_sums(Command& c) {
  if (!c.data.empty()) return refuse(c, "DATA");
  const char* letters = payment_letters(c);
  for (int i = 0; i < 8; ++i) {
    auto it = c.state.day_payments.find(letters[i]);
    if (i > 0) c.reply += ",";
    c.reply += sum_amount(c, it == c.state.day_payments.end() ? 0 : it->second);
  }
}

void department_report(Command& c, bool print) {
  DeviceState& s = c.state;
  int64_t total = 0;
  for (const DeviceDepartment& d : s.departments) total += d.day_sum;
  c.reply = std::to_string(s.daily_closures + 1) + "," + money(total);
  ++s.x_reports;
  if (!print) return;
  ++s.document_number;
  s.tape.push_back("DEPARTMENT REPORT " + money(total));
  for (const DeviceDepartment& d : s.departments)
    s.tape.push_back("DEPARTMENT " + std::to_string(d.number) + " " + trim(d.name) + " " + money(d.day_sum));
}

void daily_report(Command& c) {
  DeviceState& s = c.state;
  const std::string& o = c.data;
  const bool shape = (o.size() == 1 || (o.size() == 2 && o[1] == 'N'));
  const bool known = shape && ((o[0] >= '0' && o[0] <= '3') || (o[0] == '9' && daisy(c)));
  if (!known) return refuse(c, "OPTION");
  if (any_receipt_open(s)) return refuse(c, "RECEIPT OPEN");
  const bool print = o.size() == 1;
  if (o[0] == '9') return department_report(c, print);
  const bool closure = o[0] == '0' || o[0] == '1';
  const int day = s.daily_closures + 1;
  const int64_t total = total_of(s.day_sums);
  c.reply = std::to_string(day) + "," + sum_amount(c, total);
  for (int g = 0; g < 8; ++g) c.reply += "," + sum_amount(c, group_sum(s.day_sums, g));
  c.reply += "," + sum_amount(c, total_of(s.day_storno_sums));
  if (print) {
    ++s.document_number;
    s.tape.push_back((closure ? "Z REPORT " : "X REPORT ") + std::to_string(day) + " " + money(total));
  }
  if (!closure) {
    ++s.x_reports;
    return;
  }
  ++s.daily_closures;
  s.day_sums.clear();
  s.day_storno_sums.clear();
  s.day_payments.clear();
  s.cash_in = 0;
  s.cash_out = 0;
  for (DeviceDepartment& d : s.departments) d.day_sum = 0;
}

void period_report(Command& c) {
  DeviceState& s = c.state;
  const size_t comma = c.data.find(',');
  const std::string from = c.data.substr(0, comma);
  const std::string to = comma == std::string::npos ? "" : c.data.substr(comma + 1);
  const int a = period_date(from);
  const int b = comma == std::string::npos ? a : period_date(to);
  if (a < 0 || b < 0) return refuse(c, "DATE");
  if (b < a) return refuse(c, "PERIOD");
  if (any_receipt_open(s)) return refuse(c, "RECEIPT OPEN");
  ++s.document_number;
  s.tape.push_back("PERIOD " + from + (to.empty() ? "" : " " + to));
}

void duplicate(Command& c) {
  DeviceState& s = c.state;
  if (c.data != "1") return refuse(c, "DATA");
  if (any_receipt_open(s)) return refuse(c, "RECEIPT OPEN");
  if (s.fiscal_receipt_number == 0) return refuse(c, "NO RECEIPT");
  s.tape.push_back("DUPLICATE");
}

// ---- Clock, tax groups, operators ----

void set_clock(Command& c) {
  if (!valid_clock(c.data)) return refuse(c, "CLOCK");
  if (any_receipt_open(c.state)) return refuse(c, "RECEIPT OPEN");
  c.state.clock = c.data;
}

DeviceOperator* find_operator(Command& c, const std::string& number) {
  int n = 0;
  if (!read_int(number, n)) return nullptr;
  auto it = c.state.operators.find(n);
  return it == c.state.operators.end() ? nullptr : &it->second;
}

void operator_info(Command& c) {
  const DeviceOperator* op = find_operator(c, c.data);
  if (!op) return refuse(c, "OPERATOR");
  c.reply = "0,0.00,0.00,0.00,0.00," + op->name;
  if (daisy(c)) c.reply += "\t1,1,1";
}

bool dp150_name(const std::string& name) {
  return !name.empty() && name.size() <= 10 &&
         std::all_of(name.begin(), name.end(), [](char ch) {
           const auto u = static_cast<unsigned char>(ch);
           return u >= 192 && u <= 223;
         });
}

void set_operator_name(Command& c) {
  const size_t first = c.data.find(',');
  const size_t second = first == std::string::npos ? first : c.data.find(',', first + 1);
  if (second == std::string::npos) return refuse(c, "DATA");
  const std::string number = c.data.substr(0, first);
  const std::string password = c.data.substr(first + 1, second - first - 1);
  const std::string name = c.data.substr(second + 1);
  DeviceOperator* op = find_operator(c, number);
  if (!op) return refuse(c, "OPERATOR");
  if (dp150(c)) {
    if (password != number) return refuse(c, "PASSWORD");
    if (!dp150_name(name)) return refuse(c, "NAME");
  } else {
    if (eltrade(c) && (password.size() < 4 || password.size() > 8)) return refuse(c, "PASSWORD");
    if (password != op->password) return refuse(c, "PASSWORD");
    if (name.empty() || name.size() > kMaxOperatorName) return refuse(c, "NAME");
  }
  op->name = name;
}

void set_operator_password(Command& c) {
  const std::vector<std::string> f = split(c.data, ',');
  if (f.size() != 6) return refuse(c, "DATA");
  DeviceOperator* op = find_operator(c, f[0]);
  if (!op) return refuse(c, "OPERATOR");
  if (f[1] != op->password) return refuse(c, "PASSWORD");
  if (!all_digits(f[2]) || f[2].size() > 8) return refuse(c, "NEW PASSWORD");
  for (int i = 3; i < 6; ++i)
    if (f[i] != "0" && f[i] != "1") return refuse(c, "RIGHTS");
  op->password = f[2];
}

// ---- The last error (FP-2000) ----

void last_error(Command& c) {
  if (c.data.empty()) {
    c.reply = c.state.last_error;
  } else if (c.data == "CLEAR") {
    c.state.last_error.clear();
  } else {
    refuse(c, "DATA");
  }
}

// ---- Receipt and identity queries ----

void current_receipt(Command& c) {
  if (!c.data.empty()) return refuse(c, "DATA");
  const DeviceState& s = c.state;
  c.reply = s.receipt_open ? "1" : "0";
  for (int g = 0; g < 8; ++g) c.reply += "," + money(s.receipt_open ? group_sum(s.receipt_sums, g) : 0);
  c.reply += std::string(",") + (s.receipt_open && s.invoice ? "1" : "0");
  c.reply += "," + std::to_string(s.document_number + 1);
}

void fiscal_transaction(Command& c) {
  if (c.data != "T") return refuse(c, "DATA");
  const DeviceState& s = c.state;
  const int64_t total = s.receipt_open ? receipt_total(s) : 0;
  const int64_t paid = s.receipt_open ? s.paid : 0;
  const int sales = s.receipt_open ? s.sales : 0;
  c.reply = std::string(s.receipt_open ? "1" : "0") + "," + std::to_string(sales) + ",";
  if (daisy(c))
    c.reply += money(total) + "," + std::to_string(paid) + "," + std::to_string(total - paid);
  else
    c.reply += std::to_string(total) + "," + std::to_string(paid);
}

void diagnostic(Command& c) {
  if (c.data != "0" && c.data != "1") return refuse(c, "DATA");
  const DeviceState& s = c.state;
  const std::string model = fp2000(c) ? "FP-2000" : dp150(c) ? "DP-150" : daisy(c) ? "DAISY" : "ELTRADE";
  c.reply = model + ",1.00 01Jan26 1000,A5C3,00000000," + (eltrade(c) ? "BG," : "") + s.serial_number + "," +
            s.fiscal_memory_number;
}

void nap_data(Command& c) {
  const DeviceState& s = c.state;
  if (c.data == "1") {
    c.reply = s.clock + ",1," + std::to_string(s.fiscal_receipt_number) + "," + std::to_string(s.storno_number) +
              "," + std::to_string(s.document_number);
  } else if (c.data == "4") {
    int64_t paid = 0;
    for (const auto& [letter, sum] : s.day_payments) paid += sum;
    c.reply = money(paid) + "," + money(s.cash_in) + "," + money(s.cash_out) + "," +
              std::to_string(s.daily_closures) + "," + money(s.cash);
  } else {
    refuse(c, "DATA");
  }
}

void department(Command& c) {
  std::string number = c.data;
  if (daisy(c)) {
    if (number.empty() || number[0] != 'R') return refuse(c, "DATA");
    number.erase(0, 1);
  }
  int n = 0;
  if (!read_int(number, n)) return refuse(c, "DATA");
  const DeviceState& s = c.state;
  auto it = std::find_if(s.departments.begin(), s.departments.end(),
                         [n](const DeviceDepartment& d) { return d.number == n; });
  if (it == s.departments.end()) {
    c.reply = "F";
    return;
  }
  const std::string group(1, static_cast<char>(it->tax_group));
  c.reply = "P," + std::to_string(n) + "," + it->name + "\n" + group + "," + group + "," + money(it->price) + "," +
            money(it->day_sum) + ",0,0," + std::to_string(s.departments.size());
}

void network(Command& c) {
  if (!c.data.empty()) {
    const std::vector<std::string> f = split(c.data, ',');
    int port = 0;
    if (f.size() != 4 || !valid_ipv4(f[0]) || !valid_ipv4(f[1]) || !read_int(f[2], port) || port < 1 ||
        port > 65535 || !valid_ipv4(f[3]))
      return refuse(c, "NETWORK");
    c.state.network = c.data;
  }
  c.reply = c.state.network;
}

}  // namespace

bool run_datecs_device(Command& c) {
  DeviceState& s = c.state;
  switch (c.cmd) {
    case 0x2F:
      if (dp150(c)) return false;
      display(c, 1);
      break;
    case 0x23: display(c, 2); break;
    case 0x21:
      if (!dp150(c)) return false;
      clear_display(c);
      break;
    case 0x46: cash_in_out(c); break;
    case 0x6E: payment_sums(c); break;
    case 0x45: daily_report(c); break;
    case 0x4F: period_report(c); break;
    case 0x6D: duplicate(c); break;
    case 0x3E:
      if (!c.data.empty()) refuse(c, "DATA");
      else c.reply = s.clock;
      break;
    case 0x3D: set_clock(c); break;
    case 0x61:
      if (!c.data.empty()) {
        refuse(c, "DATA");
      } else {
        for (size_t i = 0; i < s.vat_rates.size(); ++i) c.reply += (i ? "," : "") + s.vat_rates[i];
      }
      break;
    case 0x70:
      if (eltrade(c)) return false;
      operator_info(c);
      break;
    case 0x66: set_operator_name(c); break;
    case 0x65:
      if (!daisy(c)) return false;
      set_operator_password(c);
      break;
    case 0x71:
      if (!c.data.empty()) refuse(c, "DATA");
      else c.reply = std::to_string(s.document_number);
      break;
    case 0x20:
      if (!fp2000(c)) return false;
      last_error(c);
      return true;  // reading the last error leaves it as it is
    case 0x67: current_receipt(c); break;
    case 0x4C: fiscal_transaction(c); break;
    case 0x5A: diagnostic(c); break;
    case 0x25:
      if (eltrade(c)) return false;
      nap_data(c);
      break;
    case 0x83:
      if (!daisy(c)) return false;
      department(c);
      break;
    case 0x58:
      if (!fp2000(c)) return false;
      department(c);
      break;
    case 0x24: network(c); break;
    default: return false;
  }
  if (!c.error) s.last_error.clear();
  return true;
}

}  // namespace orvel::device::simulator
