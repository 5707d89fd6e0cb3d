// The device results the link leaves for the rest of the program: the raw status
// bytes of the last reply, the two decoded flag arrays and whether the last
// command's outcome is unknown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace orvel::device {

// The status field of the last DATECS-style reply (bytes 0..5 are written).
extern std::array<uint8_t, 7> DeviceStatusBytes;
// Decoded status, one byte 0/1 per flag, indexed by flag number.
extern std::array<uint8_t, 49> DatecsFlags;
extern std::array<uint8_t, 58> TremolFlags;

inline constexpr int kDatecsGeneralError = 2;
inline constexpr int kDatecsNoResponse = 48;
inline constexpr int kTremolNoResponse = 56;
inline constexpr int kTremolErrorAnswer = 57;

// True when the reply to the last command failed a check while that command
// changes the device's state (device/command_kinds.h): the device may or may
// not have run it, and the link did not send it again. The no-response flag is
// set as well, so generalerror reports the failure. Cleared by every
// SendCommand.
extern bool ReplyOutcomeUnknown;

// Runs at the end of every ReceiveReply: the point where the status decoder and
// the status dialog's refresh hook in. accepted is true when a valid reply came
// (DeviceStatusBytes then holds its status, DATECS-style), false when none did
// and the status bytes are an older reply's. The decoder must keep the link's
// own flags (DatecsFlags[48], TremolFlags[56] and [57]) as the link left them.
// Empty: nothing runs.
extern std::function<void(bool accepted)> ReplyStatusHook;

// Clears both flag arrays, DeviceStatusBytes and ReplyOutcomeUnknown.
void ClearDeviceFlags();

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
