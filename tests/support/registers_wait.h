// Test support: the answer a cashier gives the registers' waiting window at a
// start after a crash: the lock of a holder that is gone (the killed process
// held it) is broken with the window's button.
#pragma once

#include "mainwindow/busy_form.h"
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
