// The device side of a device conversation: ComInitFP and ComDoneFP behind the
// operations initfp and donefp, the repair the status dialog offers for a
// receipt left open, and the two small session routines (cancel the open
// fiscal receipt, the last short УНП).
#pragma once

#include <cstdint>
#include <string>

#include "device/operations.h"

namespace orvel::device {

struct Family;

// For family: sets DeviceTimeout to the family's serial time-out (DATECS
// FP-2000 3000 ms; DATECS DP-150, DAISY, ELTRADE 6000 ms; TREMOL keeps the
// setting), clears every status flag and the status bytes, and opens the link
// (device/link.h: open_link), which reads ConnectionType: "SERIAL" opens the
// port at ComBaudRate (a port that cannot be opened ends the program); "TCPIP"
// sets DeviceTimeout to 6000 and connects when the link is closed.
// Afterwards the no-response flags (DatecsFlags[48], TremolFlags[56]) are 1
// exactly when a TCP link could not be made (nothing of the failed attempt
// stays open).
void ComInitFP(const Family& family);
// Ends the conversation on the line: the serial port closes; a TCP link closes
// only when it is already broken (TcpState < 0), so an open connection serves
// the next bracket.
void ComDoneFP();

// Run by the status dialog's repair button, from the DATECS-style flags as last
// decoded: when a non-fiscal receipt is open (flag 18) it is closed with
// ReceiptCounter in a bracket of its own; then, when a fiscal receipt is open
// (flag 20), it is cancelled in another bracket. The routines of PrinterFamily
// run directly, not through the operation set (nothing logged, InitFPDepth
// unchanged). Does nothing for "TREMOL" (its DATECS-style flags are not kept),
// with no routines registered for PrinterFamily, or while a device bracket is
// open.
void RepairOpenDocument();

// Cancels the open fiscal receipt: the family's cancel command (TREMOL 0x39,
// DAISY 0x82, the others 0x3C) with empty data; reply := the answer.
void ComCancelFiscalCheck(const Family& family, std::string& reply);
// text := UNPNumberText; the device is not asked.
void ComGetLastShortUNP(std::string& text);

// Sets ComInitFP, ComDoneFP, ComCancelFiscalCheck and ComGetLastShortUNP of
// routines for family.
void FillSessionRoutines(const Family& family, DeviceRoutines& routines);

}  // namespace orvel::device
