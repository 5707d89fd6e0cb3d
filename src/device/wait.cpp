#include "device/wait.h"

#include "platform/clock.h"
#include "platform/ui/application.h"

namespace orvel::device {

uint64_t PrescribedWaitTotalMs = 0;

void wait_processing_messages(uint32_t ms) {
  PrescribedWaitTotalMs += uint64_t{ms} + 1;
  uint32_t start = platform::tick_count();
  for (;;) {
    platform::ui::Application.ProcessMessages();
    if (platform::tick_count() - start > ms) return;
    platform::sleep_ms(1);
  }
}

}  // namespace orvel::device
