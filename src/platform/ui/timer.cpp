/*
 * Keeps a list of the existing timers: the constructor appends, the destructor removes.
 */
#include "platform/ui/timer.h"

#include <algorithm>

namespace orvel::platform::ui {

namespace {
// Created on first use, so a timer built during static initialization finds the list ready.
std::vector<Timer*>& timers() {
  static std::vector<Timer*> list;
  return list;
}
}  // namespace

Timer::Timer(Component* owner) : Component(owner) { timers().push_back(this); }

Timer::~Timer() {
  destroy_owned();
  auto& list = timers();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Timer::fire() {
  if (Enabled && Interval > 0 && OnTimer) OnTimer(this);
}

// This is the live list: creating or destroying a timer inside OnTimer changes it under a caller's
// loop.
const std::vector<Timer*>& all_timers() { return timers(); }

}  // namespace orvel::platform::ui
