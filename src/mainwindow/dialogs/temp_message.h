// The self-closing message box: a heading and a text shown for a number of
// seconds with a time bar and an "Ok" button, without stopping the program. It
// is how the program reports a condition that ends the run: while TerminateFlag
// (data/errors.h) is set, the closing of the box ends the application. Every
// message is also written to "ERROR.TXT" in the data directory.
#pragma once

#include <cstdint>
#include <string>

#include "mainwindow/dialogs/message_controls.h"
#include "platform/ui/font_sizes.h"
#include "platform/ui/ui.h"

namespace orvel::mainwindow {

// The file that holds the last self-closing message.
inline constexpr const char* kErrorTextFile = "ERROR.TXT";

class TTempDlg : public ui::Form {
 public:
  // The timer's period; the seconds of a message are counted in these ticks.
  static constexpr uint32_t kTickMs = 100;

  TTempDlg();

  ui::Label* HeadLabel;
  WrapLabel* MsgLabel;
  ui::Button* OkBtn;
  ProgressBar* ProgressBar1;
  ui::Timer* Timer1;

  int32_t TicksElapsed = 0;
  int32_t TicksAllowed = 0;

  // Hides the box; with TerminateFlag set, closes it and ends the application.
  // The timer goes on unseen.
  void OkBtnClick();
  // One more tick on the bar; past the ticks allowed the timer stops and the box
  // hides, and with TerminateFlag set it closes and the application ends.
  void Timer1Timer();

  // The form that typing goes on to while the box is shown (PassTypingTo);
  // nullptr when the box keeps its keys.
  ui::Form* TypingGoesTo = nullptr;

 private:
  void PassOnTyped(char& ch);
};

// Created by the first message and kept, hidden between messages, to the end of
// the run (nullptr before the first message).
extern TTempDlg* TempDlg;

// Rewrites "ERROR.TXT" with the one line head + " - " + text; shows the box
// (creating it the first time) with head as its caption and heading and, as its
// message, the text after the first "##" when the text holds one, else the
// whole text, wrapped at blanks when wrap is set. The box stays for
// round(seconds x 10) ticks of 100 ms, then hides on the next tick (OK hides it
// at once). Returns at once.
void ShowTempMessage(const std::string& head, const std::string& text, bool wrap, double seconds);

// The message just shown refuses what was typed in form: a character typed
// while the box is on the screen hides it (as OK does) and goes on to form's
// focused control, so that the correction typed at once is not lost. Enter,
// Esc and the blank stay the box's keys. Holds until the box hides.
void PassTypingTo(ui::Form& form);

// Whether a self-closing message is on the screen now. Callers that must not
// stack messages ask this (not whether a box was ever shown), so that a later
// message that ends the run is always seen.
bool TempMessageVisible();

// Waits, handling window messages as a wait of the program (only the box and
// painting get them), while a self-closing message is on the screen and the
// application runs.
void WaitWhileTempMessageVisible();

}  // namespace orvel::mainwindow
