#include "device/session.h"

#include "data/settings.h"
#include "device/com_port.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/link.h"
#include "device/status.h"
#include "device/tcp_unit.h"

namespace orvel::device {

using data::ConnectionType;
using data::DeviceTimeout;
using data::PrinterFamily;

std::function<void()> RepairCallback;

namespace {

void set_family_timeout(const std::string& family) {
  if (family == kFp2000)
    DeviceTimeout = kDatecsFp2000TimeoutMs;
  else if (family == kDp150 || family == kDaisy || family == kEltrade)
    DeviceTimeout = kSlowFamilyTimeoutMs;
}

void set_no_response(uint8_t value) {
  DatecsFlags[kDatecsNoResponse] = value;
  TremolFlags[kTremolNoResponse] = value;
}

void init_for(const std::string& family) {
  set_family_timeout(family);
  // Nothing of an earlier conversation may pass for this one's state, the
  // TREMOL error answer included.
  ClearDeviceFlags();
  if (ConnectionType == "SERIAL") {
    OpenComPort(data::ComBaudRate);
    set_no_response(0);
  } else if (ConnectionType == "TCPIP") {
    DeviceTimeout = kTcpTimeoutMs;
    TcpConnectIfClosed();
    const bool failed = TcpSocket <= 0;
    if (failed) TCPDisconnect();  // the next bracket tries again from a clean state
    set_no_response(failed ? 1 : 0);
  }
  RepairCallback = RepairOpenDocument;
}

}  // namespace

void ComInitFP() { init_for(PrinterFamily); }

void ComDoneFP() {
  if (ConnectionType == "SERIAL")
    CloseComPort();
  else if (ConnectionType == "TCPIP" && TcpState < 0)
    TCPDisconnect();
}

void RepairOpenDocument() {
  if (PrinterFamily == "TREMOL" || DeviceBusy()) return;
  const DeviceRoutines* routines = FindDeviceRoutines(PrinterFamily);
  if (!routines) return;
  // Both taken before either bracket: the first bracket's ComInitFP clears the
  // flags.
  const bool non_fiscal_open = DatecsFlags[kDatecsNonFiscalOpen] != 0;
  const bool fiscal_open = DatecsFlags[kDatecsFiscalOpen] != 0;
  const auto bracket = [routines](const std::function<void()>& body) {
    if (routines->ComInitFP) routines->ComInitFP(); else ComInitFP();
    body();
    if (routines->ComDoneFP) routines->ComDoneFP(); else ComDoneFP();
  };
  if (non_fiscal_open && routines->ComCloseNonFiscalCheck)
    bracket([routines] { routines->ComCloseNonFiscalCheck(ReceiptCounter); });
  if (fiscal_open && routines->ComCancelFiscalCheck) {
    bracket([routines] {
      std::string dropped;
      routines->ComCancelFiscalCheck(dropped);
    });
  }
}

uint8_t CancelFiscalCheckCommand(const std::string& family) {
  if (family == "TREMOL") return 0x39;
  if (family == "DAISY") return 0x82;
  return 0x3C;
}

void ComCancelFiscalCheck(std::string& reply) {
  SendCommand(CancelFiscalCheckCommand(PrinterFamily), "");
  ReceiveReply(reply);
}

void ComGetLastShortUNP(std::string& text) { text = UNPNumberText; }

void FillSessionRoutines(const std::string& family, DeviceRoutines& routines) {
  routines.ComInitFP = [family] { init_for(family); };
  routines.ComDoneFP = ComDoneFP;
  routines.ComCancelFiscalCheck = [family](std::string& reply) {
    SendCommand(CancelFiscalCheckCommand(family), "");
    ReceiveReply(reply);
  };
  routines.ComGetLastShortUNP = ComGetLastShortUNP;
}

}  // namespace orvel::device
