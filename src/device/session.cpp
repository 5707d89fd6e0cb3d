/*
 * Brackets a device conversation: the opening step resets the decoded status and raises both
 * no-response flags when the link fails, and the closing step gives the line back.
 * FillSessionRoutines binds these two, with the cancel and last-number routines, to one family in
 * a DeviceRoutines table. RepairOpenDocument works from the other side: it looks up such a table
 * by family name and runs the registered routines in brackets of its own.
 */
#include "device/session.h"

#include <functional>

#include "data/settings.h"
#include "device/command_support.h"
#include "device/device_flags.h"
#include "device/families.h"
#include "device/link.h"

namespace orvel::device {

void ComInitFP(const Family& family) {
  // A family value of 0 keeps the setting. This has to come before open_link, which may replace
  // the time-out for TCP.
  if (family.serial_timeout_ms > 0) data::DeviceTimeout = family.serial_timeout_ms;
  // Nothing of an earlier conversation may pass for this one's state, the
  // TREMOL error answer included.
  clear_device_flags();
  const uint8_t no_response = open_link(family) ? 0 : 1;
  DatecsFlags[kDatecsNoResponse] = no_response;
  TremolFlags[kTremolNoResponse] = no_response;
}

void ComDoneFP() { close_link(); }

void RepairOpenDocument() {
  const Family* family = current_family();
  if (!family || family->tremol || DeviceBusy()) return;
  const DeviceRoutines* routines = FindDeviceRoutines(family->name);
  if (!routines) return;
  // Both taken before either bracket: the first bracket's ComInitFP clears the
  // flags.
  const bool non_fiscal_open = DatecsFlags[kDatecsNonFiscalOpen] != 0;
  const bool fiscal_open = DatecsFlags[kDatecsFiscalOpen] != 0;
  const auto bracket = [routines](const std::function<void()>& body) {
    if (routines->ComInitFP) routines->ComInitFP();
    body();
    if (routines->ComDoneFP) routines->ComDoneFP();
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

void ComCancelFiscalCheck(const Family& family, std::string& reply) { reply = exchange(family.cancel_command, ""); }

void ComGetLastShortUNP(std::string& text) { text = UNPNumberText; }

void FillSessionRoutines(const Family& family, DeviceRoutines& routines) {
  // The lambdas hold family by reference, so the Family must outlive the routines table.
  routines.ComInitFP = [&family] { ComInitFP(family); };
  routines.ComDoneFP = ComDoneFP;
  routines.ComCancelFiscalCheck = [&family](std::string& reply) { ComCancelFiscalCheck(family, reply); };
  routines.ComGetLastShortUNP = ComGetLastShortUNP;
}

}  // namespace orvel::device
