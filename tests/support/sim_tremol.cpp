// TREMOL's commands: the receipt, the status and the receipt information.
#include "support/device_simulator.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

std::string run_tremol(DeviceState& s, const Faults& faults, uint8_t nbl, uint8_t cmd, const std::string& data) {
  bool error = false;
  std::string reply;
  bool data_reply = false;
  if (cmd == 0x30) {
    if (!open_fiscal_receipt(s)) error = true;
  } else if (cmd == 0x31) {
    const std::vector<std::string> f = split(data, ';');
    double price = 0, qty = 1;
    size_t pos = 0;
    if (!s.receipt_open || f.size() < 3 || f[1].size() != 1 || !read_number(f[2], pos, price)) {
      error = true;
    } else {
      if (pos < f[2].size() && f[2][pos] == '*') {
        ++pos;
        if (!read_number(f[2], pos, qty)) error = true;
      }
      if (!error) record_sale(s, f[0].substr(0, f[0].find('|')), static_cast<uint8_t>(f[1][0]), price, qty);
    }
  } else if (cmd == 0x20) {
    data_reply = true;
    reply.assign(7, static_cast<char>(0x80));
    if (faults.paper_out) reply[1] = static_cast<char>(reply[1] | 0x01);
    if (faults.paper_near_end) reply[6] = static_cast<char>(reply[6] | 0x10);
  } else if (cmd == 0x72) {
    data_reply = true;
    std::vector<std::string> fields(20, "0.00");
    fields[0] = s.receipt_open ? "1" : "0";
    fields[1] = std::to_string(s.sales);
    static constexpr int kFields[8] = {3, 4, 5, 15, 16, 17, 18, 19};
    for (int g = 0; g < 8; ++g) {
      auto it = s.receipt_sums.find(static_cast<uint8_t>(0xC0 + g));  // А .. З
      fields[static_cast<size_t>(kFields[g] - 1)] = money(it == s.receipt_sums.end() ? 0 : it->second);
    }
    fields[19] = std::to_string(s.document_number);
    for (size_t i = 0; i < fields.size(); ++i) reply += (i ? ";" : "") + fields[i];
  } else if (cmd == 0x33) {
    if (!s.receipt_open) {
      error = true;
    } else {
      data_reply = true;
      const int64_t total = receipt_total(s);
      const int64_t paying = total - s.paid;
      s.paid = total;
      s.tape.push_back("TOTAL " + money(total));
      s.tape.push_back("PAID " + money(paying));
      reply = money(paying);
    }
  } else if (cmd == 0x38) {
    if (!close_fiscal_receipt(s)) error = true;
  } else if (cmd == 0x39) {
    cancel_receipt(s);
  }
  if (data_reply && !error) return tremol_data_frame(nbl, cmd, reply);
  return tremol_ack_frame(nbl, error ? "31" : "00");
}

}  // namespace orvel::device::simulator
