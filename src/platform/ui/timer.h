// Timer: OnTimer every Interval milliseconds while Enabled.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/component.h"

namespace orvel::platform::ui {

// The real window counts the interval from the moment a change of Enabled or
// Interval is noticed (the next time messages are handled). The headless backend
// never fires a timer by itself (a test calls headless::fire_timer).
class Timer : public Component {
 public:
  explicit Timer(Component* owner);
  ~Timer() override;
  uint32_t Interval = 1000;
  bool Enabled = true;
  TNotifyEvent OnTimer;
  // Runs OnTimer when the timer is enabled and has an interval.
  void fire();
};

// Every timer that exists, oldest first (for the backends).
const std::vector<Timer*>& all_timers();

}  // namespace orvel::platform::ui
