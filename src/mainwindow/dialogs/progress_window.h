// The progress window: a title, a text and a percentage bar shown while a long
// table operation runs (sorting, reports, exports), with a "Стоп" button that
// asks the operation to stop (data::CancelFlag, data/progress.h). The main
// window installs ShowProgress as data::ProgressCallback.
#pragma once

#include <cstdint>
#include <string>

#include "mainwindow/dialogs/message_controls.h"
#include "platform/ui/ui.h"

namespace orvel::mainwindow {

class TProgressForm : public ui::Form {
 public:
  TProgressForm();

  ui::Label* TitLabel;
  ProgressBar* ProgressBar1;  // 0 .. 100
  ui::Button* CancelBtn;

  // Sets CancelFlag and closes the window; the next ShowProgress frees it. The
  // window's own close button does the same.
  void CancelBtnClick();
};

// Exists only while an operation reports progress (nullptr otherwise).
extern TProgressForm* ProgressForm;
// Set when the last report reached 100 %.
extern uint8_t ProgressDone;

// One progress report. percent is rounded to a whole number; 100 or more ends
// the display. Below 100, and while CancelFlag is clear, the window is created
// when it does not exist yet and shows the percent (kept within 0 .. 100), the
// title as its caption and the text as its line (each only when not empty);
// pending window messages are handled, so "Стоп" can be pressed. At 100 % or
// once CancelFlag is set the window is closed and freed. After "Стоп" no window
// appears again until CancelFlag is cleared.
void ShowProgress(const std::string& title, const std::string& text, double percent);

}  // namespace orvel::mainwindow
