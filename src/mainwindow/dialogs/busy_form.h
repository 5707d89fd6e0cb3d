// The window shown while another live workplace holds the registers lock: who
// holds it (machine, process, since when), the lock file, how long, a button
// to give up the wait (the document then stays pending under its state, to be
// committed later) and, for an administrator once the holder has kept the
// lock kRegistersLockBreakOfferSeconds, one to break its lock. A lock whose
// holder is gone never comes here (the data layer takes it over). The window
// takes no keys: its buttons answer the mouse only and never take the focus,
// so what the cashier types meanwhile never presses one of them. The main
// window installs RegistersLockWaitRound as the data layer's
// RegistersLockWaitHook.
#pragma once

#include <cstdint>

#include "data/hooks.h"
#include "platform/ui/ui.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

class TBusyForm : public ui::Form {
 public:
  TBusyForm();

  ui::Label* HolderLabel;     // who holds the registers and since when
  ui::Label* FileLabel;       // the lock file
  ui::Label* StateLabel;      // how long
  ui::SpeedButton* CancelBtn; // "Отказ": shown when the wait may be given up
  ui::SpeedButton* BreakBtn;  // "Премахни заключването": for an administrator after a long hold

  // What the user asked for since the last round; back to kWait once read.
  data::RegistersLockChoice Choice = data::RegistersLockChoice::kWait;

  // Shows one round of the wait: the texts and which buttons are there.
  void ShowWait(const data::RegistersLockWait& wait);
};

// Exists only while a wait is shown (nullptr otherwise).
extern TBusyForm* BusyForm;

// mode 1 shows the window (creating it), 2 closes and frees it.
void ShowBusyForm(int32_t mode);

// One round of a wait for the registers lock: the window shown and brought up
// to date, pending window messages handled (so it is painted and its buttons
// work), and the user's answer returned (kWait when none). A round with Ended
// closes the window. The break is offered only on a long hold, only to a
// logged-in administrator and only in an interactive run.
data::RegistersLockChoice RegistersLockWaitRound(const data::RegistersLockWait& wait);

}  // namespace orvel::mainwindow
