#include "device/device_flags.h"

namespace orvel::device {

std::array<uint8_t, 7> DeviceStatusBytes{};
std::array<uint8_t, 49> DatecsFlags{};
std::array<uint8_t, 58> TremolFlags{};
std::function<void(bool accepted)> ReplyStatusHook;
bool ReplyOutcomeUnknown = false;

void ClearDeviceFlags() {
  DeviceStatusBytes.fill(0);
  DatecsFlags.fill(0);
  TremolFlags.fill(0);
  ReplyOutcomeUnknown = false;
}

}  // namespace orvel::device
