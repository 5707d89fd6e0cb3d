#include "mainwindow/app_idle.h"

#include "data/document_record.h"
#include "data/errors.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"

namespace orvel::mainwindow {

uint8_t HiddenEntryFlag = 0;
uint8_t BrowseF11Flag = 0;

namespace {

void OpenTheWindow(TForm1& form) {
  form.Enabled = true;
  form.CodeEdit->Show();
  if (form.CodeEdit->CanFocus()) form.CodeEdit->SetFocus();
}

}  // namespace

void AppIdle(bool&) {
  if (!Form1) return;
  TForm1& form = *Form1;
  if (HiddenEntryFlag == 0) {
    HiddenEntryFlag = 1;
    InteractiveMode = 1;
    OpenTheWindow(form);
  }
  if (InteractiveMode == 1 && data::CurrentDocument.ScreenMode != 0 && !data::TerminateFlag && BrowseF11Flag == 0) {
    BrowseF11Flag = 1;
    form.FormResize();
  }
}

}  // namespace orvel::mainwindow
