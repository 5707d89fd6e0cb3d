// The receipt bookkeeping every family's commands share: opening, sale lines,
// closing and cancelling change the state and write the tape the same way.
#include "support/device_simulator.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

// Carries one receipt at a time through a shared DeviceState: opening takes the next document
// number and zeroes the receipt's figures, sales and payments add to them, and settling books them
// into the day's totals. Opening is refused while a fiscal or service receipt is open. Closing and
// cancelling leave the figures in place, so the last receipt's sums stay readable until the next
// opening.
bool open_fiscal_receipt(DeviceState& s, const std::string& unp) {
  if (s.receipt_open || s.service_open) return false;
  s.receipt_open = true;
  s.invoice = false;
  s.storno = false;
  s.invoice_client.clear();
  s.storno_source.clear();
  s.receipt_sums.clear();
  s.paid = 0;
  s.sales = 0;
  s.receipt_payments.clear();
  s.receipt_totals = 0;
  s.receipt_department_sums.clear();
  ++s.document_number;
  s.unps[s.document_number] = unp;
  s.tape.push_back("OPEN " + std::to_string(s.document_number));
  return true;
}

int64_t record_sale(DeviceState& s, const std::string& name, uint8_t group, double price, double quantity,
                    const std::string& discount) {
  int64_t sum = cents(price * quantity);
  std::string shown;
  double value = 0;
  if (!discount.empty() && discount.back() == '%' &&
      read_whole_number(discount.substr(0, discount.size() - 1), value)) {
    // The percentage is signed and llround rounds halves away from zero: 1005 with "-10%" gives
    // -100.5, so -101 and a sum of 904.
    sum += static_cast<int64_t>(std::llround(static_cast<double>(sum) * value / 100));
    shown = " " + discount;
  } else if (read_whole_number(discount, value)) {
    sum += cents(value);
    shown = " " + money(cents(value));
  }
  // Added after the discount, so a nonzero skew shifts the booked and printed sum while the
  // printed price and quantity stay as given.
  sum += s.sale_skew;
  s.receipt_sums[group] += sum;
  ++s.sales;
  s.tape.push_back("SALE " + trim(name) + " " + std::to_string(group) + " " + money(cents(price)) + " x " +
                   number_text(quantity) + shown + " = " + money(sum));
  return sum;
}

void cancel_receipt(DeviceState& s) {
  if (s.receipt_open) s.tape.push_back("CANCEL " + std::to_string(s.document_number));
  s.receipt_open = false;
}

bool open_storno_receipt(DeviceState& s, const std::string& code, const std::string& source_number,
                         const std::string& source) {
  if (!open_fiscal_receipt(s)) return false;
  // Must follow the opening, which resets both storno fields.
  s.storno = true;
  s.storno_source = source;
  // Overwrites the OPEN line just written, so a storno has a single opening line.
  s.tape.back() = "STORNO " + std::to_string(s.document_number) + " " + code + " " + source_number;
  return true;
}

void record_payment(DeviceState& s, char letter, int64_t amount) {
  s.paid += amount;
  s.receipt_payments[letter] += amount;
  ++s.receipt_totals;
  s.tape.push_back("TOTAL " + money(receipt_total(s)));
  s.tape.push_back("PAID " + money(amount) + (letter == 'P' ? std::string() : std::string(" ") + letter));
}

bool settle_fiscal_receipt(DeviceState& s) {
  const int64_t total = receipt_total(s);
  if (!s.receipt_open || s.paid < total) return false;
  std::map<char, int64_t> payments = s.receipt_payments;
  int64_t lettered = 0;
  for (const auto& [letter, amount] : payments) lettered += amount;
  // Any part of paid that has no letter counts as cash.
  if (s.paid > lettered) payments['P'] += s.paid - lettered;
  // With a total of 1500, 1000 by 'D' and 1000 in cash, 'P' drops to 500. If 'D' alone paid 2000,
  // 'P' becomes -500 and the drawer shrinks.
  payments['P'] -= s.paid - total;  // the change is given in cash
  const int64_t cash = payments['P'];
  const int sign = s.storno ? -1 : 1;
  for (const auto& [number, sum] : s.receipt_department_sums)
    for (DeviceDepartment& d : s.departments)
      if (d.number == number) d.day_sum += sign * sum;
  int32_t counter = 0;
  // A storno has its own counter and lowers the drawer, but leaves day_sums and day_payments
  // alone.
  if (s.storno) {
    for (const auto& [group, sum] : s.receipt_sums) s.day_storno_sums[group] += sum;
    s.cash -= cash;
    counter = ++s.storno_number;
  } else {
    for (const auto& [group, sum] : s.receipt_sums) s.day_sums[group] += sum;
    for (const auto& [letter, amount] : payments)
      if (amount != 0) s.day_payments[letter] += amount;
    s.cash += cash;
    counter = ++s.fiscal_receipt_number;
  }
  s.receipt_open = false;
  s.tape.push_back("CLOSE " + std::to_string(s.document_number) + " " + std::to_string(counter));
  return true;
}

}  // namespace orvel::device::simulator
