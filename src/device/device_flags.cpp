/*
 * Holds the shared device results and derives the error answer from them. The two flag arrays are
 * independent: a query looks only at the array of the kind asked about, while clearing resets
 * both.
 */
#include "device/device_flags.h"

#include "device/families.h"

namespace orvel::device {

std::array<uint8_t, 7> DeviceStatusBytes{};
std::array<uint8_t, 49> DatecsFlags{};
std::array<uint8_t, 58> TremolFlags{};
bool ReplyOutcomeUnknown = false;

// Returned by reference, so a caller can set the flag as well as read it.
uint8_t& no_response_flag(bool tremol) {
  return tremol ? TremolFlags[kTremolNoResponse] : DatecsFlags[kDatecsNoResponse];
}

bool tremol_error() { return TremolFlags[kTremolNoResponse] || TremolFlags[kTremolErrorAnswer]; }
bool datecs_error() { return DatecsFlags[kDatecsGeneralError] || DatecsFlags[kDatecsNoResponse]; }
bool flags_show_error(bool tremol) { return tremol ? tremol_error() : datecs_error(); }

bool flags_show_error(const Family& family) { return flags_show_error(family.tremol); }

void clear_device_flags() {
  DeviceStatusBytes.fill(0);
  DatecsFlags.fill(0);
  TremolFlags.fill(0);
  ReplyOutcomeUnknown = false;
}

}  // namespace orvel::device
