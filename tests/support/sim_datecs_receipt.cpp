// The DATECS-style families' receipt commands: open, sale, total, close and
// cancel of a fiscal receipt.
#include <algorithm>

#include "support/device_simulator.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

bool run_datecs_receipt(Command& c) {
  DeviceState& s = c.state;
  const std::string& family = c.family;
  const std::string& data = c.data;
  const uint8_t cmd = c.cmd;
  bool& error = c.error;
  std::string& reply = c.reply;
  const uint8_t open_cmd = family == "ELTRADE" ? 0x90 : 0x30;
  const uint8_t cancel_cmd = family == "DAISY" ? 0x82 : 0x3C;
  if (cmd == open_cmd) {
    if (!open_fiscal_receipt(s))
      error = true;
    else
      reply = digits(s.document_number, 4) + "," + digits(s.fiscal_receipt_number + 1, 6);
  } else if (cmd == 0x31) {
    const size_t tab = data.find('\t');
    double price = 0, qty = 1;
    size_t pos = tab + 2;
    if (!s.receipt_open || tab == std::string::npos || tab + 1 >= data.size() || !read_number(data, pos, price)) {
      error = true;
    } else {
      if (pos < data.size() && data[pos] == '*') {
        ++pos;
        if (!read_number(data, pos, qty)) error = true;
      }
      if (!error) record_sale(s, data.substr(0, std::min(tab, data.find('\n'))), static_cast<uint8_t>(data[tab + 1]), price, qty);
    }
  } else if (cmd == 0x35) {
    const size_t tab = data.find('\t');
    if (!s.receipt_open || tab == std::string::npos) {
      error = true;
    } else {
      size_t pos = tab + 1;
      while (pos < data.size() && data[pos] >= 'A' && data[pos] <= 'Z') ++pos;
      const int64_t total = receipt_total(s);
      double amount = 0;
      const int64_t paying = read_number(data, pos, amount) ? cents(amount) : total - s.paid;
      s.paid += paying;
      s.tape.push_back("TOTAL " + money(total));
      s.tape.push_back("PAID " + money(paying));
      reply = s.paid >= total ? "D" + money(s.paid - total) : "R" + money(total - s.paid);
    }
  } else if (cmd == 0x38) {
    if (!close_fiscal_receipt(s))
      error = true;
    else
      reply = digits(s.document_number, 4) + "," + digits(s.fiscal_receipt_number, 4);
  } else if (cmd == cancel_cmd) {
    cancel_receipt(s);
  } else {
    return false;
  }
  return true;
}

}  // namespace orvel::device::simulator
