// The window shown while another workplace holds the registers lock: who holds
// it and for how long, a button to give up the wait (the document then stays
// pending under its state, to be committed later) and, when the holder is
// gone, one to break its lock. The main window installs
// RegistersLockWaitRound as the data layer's RegistersLockWaitHook.
#pragma once

#include <cstdint>

#include "data/hooks.h"
#include "platform/ui/ui.h"

namespace orvel::mainwindow {

namespace ui = platform::ui;

class TBusyForm : public ui::Form {
 public:
  TBusyForm();

  ui::Label* HolderLabel;  // who holds the registers and since when
  ui::Label* StateLabel;   // how long, or that the holder is gone
  ui::Button* CancelBtn;   // "Отказ": shown when the wait may be given up
  ui::Button* BreakBtn;    // "Премахни заключването": shown for a stale lock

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
// closes the window. In a run without interaction (InteractiveMode 0) a stale
// lock is broken without the window (kBreak): nobody could answer it.
data::RegistersLockChoice RegistersLockWaitRound(const data::RegistersLockWait& wait);

}  // namespace orvel::mainwindow
