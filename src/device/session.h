// The device side of a device conversation: ComInitFP and ComDoneFP behind the
// operations initfp and donefp, the repair the status dialog offers for a
// receipt left open, and the two small session routines (cancel the open
// fiscal receipt, the last short УНП).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "device/operations.h"

namespace orvel::device {

// Reply time-outs set by every ComInitFP.
inline constexpr int32_t kDatecsFp2000TimeoutMs = 3000;
inline constexpr int32_t kSlowFamilyTimeoutMs = 6000;  // DATECS DP-150, DAISY, ELTRADE
inline constexpr int32_t kTcpTimeoutMs = 6000;         // any family over TCP

// What the status dialog's repair button runs; empty until the first
// ComInitFP, which sets it to RepairOpenDocument.
extern std::function<void()> RepairCallback;

// Sets DeviceTimeout for PrinterFamily ("DATECS FP-2000" 3000 ms; "DATECS
// DP-150", "DAISY", "ELTRADE" 6000 ms; "TREMOL" keeps its value) and then, by
// ConnectionType, opens the link: "SERIAL" opens the port at ComBaudRate (a
// port that cannot be opened ends the program); "TCPIP" sets DeviceTimeout to
// 6000 and connects when the link is closed. Every status flag and the status
// bytes are cleared first, over either transport; afterwards the no-response
// flags (DatecsFlags[48], TremolFlags[56]) are 1 exactly when a TCP link could
// not be made (nothing of the failed attempt stays open). Installs
// RepairCallback.
void ComInitFP();
// "SERIAL": closes the port. "TCPIP": closes the link only when it is already
// broken (TcpState < 0); an open connection serves the next bracket.
void ComDoneFP();

// Run by the status dialog's repair button, from the DATECS-style flags as last
// decoded: when a non-fiscal receipt is open (flag 18) it is closed with
// ReceiptCounter in a bracket of its own; then, when a fiscal receipt is open
// (flag 20), it is cancelled in another bracket. The routines run directly,
// not through the operation set (nothing logged, InitFPDepth unchanged). Does
// nothing for "TREMOL" (its DATECS-style flags are not kept), with no routines
// registered for PrinterFamily, or while a device bracket is open.
void RepairOpenDocument();

// Cancels the open fiscal receipt: command 0x39 ("TREMOL"), 0x82 ("DAISY"),
// 0x3C (the others) with empty data; reply := the answer.
void ComCancelFiscalCheck(std::string& reply);
// text := UNPNumberText; the device is not asked.
void ComGetLastShortUNP(std::string& text);

// The cancel command of a family.
uint8_t CancelFiscalCheckCommand(const std::string& family);

// Sets ComInitFP, ComDoneFP, ComCancelFiscalCheck and ComGetLastShortUNP.
void FillSessionRoutines(const std::string& family, DeviceRoutines& routines);

}  // namespace orvel::device
