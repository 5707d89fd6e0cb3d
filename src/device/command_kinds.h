// Which device commands only read the device's state. The link asks this of
// every request: a command that changes nothing on the device may be asked
// again after a damaged reply; any other command may have run when its reply
// comes back damaged, so it is never sent again on the link's own account
// (device/link.h).
//
// The commands that only read, by family (everything else counts as changing
// the device's state: receipt openings, sale lines, texts printed in a
// receipt, subtotals, totals and payments, closing and cancelling, service
// receipts, cash in and out, the display, reports that print or close the
// day, the duplicate, settings and the clock):
//   TREMOL      0x20 status, 0x24 with empty data (network settings), 0x60
//               diagnostic, 0x62 VAT rates, 0x67 department, 0x68 clock, 0x6A
//               operator, 0x6E sums, 0x70 next invoice number, 0x71 last
//               document number, 0x72 current receipt.
//   DATECS-style (DATECS FP-2000, DATECS DP-150, DAISY, ELTRADE)
//               0x24 with empty data (network settings), 0x25 revenue-agency
//               data, 0x3E clock, 0x46 with a zero amount (the cash sum), 0x4A
//               status, 0x4C current receipt, 0x5A diagnostic, 0x61 VAT
//               rates, 0x67 current receipt sums, 0x6E sums, 0x70 operator,
//               0x71 last document number; DATECS FP-2000 also 0x20 without
//               "CLEAR" (the last error) and 0x58 (a department); DAISY also
//               0x83 "R<n>" (a department).
#pragma once

#include <cstdint>
#include <string_view>

namespace orvel::device {

struct Family;

// True unless command with data is one of family's read-only commands above
// (no family: every command changes the state).
bool changes_device_state(const Family* family, uint8_t command, std::string_view data);

}  // namespace orvel::device
