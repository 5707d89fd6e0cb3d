// The DATECS-style families' reply: the command runs through the receipt
// handlers or the device handlers, then the six status bytes are built from
// the state, the fault switches and the command's own error.
#include "support/device_simulator.h"
#include "support/sim_util.h"

namespace orvel::device::simulator {

namespace {

std::string status_bytes(const std::string& family, const DeviceState& s, const Faults& faults, bool error) {
  std::string status(6, static_cast<char>(0x80));
  auto set = [&status](int byte, uint8_t bits) {
    status[static_cast<size_t>(byte)] = static_cast<char>(static_cast<uint8_t>(status[static_cast<size_t>(byte)]) | bits);
  };
  if (error || faults.general_error) set(0, 0x20);
  if (s.receipt_open) set(2, 0x08);
  if (s.service_open) set(2, 0x20);
  if (faults.paper_out) set(2, 0x01);
  if (faults.paper_near_end) set(2, 0x02);
  if (family == "DAISY" && !faults.printing_not_allowed) set(2, 0x40);
  return status;
}

}  // namespace

std::string run_datecs(const std::string& family, DeviceState& state, const Faults& faults, uint8_t seq, uint8_t cmd,
                       const std::string& data) {
  Command c{family, state, faults, cmd, data, {}, false};
  if (cmd != 0x4A && !run_datecs_receipt(c)) run_datecs_device(c);
  const std::string status = status_bytes(family, state, faults, c.error);
  if (cmd == 0x4A) c.reply = status;  // the status query answers with the status bytes as its data
  return datecs_frame(seq, cmd, c.reply, status);
}

std::string refused_datecs(const std::string& family, const DeviceState& state, const Faults& faults, uint8_t seq,
                           uint8_t cmd) {
  return datecs_frame(seq, cmd, "", status_bytes(family, state, faults, true));
}

}  // namespace orvel::device::simulator
