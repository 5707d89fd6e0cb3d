/*
 * Keeps one progress window for the running operation and turns the user's wish to stop into
 * data::CancelFlag. ShowProgress creates, updates and frees the window. The button and the close
 * box only set the flag and close it, so the object stays valid until ShowProgress reaches its
 * last step, after message handling.
 */
#include "mainwindow/dialogs/progress_window.h"

#include <algorithm>
#include <cmath>

#include "data/progress.h"
#include "platform/text.h"

namespace orvel::mainwindow {

TProgressForm* ProgressForm = nullptr;
uint8_t ProgressDone = 0;

namespace {

// The percent as a whole number; an undefined one counts as 0.
int32_t WholePercent(double percent) {
  // Halves go to the even neighbour in the default rounding mode: 99.5 gives 100 and ends the
  // display, 98.5 gives 98.
  const double p = std::nearbyint(percent);
  if (std::isnan(p)) return 0;
  // Converting a double outside the int32_t range is undefined, so huge and infinite values are
  // limited first.
  return static_cast<int32_t>(std::clamp(p, -1e9, 1e9));
}

// Needs an existing window. The global is cleared before hiding, so code run by Hide finds no
// half-destroyed form.
void FreeProgressForm() {
  TProgressForm* form = ProgressForm;
  ProgressForm = nullptr;
  form->Hide();
  delete form;
}

}  // namespace

TProgressForm::TProgressForm() {
  Name = "ProgressForm";
  // "Стоп" answers while the operation reports its progress.
  LiveDuringWait = true;
  BorderStyle = ui::TFormBorderStyle::bsDialog;
  Position = ui::TPosition::poScreenCenter;
  SetBounds(0, 0, 400, 124);

  TitLabel = new ui::Label(this);
  TitLabel->SetBounds(12, 12, 376, 20);
  TitLabel->Font.Name = "Courier New";

  ProgressBar1 = new ProgressBar(this);
  ProgressBar1->SetBounds(12, 40, 376, 16);
  ProgressBar1->SetRange(0, 100);

  CancelBtn = new ui::Button(this);
  CancelBtn->Caption = "Стоп"_cp;
  CancelBtn->Cancel = true;
  CancelBtn->SetBounds(160, 70, 80, 28);
  CancelBtn->OnClick = [this](ui::Component*) { CancelBtnClick(); };

  OnCloseQuery = [](ui::Component*, bool& can_close) {
    can_close = true;
    data::CancelFlag = 1;
  };
}

void TProgressForm::CancelBtnClick() {
  data::CancelFlag = 1;
  Close();
}

void ShowProgress(const std::string& title, const std::string& text, double percent) {
  int32_t p = WholePercent(percent);
  ProgressDone = p >= 100 ? 1 : 0;

  if (!ProgressDone && !ProgressForm && data::CancelFlag == 0) {
    ProgressForm = new TProgressForm;
    ProgressForm->CancelBtn->Caption = "Стоп"_cp;
    ProgressForm->Show();
  }

  if (ProgressForm && data::CancelFlag == 0) {
    p = std::clamp(p, 0, 100);
    if (!title.empty()) ProgressForm->Caption = title;
    if (!text.empty()) ProgressForm->TitLabel->Caption = text;
    ProgressForm->Show();
    ProgressForm->ProgressBar1->SetPosition(p);
    ui::Application.ProcessMessages();
    ProgressDone = p >= 100 ? 1 : 0;
  }

  // The flag is read again because "Стоп" may have been pressed during ProcessMessages.
  if ((ProgressDone || data::CancelFlag != 0) && ProgressForm) FreeProgressForm();
}

}  // namespace orvel::mainwindow
