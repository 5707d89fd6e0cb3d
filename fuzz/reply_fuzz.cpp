// Feeds arbitrary bytes to both reply readers. Any reply they accept is checked
// again here, independently of the parser, against the frame layout: LEN bounds,
// separators, terminator, checksum, sequence and command. The same bytes go to
// the current-receipt reply reader of every family and, as a command's data,
// to the read-only command table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/command_kinds.h"
#include "device/families.h"
#include "device/frames.h"
#include "device/receipt_view.h"

using namespace orvel::device;

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void check_datecs(std::string_view in, uint8_t seq, uint8_t cmd) {
  DatecsReply r;
  size_t size = 0;
  ReplyCheck c = parse_datecs_reply(in, seq, cmd, r, size);
  require(size <= 0xFF - 0x2B + 17);
  if (c != ReplyCheck::kOk) return;
  const auto* b = reinterpret_cast<const uint8_t*>(in.data());
  require(in.size() >= 17 && b[0] == 0x01 && b[1] >= 0x2B);
  size_t n = b[1] - 0x2B;
  require(size == n + 17 && in.size() >= size);
  require(b[2] == seq && b[3] == cmd && b[4 + n] == 0x04 && b[11 + n] == 0x05 && b[16 + n] == 0x03);
  unsigned sum = 0;
  for (size_t i = 1; i <= 11 + n; ++i) sum += b[i];
  sum &= 0xFFFF;
  for (int k = 0; k < 4; ++k) require(b[12 + n + k] == 0x30 + ((sum >> (12 - 4 * k)) & 0xF));
  require(r.data == in.substr(4, n));
  for (size_t i = 0; i < 6; ++i) require(r.status[i] == b[5 + n + i]);
}

void check_tremol(std::string_view in, uint8_t nbl, uint8_t cmd) {
  TremolReply r;
  size_t size = 0;
  ReplyCheck c = parse_tremol_reply(in, nbl, cmd, r, size);
  require(size <= 0xFF - 0x23 + 7);
  if (c != ReplyCheck::kOk) return;
  const auto* b = reinterpret_cast<const uint8_t*>(in.data());
  unsigned x = 0;
  if (b[0] == 0x06) {
    require(r.acknowledgement && in.size() >= 7 && size == 7 && b[1] == nbl);
    x = b[1] ^ b[2] ^ b[3];
    require(b[4] == 0x30 + (x >> 4) && b[5] == 0x30 + (x & 0xF));
    require(r.error_field == in.substr(2, 2));
    return;
  }
  require(b[0] == 0x02 && !r.acknowledgement && in.size() >= 7 && b[1] >= 0x23);
  size_t n = b[1] - 0x23;
  require(size == n + 7 && in.size() >= size);
  require(b[2] == nbl && b[3] == cmd && b[6 + n] == 0x0A);
  for (size_t i = 1; i <= 3 + n; ++i) x ^= b[i];
  require(b[4 + n] == 0x30 + (x >> 4) && b[5 + n] == 0x30 + (x & 0xF));
  require(r.data == in.substr(4, n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes are the request's sequence number and command; the
  // rest is the reply as it came off the line. Copied so a read past the end
  // is caught exactly.
  uint8_t seq = data[0];
  uint8_t cmd = data[1];
  std::string reply(reinterpret_cast<const char*>(data) + 2, size - 2);
  check_datecs(reply, seq, cmd);
  check_tremol(reply, seq, cmd);
  // Read from the reply's own sequence and command too, so accepted frames are common.
  if (reply.size() >= 4) {
    check_datecs(reply, static_cast<uint8_t>(reply[2]), static_cast<uint8_t>(reply[3]));
    check_tremol(reply, static_cast<uint8_t>(reply[2]), static_cast<uint8_t>(reply[3]));
    check_tremol(reply, static_cast<uint8_t>(reply[1]), cmd);
  }
  for (const Family& family : kFamilies) {
    DeviceReceipt receipt;
    parse_device_receipt(family, reply, receipt);
    changes_device_state(&family, cmd, reply);
  }
  return 0;
}
