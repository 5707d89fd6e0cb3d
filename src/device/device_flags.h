// The device results the link and the routines leave for the rest of the
// program: the raw status bytes of the last reply, the two decoded flag arrays
// with the names of the flags the code reads or sets, the one error rule over
// them, and whether the last command's outcome is unknown.
#pragma once

#include <array>
#include <cstdint>

namespace orvel::device {

struct Family;

// The status field of the last DATECS-style reply (bytes 0..5 are written).
extern std::array<uint8_t, 7> DeviceStatusBytes;
// Decoded status, one byte 0/1 per flag, indexed by flag number.
extern std::array<uint8_t, 49> DatecsFlags;
extern std::array<uint8_t, 58> TremolFlags;

// The DATECS-style flags the program reads or sets, decoded from the status
// bytes but for 48, which the link sets.
enum DatecsFlag : int {
  kDatecsGeneralError = 2,
  kDatecsFiscalModeOpen = 11,  // OpenDocumentKind 2
  kDatecsPrintAllowed = 17,    // DAISY: printing of documents allowed
  kDatecsNonFiscalOpen = 18,
  kDatecsFiscalOpen = 20,
  kDatecsPaperNearEnd = 22,
  kDatecsPaperOut = 23,
  kDatecsNoResponse = 48,
};
// The TREMOL flags the program reads or sets. TREMOL replies carry no status:
// the receipt routines keep the open-receipt flags themselves, and the link
// the last two.
enum TremolFlag : int {
  kTremolPaperOut = 15,
  kTremolPaperNearEnd = 51,
  kTremolFiscalOpen = 22,   // kept by the receipt routines
  kTremolServiceOpen = 23,  // kept by the service receipt routines
  kTremolNoResponse = 56,
  kTremolErrorAnswer = 57,
};

// The no-response flag of the TREMOL or the DATECS-style flags.
uint8_t& no_response_flag(bool tremol);
// The error rule over the decoded flags: for TREMOL no response or an error
// answer (tremol_error), for the DATECS-style families the general error or no
// response (datecs_error).
bool tremol_error();
bool datecs_error();
bool flags_show_error(bool tremol);
bool flags_show_error(const Family& family);

// True when the reply to the last command failed a check while that command
// changes the device's state (device/command_kinds.h): the device may or may
// not have run it, and the link did not send it again. The no-response flag is
// set as well, so generalerror reports the failure. Cleared by every
// SendCommand.
extern bool ReplyOutcomeUnknown;

// Clears both flag arrays, DeviceStatusBytes and ReplyOutcomeUnknown.
void clear_device_flags();

// Keeps a command's status across a follow-up query: DATECS FP-2000 is asked
// its last error text right after many commands, and every family its last
// document number after a cash movement; the clean status of that answer must
// not hide the error the command itself got. The status bytes, both flag
// arrays and ReplyOutcomeUnknown as the command left them are put back when
// the guard ends.
class CommandStatusGuard {
 public:
  CommandStatusGuard()
      : bytes_(DeviceStatusBytes), flags_(DatecsFlags), tremol_(TremolFlags), unknown_(ReplyOutcomeUnknown) {}
  ~CommandStatusGuard() {
    DeviceStatusBytes = bytes_;
    DatecsFlags = flags_;
    TremolFlags = tremol_;
    ReplyOutcomeUnknown = unknown_;
  }
  CommandStatusGuard(const CommandStatusGuard&) = delete;
  CommandStatusGuard& operator=(const CommandStatusGuard&) = delete;

 private:
  std::array<uint8_t, 7> bytes_;
  std::array<uint8_t, 49> flags_;
  std::array<uint8_t, 58> tremol_;
  bool unknown_;
};

}  // namespace orvel::device
