/*
 * Shows a registers lock wait round by round without a modal loop, so control returns to the
 * waiting caller after each round. RegistersLockWaitRound creates the form when needed, rewrites
 * its texts and pumps messages. Clicks take no action themselves: they only leave an answer in
 * Choice, which the same round reads after the pump and resets. The global BusyForm lives from one
 * round to the next, until a round with Ended frees it.
 */
#include "mainwindow/dialogs/busy_form.h"

#include "data/lookups.h"
#include "data/strings.h"
#include "mainwindow/document.h"
#include "mainwindow/startup.h"
#include "platform/text.h"

namespace orvel::mainwindow {

TBusyForm* BusyForm = nullptr;

namespace {

// "1 ч 05 мин", "3 мин 07 с", "12 с".
std::string DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // 3909 s gives h 1, m 65 % 60 = 5 and s 9, shown as "1 ч 05 мин": from an hour up the seconds
  // are dropped.
  const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return data::IntToShortStr(h) + " ч "_cp + data::IntToStrZeroPad(m, 2) + " мин"_cp;
  if (m > 0) return data::IntToShortStr(m) + " мин "_cp + data::IntToStrZeroPad(s, 2) + " с"_cp;
  return data::IntToShortStr(s) + " с"_cp;
}

}  // namespace

TBusyForm::TBusyForm() {
  Name = "BusyForm";
  Caption = "BUZY... WAIT PLEASE";
  // Its buttons answer while the commit waits for the registers.
  LiveDuringWait = true;
  // Seen above the main window, with the keyboard, while the registers wait.
  StayOnTop = true;
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  SetBounds(0, 0, data::ScaleSize(450), data::ScaleSize(150));

  HolderLabel = new ui::Label(this);
  HolderLabel->SetBounds(12, 10, data::ScaleSize(426), 20);
  FileLabel = new ui::Label(this);
  FileLabel->SetBounds(12, 34, data::ScaleSize(426), 20);
  StateLabel = new ui::Label(this);
  StateLabel->SetBounds(12, 58, data::ScaleSize(426), 20);

  // Neither button is the default or the cancel button, and neither takes
  // the focus: no key presses them.
  CancelBtn = new ui::SpeedButton(this);
  CancelBtn->Caption = "Отказ"_cp;
  CancelBtn->SetBounds(12, 90, 120, 28);
  CancelBtn->OnClick = [this](ui::Component*) { Choice = data::RegistersLockChoice::kCancel; };

  BreakBtn = new ui::SpeedButton(this);
  BreakBtn->Caption = "Премахни заключването"_cp;
  BreakBtn->SetBounds(144, 90, 200, 28);
  BreakBtn->OnClick = [this](ui::Component*) { Choice = data::RegistersLockChoice::kBreak; };

  // The window's own close button gives up the wait where that is allowed.
  OnCloseQuery = [this](ui::Component*, bool& can_close) {
    // Closing is refused every time, so the form goes away only through ShowBusyForm(2); while the
    // cancel button is hidden the click has no effect.
    can_close = false;
    if (CancelBtn->Visible) Choice = data::RegistersLockChoice::kCancel;
  };
}

void TBusyForm::ShowWait(const data::RegistersLockWait& wait) {
  if (wait.OwnerKnown) {
    const data::RegistersLockOwner& o = wait.Owner;
    HolderLabel->Caption = "Регистрите са заети от "_cp + platform::utf8_to_cp1251(o.Host) + ", процес "_cp +
                           data::IntToShortStr(o.Pid) + ", от "_cp + o.TakenText;
  } else {
    HolderLabel->Caption = "Регистрите са заети (не се знае от кого)"_cp;
  }
  FileLabel->Caption = "Файл: "_cp + wait.FileName;
  if (wait.OwnerKnown)
    StateLabel->Caption =
        "Заети от "_cp + DurationText(wait.HeldSeconds) + "; чакане "_cp + DurationText(wait.WaitedSeconds);
  else
    StateLabel->Caption = "Чакане "_cp + DurationText(wait.WaitedSeconds);
  // OnCloseQuery reads this flag too, so it also decides whether the window's own close button
  // counts as an answer.
  CancelBtn->Visible = wait.Cancellable;
  // Evaluated anew each round, so the button can appear in the middle of a wait, once LongHeld
  // turns true.
  BreakBtn->Visible =
      wait.LongHeld && InteractiveMode != 0 && data::RoleCanEdit(CurrentDocument.ScreenMode);
}

void ShowBusyForm(int32_t mode) {
  if (mode == 1) {
    if (!BusyForm) BusyForm = new TBusyForm;
    BusyForm->Show();
  } else if (mode == 2 && BusyForm) {
    TBusyForm* form = BusyForm;
    // The global is cleared before Hide and delete, so code reached from them finds no form
    // instead of one being destroyed.
    BusyForm = nullptr;
    form->Hide();
    delete form;
  }
}

data::RegistersLockChoice RegistersLockWaitRound(const data::RegistersLockWait& wait) {
  if (wait.Ended) {
    ShowBusyForm(2);
    return data::RegistersLockChoice::kWait;
  }
  ShowBusyForm(1);
  BusyForm->ShowWait(wait);
  ui::Application.ProcessMessages();
  // A handler run by ProcessMessages may have closed the form; reading Choice would then go
  // through a null pointer.
  if (!BusyForm) return data::RegistersLockChoice::kWait;
  const data::RegistersLockChoice choice = BusyForm->Choice;
  BusyForm->Choice = data::RegistersLockChoice::kWait;
  return choice;
}

}  // namespace orvel::mainwindow
