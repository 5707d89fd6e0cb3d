// Test support: a guard for the starts after a crash. The lock a killed
// process held is taken over without the registers' waiting window; were the
// window shown all the same and its break button offered, the button is
// clicked (so the start cannot wait for ever) and the caller told.
#pragma once

#include "mainwindow/dialogs/busy_form.h"
#include "platform/ui/headless/headless.h"

namespace orvel::testing {

// From now on, whenever the waiting window offers to break the lock, its
// button is clicked and broken becomes true (broken must outlive the run).
inline void break_gone_registers_lock_when_offered(bool& broken) {
  platform::ui::headless::post([&broken] {
    mainwindow::TBusyForm* wait = mainwindow::BusyForm;
    if (wait && wait->Visible && wait->BreakBtn->Visible) {
      platform::ui::headless::click(*wait->BreakBtn);
      broken = true;
    }
    break_gone_registers_lock_when_offered(broken);
  });
}

}  // namespace orvel::testing
