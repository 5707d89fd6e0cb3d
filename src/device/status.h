// The device status: decoding the status bytes into the two flag arrays, the
// Bulgarian texts of the flags, the summaries the rest of the program asks
// about (general error, open receipt, paper) and the small status and payment
// commands (current cash, TREMOL payment, network settings).
//
// Flag rule shared by both decoders: flag [8*b + 7 - k] holds bit k (0 = least
// significant) of status byte b. Bit 7 is never decoded, so flags 0, 8, 16, ...
// stay as they were. A flag that a decoder does not decode keeps its value.
// The flag indices are named in device/device_flags.h. Texts are
// Windows-1251.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device_flags.h"
#include "device/operations.h"

namespace orvel::device {

struct Family;

using StatusBytes = std::array<uint8_t, 7>;
using DatecsFlagArray = std::array<uint8_t, 49>;
using TremolFlagArray = std::array<uint8_t, 58>;

// OpenDocumentKind: 0 none, 1 fiscal receipt, 2 DATECS-style flag 11, 3 non-fiscal.
// PaperStateCode: 0 paper present, 1 near its end, 2 out.

// Bits 0..6 of bytes 0, 1, 2 and 4; of byte 3 except for "DAISY"; of byte 5
// bits 4, 3, 0 for every family and 5, 2, 1 except for "DAISY"
// (Family::daisy_status).
void DecodeDatecsStatus(const StatusBytes& bytes, DatecsFlagArray& flags, const Family& family);
// Byte 0..3 bits 0..6, byte 4 bits 0, 1, 2, 4, 5, byte 5 bits 0, 1, 2, 5, 6,
// byte 6 bits 0..4. Flags 56 and 57 (the link's) are never touched.
void DecodeTremolStatus(const StatusBytes& bytes, TremolFlagArray& flags);
// "TREMOL" → DecodeTremolStatus into tremol; any other family →
// DecodeDatecsStatus into datecs.
void DecodeStatus(const StatusBytes& bytes, DatecsFlagArray& datecs, TremolFlagArray& tremol,
                  const Family& family);

// Run by the link at the end of every ReceiveReply for the family it is open
// for. accepted is true when a valid reply came (DeviceStatusBytes then holds
// its status, DATECS-style). A valid DATECS-style reply has its six status
// bytes decoded into DatecsFlags (flag 48 as the link left it), so
// generalerror sees an error reported on any command; TREMOL replies carry no
// status and decode nothing (decoding the older status bytes would undo the
// receipt flags the TREMOL routines keep themselves). Then, while the status
// dialog exists, its texts are refreshed.
void note_reply_status(const Family& family, bool accepted);

// The texts of the status dialog: errors (its left memo) and flags (its right one).
struct StatusTexts {
  std::vector<std::string> errors;
  std::vector<std::string> flags;
};
// The DATECS-style texts of family: DeviceStatusBytes decoded into a copy of
// DatecsFlags (the flags not decoded, 48 among them, come from DatecsFlags
// itself, which is not changed).
StatusTexts DatecsStatusTexts(const Family& family);
// The TREMOL texts, all in flags: DeviceStatusBytes decoded into a copy of
// TremolFlags. The copy keeps the receipt flags 22 and 23 of the TREMOL
// routines from being overwritten by an older status reply.
StatusTexts TremolStatusTexts();
// The texts of family, of either kind.
StatusTexts status_texts_of(const Family& family);
// By PrinterFamily (another name: the DATECS-style texts).
StatusTexts CurrentStatusTexts();

// ---- Summaries of PrinterFamily, from the flags as they are unless said
// otherwise (another name counts as DATECS-style) ----

// The error rule (device_flags.h): "TREMOL": TremolFlags[56] or [57]; others:
// DatecsFlags[2] or [48].
bool ComGeneralError();
// OpenDocumentKind: "TREMOL": flag 22 → 1, then flag 23 → 3; others: flag 20
// → 1, then 11 → 2, then 18 → 3 (a later test overrides); none → 0.
int32_t OpenDocumentLevel();
// Asks the device: ComGetStatus(1, DeviceStatusBytes) of the family's
// routines, DecodeStatus, OpenDocumentLevel.
int32_t ComStatusLevel();
bool ComHasOpenDocument();
// PaperStateCode: paper out (TREMOL flag 15, others 23) → 2 before near end
// (TREMOL 51, others 22) → 1.
int32_t ComPaperState();
// "DAISY", EmulatorMode 0 and DatecsFlags[17] clear: a message box says that
// printing of documents is not allowed.
void CheckDaisyPrintAllowed();

// ---- Small commands ----

// "7" when letter starts with "D" (card), "8" with "N" (credit), else "0" (cash).
std::string TremolPaymentCode(const std::string& letter);

// Sets, for family, DecodeStatus, ComGeneralError, OpenDocumentLevel,
// ComStatusLevel, ComPaperState, and the small commands:
// - ComCurrentCach: TREMOL 0x6E "0", reply := the answer; the other families
//   send nothing and leave the reply;
// - ComMakePayment: TREMOL 0x35 TremolPaymentCode(letter) ";0;" the amount
//   (amount_text), the answer read and dropped; the others send nothing;
// - ComGetNetworkState / ComSetNetworkState: 0x24 with empty data / with the
//   settings text; the answer is the result.
void FillStatusRoutines(const Family& family, DeviceRoutines& routines);

}  // namespace orvel::device
