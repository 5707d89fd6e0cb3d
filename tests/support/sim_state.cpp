// The receipt bookkeeping every family's commands share: opening, sale lines,
// closing and cancelling change the state and write the tape the same way.
#include "support/device_simulator.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

bool open_fiscal_receipt(DeviceState& s) {
  if (s.receipt_open || s.service_open) return false;
  s.receipt_open = true;
  s.invoice = false;
  s.storno = false;
  s.invoice_client.clear();
  s.storno_source.clear();
  s.receipt_sums.clear();
  s.paid = 0;
  s.sales = 0;
  ++s.document_number;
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
    sum += static_cast<int64_t>(std::llround(static_cast<double>(sum) * value / 100));
    shown = " " + discount;
  } else if (read_whole_number(discount, value)) {
    sum += cents(value);
    shown = " " + money(cents(value));
  }
  s.receipt_sums[group] += sum;
  ++s.sales;
  s.tape.push_back("SALE " + trim(name) + " " + std::to_string(group) + " " + money(cents(price)) + " x " +
                   number_text(quantity) + shown + " = " + money(sum));
  return sum;
}

bool close_fiscal_receipt(DeviceState& s) {
  if (!s.receipt_open || s.paid < receipt_total(s)) return false;
  s.receipt_open = false;
  ++s.fiscal_receipt_number;
  for (const auto& [group, sum] : s.receipt_sums) s.day_sums[group] += sum;
  s.tape.push_back("CLOSE " + std::to_string(s.document_number) + " " + std::to_string(s.fiscal_receipt_number));
  return true;
}

void cancel_receipt(DeviceState& s) {
  if (s.receipt_open) s.tape.push_back("CANCEL " + std::to_string(s.document_number));
  s.receipt_open = false;
}

}  // namespace orvel::device::simulator
