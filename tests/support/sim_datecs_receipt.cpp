// The DATECS-style families' receipt commands: the fiscal, invoice and storno
// receipt (open, sale lines, DAISY's department sale, totals, fiscal text, the
// invoice client block, close, cancel) and the service receipt, each with the
// family's own command codes and data layouts. The data is parsed the way the
// device reads it; malformed data, or a command the state does not allow, is
// refused (Command.error, the general-error status bit) and changes nothing.
//
// Every command here sets state.last_error: "" when it ran, else one of the
// texts below (DATECS FP-2000 answers it to 0x20):
//   "SYNTAX ERROR"          the data does not have the family's layout (a
//                           payment amount not above 0, or above 99999999.99,
//                           included)
//   "UNKNOWN OPERATOR"      the operator number is not in state.operators
//   "BAD UNP"               the УНП is not "<serial>-<4 digits>-<7 digits>" with
//                           this device's serial (an empty one is taken: the
//                           device makes its own)
//   "RECEIPT OPEN"          a fiscal receipt is already open
//   "SERVICE RECEIPT OPEN"  a service receipt is open
//   "NO RECEIPT OPEN"       no fiscal receipt is open
//   "NO SERVICE RECEIPT"    no service receipt is open
//   "BAD TAX GROUP", "BAD PRICE", "BAD QUANTITY", "BAD DISCOUNT"
//                           a sale's group is not А..З, |price| above
//                           99999999.99, quantity not above 0 or above 99999.999,
//                           a percentage beyond ±99.99, an amount beyond
//                           ±99999999.99 or a discount that turns the line's
//                           sign (or any discount on a negative line)
//   "NEGATIVE SUM"          a negative line would leave its group below zero, or
//                           a total of a receipt whose sum is below zero
//   "UNKNOWN DEPARTMENT"    DAISY 0x8A: the department is not in state.departments
//   "PAYMENT STARTED"       a sale or client block after the first total
//   "NO SALES"              a total or close of a receipt without sale lines
//   "NO CLIENT DATA"        a total of an invoice before its client block
//   "NOT AN INVOICE"        a client block on a receipt that is no invoice
//   "CLIENT DATA GIVEN"     a second client block
//   "BAD CLIENT DATA"       a client field out of its bounds
//   "ALREADY PAID"          a total after the receipt was paid in full
//   "AMOUNT TOO HIGH"       a payment other than cash above the rest (only cash
//                           gives change), or any storno payment above the rest
//   "NOT ENOUGH CASH"       a storno cash payout above the drawer's cash
//   "NOT PAID"              a close before the receipt is paid in full
//
// Commands and data (the program's layouts; fields as the device checks them):
//   open fiscal   FP-2000 0x30 "op,password,till[,I][,unp]"
//                 DP-150  0x30 "op,password,unp,till[,I]"
//                 DAISY   0x30 "op,password,unp[<TAB>I]"
//                 ELTRADE 0x90 "operator name,unp[,I]"
//                 op and till are numbers, the password digits; "I" opens an
//                 invoice receipt.
//   open storno   FP-2000 0x2E "op,password,till[,I<invoice>],<E|R|T><number>,unp,
//                               ddmmyyhhmmss,fm#comment"
//                 DP-150  0x2E "op,op,unp,till,<0|1|2>,number,ddmmyyhhmmss,fm"
//                 DAISY   0x30 "op,password,unp<TAB>R<0|1|2>,number,dd-mm-yy hh:mm<TAB>fm"
//                              or "...<TAB>C<invoice>,<code>,number,dd-mm-yy hh:mm<TAB>fm"
//                 ELTRADE 0x90 "name,unp,S,fm,<O|R|T>,number,ddmmyyhhmmss[,invoice]"
//                 unp, number and date-time name the reversed receipt; fm is
//                 the digits of its fiscal memory number. storno_source keeps
//                 "<code>|<number>|<date time>|<fm>|<unp>", then "|<invoice>" for
//                 an invoice; an invoice storno needs no client block.
//   sale          0x31 "name[<LF>second line]<TAB><group>[-]price[*qty][#field3][disc]"
//                 the group is the letter's byte А..З; "#field3" is FP-2000's
//                 only; disc is ",<signed percent>" or ";<signed amount>"
//                 (DAISY "$<signed amount>").
//   dept sale     DAISY 0x8A "<dept>@[-]price[*qty][disc]": the department's
//                 name and tax group; its sum reaches the department's day_sum
//                 when the receipt closes.
//   total         0x35 "[line1[<LF>line2]]<TAB>[letter][amount]": letter one of
//                 C D J K L M (none = cash 'P'); no amount pays the rest.
//   fiscal text   0x36 FP-2000 "<TAB>0,text", DP-150 "<TAB>text", DAISY and
//                 ELTRADE "text"; only inside a fiscal receipt.
//   client block  0x39 the fields joined by TAB: FP-2000, ELTRADE "EIK, seller,
//                 receiver, client, VAT, address"; DP-150 "EIK, 0, seller,
//                 receiver, client, VAT, address"; DAISY "EIK, VAT, seller,
//                 receiver, client, address". Only on an open invoice, once,
//                 before its first total. EIK 9 or 10 characters, its first nine
//                 digits or "."; VAT 9 to 14; seller, receiver, client 1 to 26;
//                 address 1 to 28 (an LF between its two lines). invoice_client
//                 keeps the data as received.
//   close         0x38 empty
//   cancel        0x3C (DAISY 0x82) empty: the open fiscal receipt is dropped,
//                 no counter moves.
//   service       0x26 open, 0x2A text (FP-2000: "<TAB>1H,text" is the text
//                 the program wrote with "+" in front), 0x27 close. A fiscal
//                 receipt and a service receipt never are open at once.
//
// Reply layouts (the reply's data; every reply also carries the status bytes):
//   open fiscal   "DDDD,FFFFFF"  the document number and the number the fiscal
//                 receipt will have when it closes
//   open storno   "DDDD,SSSSSS"  the same with the storno counter
//   total         "D" + the change when paid in full, else "R" + the rest;
//                 amounts with two decimals
//   close         "DDDD,FFFF"    document number and fiscal receipt counter
//                 (the storno counter for a storno receipt), four digits each
//   service open  "DDDD" (FP-2000, DP-150), "DDDD,1" (DAISY, ELTRADE: 1 = a
//                 service receipt is open)
//   service close "DDDD"         the document number
//   any other     empty; a refused command has empty data.
//
// Tape lines added here (besides OPEN, SALE, TOTAL, PAID, CLOSE, CANCEL):
//   "STORNO <doc> <code> <source number>"  in place of OPEN for a storno receipt
//   "PAID <amount> <letter>"               a payment other than cash
//   "CLIENT <EIK>|<VAT>|<seller>|<receiver>|<client>|<address>"  (the LF of
//                                          the address shown as a blank)
//   "TEXT <text>"                          fiscal or service text, trimmed
//   "SERVICE OPEN <doc>", "SERVICE CLOSE <doc>"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "support/device_simulator.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

namespace {

constexpr char kFp2000[] = "DATECS FP-2000";
constexpr char kDp150[] = "DATECS DP-150";
constexpr char kDaisy[] = "DAISY";
constexpr char kEltrade[] = "ELTRADE";

// The largest amount the device takes (a price, a discount, a payment).
constexpr double kMaxAmount = 99999999.99;

// Refuses the command with an error text; nothing else changes.
void refuse(Command& c, const char* why) {
  c.error = true;
  c.reply.clear();
  c.state.last_error = why;
}


bool has_control(const std::string& t, bool allow_lf = false) {
  return std::any_of(t.begin(), t.end(), [allow_lf](char ch) {
    return static_cast<unsigned char>(ch) < 0x20 && !(allow_lf && ch == '\n');
  });
}

bool known_operator(const DeviceState& s, const std::string& op) {
  int64_t n = 0;
  return read_digits(op, 12, n) && s.operators.count(static_cast<int>(n)) > 0;
}

// "<serial>-<4 digits>-<7 digits>"; own: the serial must be this device's.
bool unp_ok(const DeviceState& s, const std::string& unp, bool own) {
  const std::vector<std::string> parts = split(unp, '-');
  if (parts.size() != 3 || parts[0].empty() || parts[1].size() != 4 || parts[2].size() != 7) return false;
  if (!all_digits(parts[1]) || !all_digits(parts[2])) return false;
  if (own && parts[0] != s.serial_number) return false;
  return std::all_of(parts[0].begin(), parts[0].end(),
                     [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'); });
}

bool two_digits_in(const std::string& t, size_t at, int lo, int hi) {
  if (at + 2 > t.size() || !all_digits(t.substr(at, 2))) return false;
  const int v = two_digits(t, at);
  return v >= lo && v <= hi;
}

// ddmmyyhhmmss, or DAISY's "dd-mm-yy hh:mm".
bool date_time_ok(const std::string& family, const std::string& t) {
  if (family == kDaisy)
    return t.size() == 14 && t[2] == '-' && t[5] == '-' && t[8] == ' ' && t[11] == ':' && two_digits_in(t, 0, 1, 31) &&
           two_digits_in(t, 3, 1, 12) && two_digits_in(t, 6, 0, 99) && two_digits_in(t, 9, 0, 23) &&
           two_digits_in(t, 12, 0, 59);
  return t.size() == 12 && two_digits_in(t, 0, 1, 31) && two_digits_in(t, 2, 1, 12) && two_digits_in(t, 4, 0, 99) &&
         two_digits_in(t, 6, 0, 23) && two_digits_in(t, 8, 0, 59) && two_digits_in(t, 10, 0, 59);
}

// ---- Fiscal and storno receipt opening ----

struct Opening {
  std::string op, password, till = "1", unp;  // till "1" where the family sends none
  bool invoice = false;
  bool storno = false;
  std::string code, number, date_time, fm, invoice_number, comment;
  bool named_operator = false;                 // ELTRADE names the operator, no number
};

// What the open's data says, or false when it does not have the layout.
bool parse_open(const std::string& family, const std::string& data, uint8_t cmd, Opening& o) {
  if (family == kFp2000 && cmd == 0x30) {
    const std::vector<std::string> f = split(data, ',');
    if (f.size() < 3 || f.size() > 5) return false;
    o.op = f[0], o.password = f[1], o.till = f[2];
    size_t i = 3;
    if (i < f.size() && f[i] == "I") o.invoice = true, ++i;
    if (i < f.size()) {
      o.unp = f[i++];
      if (o.unp.empty()) return false;
    }
    return i == f.size() && o.password.size() <= 8;
  }
  if (family == kDp150 && cmd == 0x30) {
    const std::vector<std::string> f = split(data, ',');
    if (f.size() != 4 && !(f.size() == 5 && f[4] == "I")) return false;
    o.op = f[0], o.password = f[1], o.unp = f[2], o.till = f[3], o.invoice = f.size() == 5;
    return true;
  }
  if (family == kDaisy && cmd == 0x30) {
    const std::vector<std::string> parts = split(data, '\t');
    const std::vector<std::string> head = split(parts[0], ',');
    if (head.size() != 3) return false;
    o.op = head[0], o.password = head[1], o.unp = head[2];
    if (parts.size() == 1) return true;
    if (parts.size() == 2) {
      o.invoice = parts[1] == "I";
      return o.invoice;
    }
    if (parts.size() != 3 || parts[1].empty()) return false;
    o.storno = true;
    std::vector<std::string> f = split(parts[1].substr(1), ',');
    if (parts[1][0] == 'C') {
      if (f.size() != 4 || f[0].empty()) return false;
      o.invoice = true;
      o.invoice_number = f[0];
      f.erase(f.begin());
    } else if (parts[1][0] != 'R' || f.size() != 3) {
      return false;
    }
    o.code = f[0], o.number = f[1], o.date_time = f[2], o.fm = parts[2];
    return o.code.size() == 1 && std::string("012").find(o.code[0]) != std::string::npos;
  }
  if (family == kEltrade && cmd == 0x90) {
    const std::vector<std::string> f = split(data, ',');
    o.named_operator = true;
    if (f.size() >= 3 && f[2] == "S") {
      if (f.size() != 7 && f.size() != 8) return false;
      o.storno = true;
      o.op = f[0], o.unp = f[1], o.fm = f[3], o.code = f[4], o.number = f[5], o.date_time = f[6];
      if (f.size() == 8) o.invoice = true, o.invoice_number = f[7];
      return o.code.size() == 1 && std::string("ORT").find(o.code[0]) != std::string::npos &&
             (!o.invoice || !o.invoice_number.empty());
    }
    if (f.size() != 2 && !(f.size() == 3 && f[2] == "I")) return false;
    o.op = f[0], o.unp = f[1], o.invoice = f.size() == 3;
    return true;
  }
  if ((family == kFp2000 || family == kDp150) && cmd == 0x2E) {
    o.storno = true;
    std::string head = data;
    if (family == kFp2000) {
      const size_t hash = data.find('#');
      if (hash == std::string::npos) return false;
      head = data.substr(0, hash);
      o.comment = data.substr(hash + 1);
    }
    const std::vector<std::string> f = split(head, ',');
    if (family == kDp150) {
      if (f.size() != 8) return false;
      o.op = f[0], o.password = f[1], o.unp = f[2], o.till = f[3], o.code = f[4], o.number = f[5],
      o.date_time = f[6], o.fm = f[7];
      return o.password == o.op && o.code.size() == 1 && std::string("012").find(o.code[0]) != std::string::npos;
    }
    if (f.size() != 7 && f.size() != 8) return false;
    o.op = f[0], o.password = f[1], o.till = f[2];
    size_t i = 3;
    if (f.size() == 8) {
      if (f[3].size() < 2 || f[3][0] != 'I') return false;
      o.invoice = true;
      o.invoice_number = f[3].substr(1);
      ++i;
    }
    if (f[i].size() < 2 || std::string("ERT").find(f[i][0]) == std::string::npos) return false;
    o.code = f[i].substr(0, 1), o.number = f[i].substr(1);
    o.unp = f[i + 1], o.date_time = f[i + 2], o.fm = f[i + 3];
    return o.password.size() >= 4 && !has_control(o.comment);
  }
  return false;
}

void open_receipt(Command& c, Opening& o) {
  DeviceState& s = c.state;
  if (o.named_operator ? o.op.empty() || has_control(o.op) : !known_operator(s, o.op))
    return refuse(c, "UNKNOWN OPERATOR");
  if ((!o.named_operator && !all_digits(o.password)) || !all_digits(o.till)) return refuse(c, "SYNTAX ERROR");
  if (o.storno) {
    int64_t number = 0;
    if (!read_digits(o.number, 12, number) || number <= 0 || !date_time_ok(c.family, o.date_time) || !all_digits(o.fm) ||
        has_control(o.invoice_number))
      return refuse(c, "SYNTAX ERROR");
    if (!unp_ok(s, o.unp, false)) return refuse(c, "BAD UNP");
  } else if (!o.unp.empty() && !unp_ok(s, o.unp, true)) {
    return refuse(c, "BAD UNP");
  }
  if (s.service_open) return refuse(c, "SERVICE RECEIPT OPEN");
  if (s.receipt_open) return refuse(c, "RECEIPT OPEN");
  if (o.storno) {
    std::string source = o.code + "|" + o.number + "|" + o.date_time + "|" + o.fm + "|" + o.unp;
    if (o.invoice) source += "|" + o.invoice_number;
    open_storno_receipt(s, o.code, o.number, source);
    c.reply = digits(s.document_number, 4) + "," + digits(s.storno_number + 1, 6);
  } else {
    open_fiscal_receipt(s, o.unp);
    c.reply = digits(s.document_number, 4) + "," + digits(s.fiscal_receipt_number + 1, 6);
  }
  s.invoice = o.invoice;
  s.last_error.clear();
}

// ---- Sale lines ----

// The "[*qty][#field3][discount]" tail of a sale from pos; false on bad syntax.
bool parse_sale_tail(const std::string& family, const std::string& data, size_t pos, double& qty,
                     std::string& discount) {
  if (pos < data.size() && data[pos] == '*') {
    ++pos;
    if (pos >= data.size() || data[pos] == '-' || !read_number(data, pos, qty)) return false;
  }
  if (family == kFp2000 && pos < data.size() && data[pos] == '#') {
    const size_t end = data.find_first_of(",;", pos);
    pos = end == std::string::npos ? data.size() : end;
  }
  if (pos < data.size()) {
    const char kind = data[pos];
    const bool percent = kind == ',';
    const bool amount = family == kDaisy ? kind == '$' : kind == ';';
    double value = 0;
    if ((!percent && !amount) || !read_whole_number(data.substr(pos + 1), value)) return false;
    discount = data.substr(pos + 1) + (percent ? "%" : "");
  }
  return true;
}

// Checks a line and books it; the department is 0 for none.
void book_sale(Command& c, const std::string& name, uint8_t group, double price, double qty,
               const std::string& discount, int department) {
  DeviceState& s = c.state;
  if (!s.receipt_open) return refuse(c, s.service_open ? "SERVICE RECEIPT OPEN" : "NO RECEIPT OPEN");
  if (s.receipt_totals > 0) return refuse(c, "PAYMENT STARTED");
  if (group < 0xC0 || group > 0xC7) return refuse(c, "BAD TAX GROUP");  // А .. З
  if (std::fabs(price) > kMaxAmount) return refuse(c, "BAD PRICE");
  if (!(qty > 0) || qty > 99999.999) return refuse(c, "BAD QUANTITY");
  const int64_t base = cents(price * qty);
  int64_t sum = base;
  if (!discount.empty()) {
    double value = 0;
    const bool percent = discount.back() == '%';
    read_whole_number(percent ? discount.substr(0, discount.size() - 1) : discount, value);
    if (std::fabs(value) > (percent ? 99.99 : kMaxAmount)) return refuse(c, "BAD DISCOUNT");
    sum += percent ? static_cast<int64_t>(std::llround(static_cast<double>(base) * value / 100)) : cents(value);
    if (base < 0 || sum < 0) return refuse(c, "BAD DISCOUNT");
  }
  const auto it = s.receipt_sums.find(group);
  if (sum < 0 && (it == s.receipt_sums.end() ? 0 : it->second) + sum < 0) return refuse(c, "NEGATIVE SUM");
  const int64_t booked = record_sale(s, name, group, price, qty, discount);
  if (department != 0) s.receipt_department_sums[department] += booked;
  s.last_error.clear();
}

void sale(Command& c) {
  const std::string& data = c.data;
  const size_t tab = data.find('\t');
  double price = 0, qty = 1;
  std::string discount;
  size_t pos = tab + 2;
  if (tab == std::string::npos || tab + 1 >= data.size() || has_control(data.substr(0, tab), true) ||
      !read_number(data, pos, price) || !parse_sale_tail(c.family, data, pos, qty, discount))
    return refuse(c, "SYNTAX ERROR");
  book_sale(c, data.substr(0, std::min(tab, data.find('\n'))), static_cast<uint8_t>(data[tab + 1]), price, qty,
            discount, 0);
}

void department_sale(Command& c) {
  const std::string& data = c.data;
  const size_t at = data.find('@');
  int64_t number = 0;
  double price = 0, qty = 1;
  std::string discount;
  size_t pos = at + 1;
  if (at == std::string::npos || !read_digits(data.substr(0, at), 12, number) || !read_number(data, pos, price) ||
      !parse_sale_tail(c.family, data, pos, qty, discount))
    return refuse(c, "SYNTAX ERROR");
  const auto d = std::find_if(c.state.departments.begin(), c.state.departments.end(),
                              [number](const DeviceDepartment& x) { return x.number == number; });
  if (d == c.state.departments.end()) return refuse(c, "UNKNOWN DEPARTMENT");
  book_sale(c, d->name, d->tax_group, price, qty, discount, d->number);
}

// ---- Total, text, client block, close, cancel ----

void total(Command& c) {
  DeviceState& s = c.state;
  const std::string& data = c.data;
  const size_t tab = data.find('\t');
  if (tab == std::string::npos || has_control(data.substr(0, tab), true)) return refuse(c, "SYNTAX ERROR");
  size_t pos = tab + 1;
  char letter = 'P';
  if (pos < data.size() && data[pos] >= 'A' && data[pos] <= 'Z') {
    letter = data[pos++];
    if (std::string("CDJKLM").find(letter) == std::string::npos) return refuse(c, "SYNTAX ERROR");
  }
  double amount = 0;
  const bool given = pos < data.size();
  if (given && (!read_whole_number(data.substr(pos), amount) || !(amount > 0) || amount > kMaxAmount))
    return refuse(c, "SYNTAX ERROR");
  if (!s.receipt_open) return refuse(c, "NO RECEIPT OPEN");
  if (s.sales == 0) return refuse(c, "NO SALES");
  const int64_t sum = receipt_total(s);
  if (sum < 0) return refuse(c, "NEGATIVE SUM");
  if (s.receipt_totals > 0 && s.paid >= sum) return refuse(c, "ALREADY PAID");
  if (s.invoice && !s.storno && s.invoice_client.empty()) return refuse(c, "NO CLIENT DATA");
  const int64_t rest = sum - s.paid;
  const int64_t paying = given ? cents(amount) : rest;
  if ((letter != 'P' || s.storno) && paying > rest) return refuse(c, "AMOUNT TOO HIGH");
  if (s.storno && letter == 'P' && s.receipt_payments['P'] + paying > s.cash) return refuse(c, "NOT ENOUGH CASH");
  record_payment(s, letter, paying);
  c.reply = s.paid >= sum ? "D" + money(s.paid - sum) : "R" + money(sum - s.paid);
  s.last_error.clear();
}

void fiscal_text(Command& c) {
  DeviceState& s = c.state;
  std::string prefix = c.family == kFp2000 ? "\t0," : c.family == kDp150 ? "\t" : "";
  if (c.data.compare(0, prefix.size(), prefix) != 0) return refuse(c, "SYNTAX ERROR");
  const std::string text = c.data.substr(prefix.size());
  if (has_control(text)) return refuse(c, "SYNTAX ERROR");
  if (!s.receipt_open) return refuse(c, s.service_open ? "SERVICE RECEIPT OPEN" : "NO RECEIPT OPEN");
  s.tape.push_back("TEXT " + trim(text));
  s.last_error.clear();
}

void client_block(Command& c) {
  DeviceState& s = c.state;
  std::vector<std::string> f = split(c.data, '\t');
  if (c.family == kDp150) {
    if (f.size() != 7 || f[1] != "0") return refuse(c, "SYNTAX ERROR");
    f.erase(f.begin() + 1);
  }
  if (f.size() != 6) return refuse(c, "SYNTAX ERROR");
  // In the order EIK, VAT, seller, receiver, client, address.
  const std::vector<std::string> k = c.family == kDaisy ? f : std::vector<std::string>{f[0], f[4], f[1], f[2], f[3], f[5]};
  const std::string& eik = k[0];
  const bool eik_ok = (eik.size() == 9 || eik.size() == 10) &&
                      std::all_of(eik.begin(), eik.begin() + 9, [](char ch) { return ch == '.' || (ch >= '0' && ch <= '9'); });
  bool names_ok = true;
  for (size_t i = 2; i < 5; ++i) names_ok = names_ok && !k[i].empty() && k[i].size() <= 26 && !has_control(k[i]);
  if (!eik_ok || has_control(eik) || k[1].size() < 9 || k[1].size() > 14 || has_control(k[1]) || !names_ok ||
      k[5].empty() || k[5].size() > 28 || has_control(k[5], true))
    return refuse(c, "BAD CLIENT DATA");
  if (!s.receipt_open) return refuse(c, "NO RECEIPT OPEN");
  if (!s.invoice) return refuse(c, "NOT AN INVOICE");
  if (!s.invoice_client.empty()) return refuse(c, "CLIENT DATA GIVEN");
  if (s.receipt_totals > 0) return refuse(c, "PAYMENT STARTED");
  s.invoice_client = c.data;
  std::string address = k[5];
  std::replace(address.begin(), address.end(), '\n', ' ');
  s.tape.push_back("CLIENT " + k[0] + "|" + k[1] + "|" + k[2] + "|" + k[3] + "|" + k[4] + "|" + address);
  s.last_error.clear();
}

void close(Command& c) {
  DeviceState& s = c.state;
  if (!c.data.empty()) return refuse(c, "SYNTAX ERROR");
  if (!s.receipt_open) return refuse(c, s.service_open ? "SERVICE RECEIPT OPEN" : "NO RECEIPT OPEN");
  if (s.sales == 0) return refuse(c, "NO SALES");
  const bool storno = s.storno;
  if (!settle_fiscal_receipt(s)) return refuse(c, "NOT PAID");
  c.reply = digits(s.document_number, 4) + "," + digits(storno ? s.storno_number : s.fiscal_receipt_number, 4);
  s.last_error.clear();
}

void cancel(Command& c) {
  DeviceState& s = c.state;
  if (!c.data.empty()) return refuse(c, "SYNTAX ERROR");
  if (!s.receipt_open) return refuse(c, "NO RECEIPT OPEN");
  cancel_receipt(s);
  s.last_error.clear();
}

// ---- The service receipt ----

void service_open(Command& c) {
  DeviceState& s = c.state;
  if (!c.data.empty()) return refuse(c, "SYNTAX ERROR");
  if (s.receipt_open) return refuse(c, "RECEIPT OPEN");
  if (s.service_open) return refuse(c, "SERVICE RECEIPT OPEN");
  s.service_open = true;
  ++s.document_number;
  s.tape.push_back("SERVICE OPEN " + std::to_string(s.document_number));
  c.reply = digits(s.document_number, 4);
  if (c.family == kDaisy || c.family == kEltrade) c.reply += ",1";
  s.last_error.clear();
}

void service_text(Command& c) {
  DeviceState& s = c.state;
  std::string text = c.data;
  if (c.family == kFp2000 && !text.empty() && text[0] == '\t') {
    if (text.compare(0, 4, "\t1H,") != 0) return refuse(c, "SYNTAX ERROR");
    text = "+" + text.substr(4);
  }
  if (has_control(text)) return refuse(c, "SYNTAX ERROR");
  if (!s.service_open) return refuse(c, s.receipt_open ? "RECEIPT OPEN" : "NO SERVICE RECEIPT");
  s.tape.push_back("TEXT " + trim(text));
  s.last_error.clear();
}

void service_close(Command& c) {
  DeviceState& s = c.state;
  if (!c.data.empty()) return refuse(c, "SYNTAX ERROR");
  if (!s.service_open) return refuse(c, "NO SERVICE RECEIPT");
  s.service_open = false;
  s.tape.push_back("SERVICE CLOSE " + std::to_string(s.document_number));
  c.reply = digits(s.document_number, 4);
  s.last_error.clear();
}

}  // namespace

bool run_datecs_receipt(Command& c) {
  const std::string& family = c.family;
  const uint8_t cmd = c.cmd;
  const bool eltrade = family == kEltrade, daisy = family == kDaisy;
  const bool datecs = family == kFp2000 || family == kDp150;
  if ((cmd == 0x30 && !eltrade) || (cmd == 0x90 && eltrade) || (cmd == 0x2E && datecs)) {
    Opening o;
    if (!parse_open(family, c.data, cmd, o))
      refuse(c, "SYNTAX ERROR");
    else
      open_receipt(c, o);
  } else if (cmd == 0x31) {
    sale(c);
  } else if (cmd == 0x8A && daisy) {
    department_sale(c);
  } else if (cmd == 0x35) {
    total(c);
  } else if (cmd == 0x36) {
    fiscal_text(c);
  } else if (cmd == 0x39) {
    client_block(c);
  } else if (cmd == 0x38) {
    close(c);
  } else if (cmd == (daisy ? 0x82 : 0x3C)) {
    cancel(c);
  } else if (cmd == 0x26) {
    service_open(c);
  } else if (cmd == 0x2A) {
    service_text(c);
  } else if (cmd == 0x27) {
    service_close(c);
  } else {
    return false;
  }
  return true;
}

}  // namespace orvel::device::simulator
