// TREMOL's commands: receipts (fiscal, invoice, storno, credit note, service),
// sales, payments, cash, reports, queries and settings.
//
// Requests carry ';'-separated fields. Every answer is either a data reply
// (STX LEN NBL CMD data CS 0A) or an acknowledgement (06 NBL error CS 0A).
// Error fields of the acknowledgement:
//   "00"  done
//   "31"  the command is unknown or the device's state does not allow it (no
//         receipt open, a receipt already open, an unknown operator or
//         department, a payment on a paid receipt, ...)
//   "34"  the data is malformed (field count, widths, numbers, dates)
//   "38"  not enough cash in the drawer for a cash out
//
// Commands, what they take and how they answer (amounts with two decimals;
// "ack" is the acknowledgement "00"):
//   0x30  open; "op;password;0;0;" then one of
//           "2$" УНП                                    fiscal receipt
//           "3;" name26 ";" recipient16 ";" vat13 ";" bulstat13 ";" address36
//             ";0$" УНП24                               invoice receipt
//           "B;" reason ";" source number ";" source date-time ";" FM ";" УНП
//                                                       storno receipt
//           "C;;" name26 ";" recipient16 ";" vat13 ";" bulstat13 ";" address30
//             ";0;" reason ";" invoice10 ";" date-time17 ";" number6 ";" FM8
//             ";" УНП24                                 credit note
//         (widths exact, blank-padded; the УНП empty or 21 characters with '-'
//         at 9 and 14; the date-time "dd-mm-yy hh:mm:ss"; reason 0, 1 or 2;
//         an invoice's Bulstat at least 9 characters). ack.
//   0x31  sale; name (at most 36) ["|" second line] ";" group letter ";" price
//         ["*" quantity] ["," signed percentage]. No sale once a payment is
//         made. ack.
//   0x34  department sale; name ";" (department + 128) ";" price "*" quantity
//         ["," discount] [";" the program's discount text] "!" group letter,
//         where the discount is "," signed percentage or ";" signed amount;
//         the department must be one of state.departments. ack.
//   0x72  receipt information, data: 1 open flag (1/0), 2 sale count, 3..5
//         sums of groups А Б В, 6 the amount paid on the open receipt, 7..14
//         "0.00", 15..19 sums of groups Г..З, 20 the last document number.
//   0x33  subtotal "print;display" (each 0 or 1), data: the amount still due.
//   0x35  payment "type;change;amount": type 0 cash, 7 card, 8 credit (any
//         other digit is booked under that digit); change 0 (cash above the
//         rest is given back) or 1; card and credit never above the rest. ack.
//   0x37  a text line of at most 34 characters in the open fiscal or service
//         receipt. ack.
//   0x38  close; a rest still due is paid in cash first. ack.
//   0x39  cancel the open fiscal receipt. ack.
//   0x2E  open a service receipt, "op;password;0;1". ack.
//   0x2F  close the service receipt. ack.
//   0x3B  cash in (amount > 0) or out (< 0), or read (0): "op;password;0;amount";
//         not while a receipt is open. Data: "P," drawer cash "," cash in ","
//         cash out, in stotinki as integers (the program's cash reply). A
//         movement prints a service document (the document number counts).
//   0x71  last document number, data: the number.
//   0x6E  "0": amounts on hand by payment type, data: "0;" then types 0..8:
//         field 2 the drawer cash, fields 3..8 types 1..6, field 9 card (7),
//         field 10 credit (8).
//   0x6D  "0".."3" (a trailing "N": not printed): the daily report's figures,
//         data: 1 the number of the coming Z report, 2 the day's total, 3..10
//         the sums of groups А..З, 11 the day's storno total. Changes nothing.
//         "1" alone: the duplicate of the last receipt, ack.
//   0x7C  "Z": the daily closure (the day's sums, payments, cash in and out and
//         department sums cleared, daily_closures counted); "X": a report
//         without closure. ack.
//   0x7B  period report "ddmmyy;ddmmyy" (the end may be empty; not before the
//         start). ack.
//   0x68  clock, data: "dd-mm-yy hh:mm:ss".  0x48 sets it (not while a
//         receipt is open). ack.
//   0x20  status, data: seven bytes 0x80 plus byte 1 bit 0 paper out, byte 2
//         bit 0 service receipt open, bit 1 fiscal receipt open, bit 2 a
//         receipt that is no invoice, bit 4 invoice, byte 6 bit 4 paper near
//         end.
//   0x62  VAT rates, data: the eight rates А..З joined by ';'.
//   0x6A  operator "n", data: "n;name;password".
//   0x60  diagnostic, data: "serial;fiscal memory number".  0x21: ack.
//   0x70  data: the number the next invoice will get.
//   0x67  department "NN;\"", data: "NN;name;group letter;price".
//   0x24  empty: data, the network settings "address,mask,port,gateway";
//         with the four settings: stored, ack.
//
// Tape lines added here: "CLIENT <bulstat>|<vat>|<name>|<recipient>|<address>"
// (after the OPEN or STORNO line of an invoice or credit note), "TOTAL <sum>"
// (each subtotal), "PAID <amount>[ <letter>]", "CHANGE <amount>", "TEXT
// <text>", "SERVICE OPEN <doc>", "SERVICE CLOSE <doc>", "CASH IN <amount>",
// "CASH OUT <amount>", "DUPLICATE", "Z REPORT <n> <total>", "X REPORT",
// "PERIOD <from>[ <to>]". Texts are trimmed.
#include <algorithm>
#include <cstdlib>

#include "support/device_simulator.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

namespace {

constexpr char kDone[] = "00";
constexpr char kDenied[] = "31";
constexpr char kSyntax[] = "34";
constexpr char kNoCash[] = "38";

constexpr unsigned char kGroupA = 0xC0;  // "А" in Windows-1251; "З" is 0xC7

struct Answer {
  std::string error = kDone;
  bool data = false;
  std::string text;

  void deny() { error = kDenied; }
  void bad() { error = kSyntax; }
  void reply(std::string t) {
    data = true;
    text = std::move(t);
  }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }


// A plain decimal at text[pos]: an optional "-", digits, optionally "." and
// one to three digits. pos moves past it.
bool take_decimal(const std::string& text, size_t& pos, double& value) {
  size_t i = pos;
  if (i < text.size() && text[i] == '-') ++i;
  const size_t digits_from = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == digits_from) return false;
  if (i < text.size() && text[i] == '.') {
    const size_t frac_from = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == frac_from || i - frac_from > 3) return false;
  }
  size_t p = pos;
  if (!read_number(text.substr(0, i), p, value) || p != i) return false;
  pos = i;
  return true;
}

bool whole_decimal(const std::string& text, double& value) {
  size_t pos = 0;
  return take_decimal(text, pos, value) && pos == text.size();
}

bool group_letter(const std::string& t) {
  return t.size() == 1 && static_cast<unsigned char>(t[0]) >= kGroupA && static_cast<unsigned char>(t[0]) <= kGroupA + 7;
}

// "dd-mm-yy hh:mm:ss" with days, months, hours, minutes and seconds in range.
bool date_time_ok(const std::string& t) {
  if (t.size() != 17 || t[2] != '-' || t[5] != '-' || t[8] != ' ' || t[11] != ':' || t[14] != ':') return false;
  for (size_t at : {0u, 3u, 6u, 9u, 12u, 15u})
    if (!is_digit(t[at]) || !is_digit(t[at + 1])) return false;
  const int day = two_digits(t, 0), month = two_digits(t, 3);
  return day >= 1 && day <= 31 && month >= 1 && month <= 12 && two_digits(t, 9) <= 23 && two_digits(t, 12) <= 59 &&
         two_digits(t, 15) <= 59;
}

// "ddmmyy" with day and month in range; key is yymmdd for comparing.
bool short_date_ok(const std::string& t, int& key) {
  if (t.size() != 6 || !all_digits(t)) return false;
  const int day = two_digits(t, 0), month = two_digits(t, 2);
  key = two_digits(t, 4) * 10000 + month * 100 + day;
  return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

// The УНП of a receipt: empty, or serial (8) "-" operator (4) "-" sequence (7).
bool unp_ok(const std::string& t) {
  if (t.empty()) return true;
  if (t.size() != 21 || t[8] != '-' || t[13] != '-') return false;
  return all_digits(t.substr(9, 4)) && all_digits(t.substr(14));
}

bool operator_ok(const DeviceState& s, const std::string& number, const std::string& password) {
  if (!all_digits(number) || number.size() > 3) return false;
  const auto it = s.operators.find(std::atoi(number.c_str()));
  return it != s.operators.end() && it->second.password == password;
}

// Blank-padded fields of exact widths, taken from f starting at first.
bool padded(const std::vector<std::string>& f, size_t first, std::initializer_list<size_t> widths) {
  size_t i = first;
  for (size_t w : widths)
    if (i >= f.size() || f[i++].size() != w) return false;
  return true;
}

// The client block as it goes on the tape and into invoice_client.
void keep_client(DeviceState& s, const std::string& name, const std::string& recipient, const std::string& vat,
                 const std::string& bulstat, const std::string& address) {
  s.invoice = true;
  s.invoice_client = trim(bulstat) + "|" + trim(vat) + "|" + trim(name) + "|" + trim(recipient) + "|" + trim(address);
  s.tape.push_back("CLIENT " + s.invoice_client);
}

// 0x30: the four forms of the receipt opening.
void open_receipt(DeviceState& s, const std::string& data, Answer& a) {
  const std::vector<std::string> f = split(data, ';');
  if (f.size() < 5 || f[2] != "0" || f[3] != "0") return a.bad();
  if (!operator_ok(s, f[0], f[1])) return a.deny();
  const std::string& form = f[4];
  if (f.size() == 5 && form.rfind("2$", 0) == 0) {
    if (!unp_ok(form.substr(2))) return a.bad();
    if (!open_fiscal_receipt(s, form.substr(2))) a.deny();
    return;
  }
  if (form == "3") {
    // name, recipient, VAT number, Bulstat, address, "0$" УНП
    if (f.size() != 11 || !padded(f, 5, {26, 16, 13, 13, 36}) || f[10].rfind("0$", 0) != 0 ||
        f[10].size() != 26 || !unp_ok(trim(f[10].substr(2))))
      return a.bad();
    if (trim(f[8]).size() < 9 || any_receipt_open(s)) return a.deny();
    open_fiscal_receipt(s, trim(f[10].substr(2)));
    keep_client(s, f[5], f[6], f[7], f[8], f[9]);
    return;
  }
  if (form == "B") {
    // reason, source number, source date-time, fiscal memory, source УНП
    if (f.size() != 10 || f[5].size() != 1 || f[5][0] < '0' || f[5][0] > '2' || !all_digits(f[6]) ||
        !date_time_ok(f[7]) || !all_digits(f[8]) || !unp_ok(f[9]))
      return a.bad();
    if (!open_storno_receipt(s, f[5], f[6], f[6] + " " + f[7] + " " + f[8] + " " + f[9])) a.deny();
    return;
  }
  if (form == "C") {
    // "", name, recipient, VAT number, Bulstat, address, "0", reason, invoice
    // number, source date-time, source number, fiscal memory, source УНП
    if (f.size() != 18 || !f[5].empty() || !padded(f, 6, {26, 16, 13, 13, 30}) || f[11] != "0" ||
        f[12].size() != 1 || f[12][0] < '0' || f[12][0] > '2' || !padded(f, 13, {10, 17, 6, 8, 24}))
      return a.bad();
    const std::string invoice = trim(f[13]), when = trim(f[14]), number = trim(f[15]), fm = trim(f[16]),
                      unp = trim(f[17]);
    if (!all_digits(invoice) || !date_time_ok(when) || !all_digits(number) || !all_digits(fm) || !unp_ok(unp))
      return a.bad();
    if (trim(f[9]).size() < 9) return a.deny();
    if (!open_storno_receipt(s, f[12], number, number + " " + when + " " + fm + " " + unp + " " + invoice))
      return a.deny();
    keep_client(s, f[6], f[7], f[8], f[9], f[10]);
    return;
  }
  a.bad();
}

bool sale_allowed(const DeviceState& s) { return s.receipt_open && s.paid == 0; }

// The percentage of a discount text: "-10" or "-10.00" (between -100 and 100),
// as record_sale takes it.
bool percent_discount(const std::string& text, std::string& discount) {
  double p = 0;
  if (!whole_decimal(text, p) || p < -100 || p > 100) return false;
  discount = number_text(p, 2) + "%";
  return true;
}

// 0x31: name[|second];group;price[*qty][,percent]
void sale(DeviceState& s, const std::string& data, Answer& a) {
  const std::vector<std::string> f = split(data, ';');
  if (f.size() != 3 || f[0].substr(0, f[0].find('|')).size() > 36 || !group_letter(f[1])) return a.bad();
  const std::string& t = f[2];
  size_t pos = 0;
  double price = 0, qty = 1;
  std::string discount;
  if (!take_decimal(t, pos, price) || price < 0) return a.bad();
  if (pos < t.size() && t[pos] == '*' && (!take_decimal(t, ++pos, qty) || qty <= 0)) return a.bad();
  if (pos < t.size() && (t[pos] != ',' || !percent_discount(t.substr(pos + 1), discount))) return a.bad();
  if (!sale_allowed(s)) return a.deny();
  record_sale(s, f[0].substr(0, f[0].find('|')), static_cast<uint8_t>(f[1][0]), price, qty, discount);
}

// 0x34: name;<department + 128>;price*qty[,discount][;discount as given]!group
void department_sale(DeviceState& s, const std::string& data, Answer& a) {
  const size_t first = data.find(';');
  if (first == std::string::npos || first > 36 || first + 2 >= data.size() || data[first + 2] != ';') return a.bad();
  const std::string name = data.substr(0, first);
  const int number = static_cast<unsigned char>(data[first + 1]) - 128;
  const size_t bang = data.rfind('!');
  if (bang == std::string::npos || bang < first + 3 || !group_letter(data.substr(bang + 1))) return a.bad();
  const std::string t = data.substr(first + 3, bang - first - 3);
  size_t pos = 0;
  double price = 0, qty = 0;
  if (!take_decimal(t, pos, price) || price < 0 || pos >= t.size() || t[pos] != '*' || !take_decimal(t, ++pos, qty) ||
      qty <= 0)
    return a.bad();
  std::string discount;
  if (pos < t.size() && t[pos] == ',') {
    if (++pos >= t.size()) return a.bad();
    const size_t end = std::min(t.find(';', pos + 1), t.size());
    const std::string value = t.substr(pos + 1, end - pos - 1);
    double amount = 0;
    if (t[pos] == ',') {
      if (!percent_discount(value, discount)) return a.bad();
    } else if (t[pos] == ';') {
      if (!whole_decimal(value, amount)) return a.bad();
      discount = money(cents(amount));
    } else {
      return a.bad();
    }
    pos = end;
  }
  // The program's own discount text after it ("p10", "a2") is read and left.
  if (pos < t.size() && (t[pos] != ';' || pos + 1 == t.size())) return a.bad();
  const auto dept = std::find_if(s.departments.begin(), s.departments.end(),
                                 [number](const DeviceDepartment& d) { return d.number == number; });
  if (dept == s.departments.end() || !sale_allowed(s)) return a.deny();
  const int64_t sum = record_sale(s, name, static_cast<uint8_t>(data[bang + 1]), price, qty, discount);
  s.receipt_department_sums[number] += sum;
}

char payment_letter(char type) {
  if (type == '0') return 'P';
  if (type == '7') return 'D';
  if (type == '8') return 'N';
  return type;
}

// 0x35: type;change;amount
void payment(DeviceState& s, const std::string& data, Answer& a) {
  const std::vector<std::string> f = split(data, ';');
  double amount = 0;
  if (f.size() != 3 || f[0].size() != 1 || !is_digit(f[0][0]) || (f[1] != "0" && f[1] != "1") ||
      !whole_decimal(f[2], amount) || amount < 0)
    return a.bad();
  if (!s.receipt_open) return a.deny();
  const int64_t paying = cents(amount);
  if (paying == 0) return;
  const int64_t rest = receipt_total(s) - s.paid;
  const char letter = payment_letter(f[0][0]);
  if (rest <= 0 || (paying > rest && (letter != 'P' || f[1] == "1"))) return a.deny();
  s.paid += paying;
  s.receipt_payments[letter] += paying;
  s.tape.push_back("PAID " + money(paying) + (letter == 'P' ? std::string() : std::string(" ") + letter));
  if (paying > rest) s.tape.push_back("CHANGE " + money(paying - rest));
}

// 0x38: a rest still due is paid in cash, then the receipt is booked.
void close_receipt(DeviceState& s, Answer& a) {
  if (!s.receipt_open) return a.deny();
  const int64_t rest = receipt_total(s) - s.paid;
  if (rest > 0) {
    s.paid += rest;
    s.receipt_payments['P'] += rest;
    s.tape.push_back("PAID " + money(rest));
  }
  const bool invoice = s.invoice;
  if (!settle_fiscal_receipt(s)) return a.deny();
  if (invoice) ++s.tremol_invoice_number;
}

// 0x3B: op;password;0;amount
void cash_in_out(DeviceState& s, const std::string& data, Answer& a) {
  const std::vector<std::string> f = split(data, ';');
  double amount = 0;
  if (f.size() != 4 || f[2] != "0" || !whole_decimal(f[3], amount)) return a.bad();
  if (!operator_ok(s, f[0], f[1]) || any_receipt_open(s)) return a.deny();
  const int64_t c = cents(amount);
  if (c > 0) {
    s.cash += c;
    s.cash_in += c;
    ++s.document_number;
    s.tape.push_back("CASH IN " + money(c));
  } else if (c < 0) {
    if (-c > s.cash) {
      a.error = kNoCash;
      return;
    }
    s.cash += c;
    s.cash_out -= c;
    ++s.document_number;
    s.tape.push_back("CASH OUT " + money(-c));
  }
  a.reply("P," + std::to_string(s.cash) + "," + std::to_string(s.cash_in) + "," + std::to_string(s.cash_out));
}

int64_t sum_of(const std::map<uint8_t, int64_t>& sums) {
  int64_t t = 0;
  for (const auto& [group, sum] : sums) t += sum;
  return t;
}

std::string group_sum(const std::map<uint8_t, int64_t>& sums, int g) {
  const auto it = sums.find(static_cast<uint8_t>(kGroupA + g));
  return money(it == sums.end() ? 0 : it->second);
}

// 0x6D: the daily report's figures, or "1" the duplicate.
void daily_report(DeviceState& s, const std::string& data, Answer& a) {
  if (data == "1") {
    if (any_receipt_open(s) || s.fiscal_receipt_number + s.storno_number == 0) return a.deny();
    s.tape.push_back("DUPLICATE");
    return;
  }
  if (data.empty() || data.size() > 2 || data[0] < '0' || data[0] > '3' || (data.size() == 2 && data[1] != 'N'))
    return a.bad();
  if (any_receipt_open(s)) return a.deny();
  std::string text = std::to_string(s.daily_closures + 1) + ";" + money(sum_of(s.day_sums));
  for (int g = 0; g < 8; ++g) text += ";" + group_sum(s.day_sums, g);
  a.reply(text + ";" + money(sum_of(s.day_storno_sums)));
}

// 0x7C: "Z" the closure, "X" a report without one.
void report(DeviceState& s, const std::string& data, Answer& a) {
  if (data != "Z" && data != "X") return a.bad();
  if (any_receipt_open(s)) return a.deny();
  if (data == "X") {
    ++s.x_reports;
    s.tape.push_back("X REPORT");
    return;
  }
  ++s.daily_closures;
  s.tape.push_back("Z REPORT " + std::to_string(s.daily_closures) + " " + money(sum_of(s.day_sums)));
  s.day_sums.clear();
  s.day_storno_sums.clear();
  s.day_payments.clear();
  s.cash_in = s.cash_out = 0;
  for (DeviceDepartment& d : s.departments) d.day_sum = 0;
}

void period_report(DeviceState& s, const std::string& data, Answer& a) {
  const std::vector<std::string> f = split(data, ';');
  int from = 0, to = 0;
  if (f.size() != 2 || !short_date_ok(f[0], from) || (!f[1].empty() && !short_date_ok(f[1], to))) return a.bad();
  if (!f[1].empty() && to < from) return a.deny();
  s.tape.push_back("PERIOD " + f[0] + (f[1].empty() ? "" : " " + f[1]));
}

// 0x6E "0": amounts on hand by payment type 0..8.
void amounts_on_hand(const DeviceState& s, const std::string& data, Answer& a) {
  if (data != "0") return a.bad();
  std::string text = "0;" + money(s.cash);
  for (char type = '1'; type <= '8'; ++type) {
    const auto it = s.day_payments.find(payment_letter(type));
    text += ";" + money(it == s.day_payments.end() ? 0 : it->second);
  }
  a.reply(text);
}

bool octets_ok(const std::string& address) {
  const std::vector<std::string> parts = split(address, '.');
  if (parts.size() != 4) return false;
  for (const std::string& p : parts)
    if (!all_digits(p) || p.size() > 3 || std::atoi(p.c_str()) > 255) return false;
  return true;
}

void network(DeviceState& s, const std::string& data, Answer& a) {
  if (data.empty()) return a.reply(s.network);
  const std::vector<std::string> f = split(data, ',');
  if (f.size() != 4 || !octets_ok(f[0]) || !octets_ok(f[1]) || !all_digits(f[2]) || f[2].size() > 5 ||
      std::atoi(f[2].c_str()) < 1 || std::atoi(f[2].c_str()) > 65535 || !octets_ok(f[3]))
    return a.bad();
  s.network = data;
}

std::string status_bytes(const DeviceState& s, const Faults& faults) {
  std::string b(7, static_cast<char>(0x80));
  auto set = [&b](int byte, int bit) { b[byte] = static_cast<char>(b[byte] | (1 << bit)); };
  if (faults.paper_out) set(1, 0);
  if (s.service_open) set(2, 0);
  if (s.receipt_open) {
    set(2, 1);
    set(2, s.invoice ? 4 : 2);
  }
  if (faults.paper_near_end) set(6, 4);
  return b;
}

std::string receipt_info(const DeviceState& s, bool bare) {
  std::vector<std::string> fields(20, "0.00");
  fields[0] = s.receipt_open ? "1" : "0";
  fields[1] = bare ? "0" : std::to_string(s.sales);
  static constexpr int kFields[8] = {3, 4, 5, 15, 16, 17, 18, 19};
  for (int g = 0; g < 8; ++g) fields[static_cast<size_t>(kFields[g] - 1)] = group_sum(s.receipt_sums, g);
  fields[5] = bare ? "0" : money(s.paid);
  fields[19] = std::to_string(s.document_number);
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? ";" : "") + fields[i];
  return text;
}

void run(DeviceState& s, const Faults& faults, uint8_t cmd, const std::string& data, Answer& a) {
  switch (cmd) {
    case 0x30:
      return open_receipt(s, data, a);
    case 0x31:
      return sale(s, data, a);
    case 0x34:
      return department_sale(s, data, a);
    case 0x72:
      return a.reply(receipt_info(s, faults.bare_receipt_info));
    case 0x33: {
      const std::vector<std::string> f = split(data, ';');
      if (f.size() != 2 || (f[0] != "0" && f[0] != "1") || (f[1] != "0" && f[1] != "1")) return a.bad();
      if (!s.receipt_open) return a.deny();
      const int64_t total = receipt_total(s);
      s.tape.push_back("TOTAL " + money(total));
      return a.reply(money(std::max<int64_t>(total - s.paid, 0)));
    }
    case 0x35:
      return payment(s, data, a);
    case 0x37:
      if (data.size() > 34) return a.bad();
      if (!any_receipt_open(s)) return a.deny();
      s.tape.push_back("TEXT " + trim(data));
      return;
    case 0x38:
      return close_receipt(s, a);
    case 0x39:
      if (!s.receipt_open) return a.deny();
      return cancel_receipt(s);
    case 0x2E: {
      const std::vector<std::string> f = split(data, ';');
      if (f.size() != 4 || f[2] != "0" || f[3] != "1") return a.bad();
      if (!operator_ok(s, f[0], f[1]) || any_receipt_open(s)) return a.deny();
      s.service_open = true;
      ++s.document_number;
      s.tape.push_back("SERVICE OPEN " + std::to_string(s.document_number));
      return;
    }
    case 0x2F:
      if (!s.service_open) return a.deny();
      s.service_open = false;
      s.tape.push_back("SERVICE CLOSE " + std::to_string(s.document_number));
      return;
    case 0x3B:
      return cash_in_out(s, data, a);
    case 0x71:
      return a.reply(std::to_string(s.document_number));
    case 0x6E:
      return amounts_on_hand(s, data, a);
    case 0x6D:
      return daily_report(s, data, a);
    case 0x7C:
      return report(s, data, a);
    case 0x7B:
      return period_report(s, data, a);
    case 0x68:
      return a.reply(s.clock);
    case 0x48:
      if (!date_time_ok(data)) return a.bad();
      if (any_receipt_open(s)) return a.deny();
      s.clock = data;
      return;
    case 0x20:
      return a.reply(status_bytes(s, faults));
    case 0x62: {
      std::string text;
      for (size_t i = 0; i < s.vat_rates.size(); ++i) text += (i ? ";" : "") + s.vat_rates[i];
      return a.reply(text);
    }
    case 0x6A: {
      if (!all_digits(data) || data.size() > 3) return a.bad();
      const auto it = s.operators.find(std::atoi(data.c_str()));
      if (it == s.operators.end()) return a.deny();
      return a.reply(data + ";" + it->second.name + ";" + it->second.password);
    }
    case 0x60:
      return a.reply(s.serial_number + ";" + s.fiscal_memory_number);
    case 0x21:
      if (!data.empty()) a.bad();
      return;
    case 0x70:
      return a.reply(std::to_string(s.tremol_invoice_number + 1));
    case 0x67: {
      if (data.size() != 4 || !all_digits(data.substr(0, 2)) || data.substr(2) != ";\"") return a.bad();
      const int number = two_digits(data, 0);
      for (const DeviceDepartment& d : s.departments)
        if (d.number == number)
          return a.reply(data.substr(0, 2) + ";" + trim(d.name) + ";" + static_cast<char>(d.tax_group) + ";" +
                         money(d.price));
      return a.deny();
    }
    case 0x24:
      return network(s, data, a);
    default:
      return a.deny();
  }
}

}  // namespace

std::string run_tremol(DeviceState& s, const Faults& faults, uint8_t nbl, uint8_t cmd, const std::string& data) {
  Answer a;
  run(s, faults, cmd, data, a);
  if (a.data && a.error == kDone) return tremol_data_frame(nbl, cmd, a.text);
  return tremol_ack_frame(nbl, a.error);
}

}  // namespace orvel::device::simulator
