/*
 * Measures time and waits on an installed clock when there is one, else on the platform's tick
 * count; the choice is made anew in each call, and both paths handle window messages at least
 * once.
 */
#include "device/wait.h"

#include "platform/clock.h"
#include "platform/ui/application.h"

namespace orvel::device {

uint64_t PrescribedWaitTotalMs = 0;

namespace {

const DeviceClock* installed_clock = nullptr;

}  // namespace

void use_device_clock(const DeviceClock* clock) { installed_clock = clock; }

uint32_t device_ticks() { return installed_clock ? installed_clock->ticks() : platform::tick_count(); }

void wait_processing_messages(uint32_t ms) {
  PrescribedWaitTotalMs += uint64_t{ms} + 1;
  if (installed_clock) {
    platform::ui::Application.ProcessMessages();
    installed_clock->wait(ms + 1);
    return;
  }
  uint32_t start = platform::tick_count();
  for (;;) {
    platform::ui::Application.ProcessMessages();
    // Unsigned subtraction survives a wrap of the count: from 0xFFFFFFFE to 3 is 5.
    if (platform::tick_count() - start > ms) return;
    platform::sleep_ms(1);
  }
}

void Delay(int32_t count) {
  if (count < 0) {
    platform::ui::Application.ProcessMessages();
    return;
  }
  wait_processing_messages(static_cast<uint32_t>(count));
}

}  // namespace orvel::device
