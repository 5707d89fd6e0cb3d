#include "mainwindow/app_idle.h"

#include "data/document_record.h"
#include "data/errors.h"
#include "data/disk_table.h"
#include "data/schema.h"
#include "mainwindow/hooks.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/files.h"

namespace orvel::mainwindow {

uint8_t HiddenEntryFlag = 0;
uint8_t BrowseF11Flag = 0;
uint8_t OrderRunFailed = 0;

namespace {

void OpenTheWindow(TForm1& form) {
  form.Enabled = true;
  form.CodeEdit->Show();
  if (form.CodeEdit->CanFocus()) form.CodeEdit->SetFocus();
}

// A run without interaction: the order file named on the command line is
// processed and the program closes. True when the run was an order run (or a
// named order file that does not exist); false leaves the run to go on
// interactively.
bool RunOrderBatch(TForm1& form) {
  const OrderFileOutcome outcome =
      Documents.ProcessOrderFileHook ? Documents.ProcessOrderFileHook() : OrderFileOutcome::kNone;
  if (outcome == OrderFileOutcome::kNone) return false;
  if (outcome != OrderFileOutcome::kMissing) {
    if (outcome == OrderFileOutcome::kRefused) {
      data::TerminateFlag = true;
      OrderRunFailed = 1;
    }
    data::DeleteTableFiles(data::payment_list::kFile);
    platform::delete_file(data::kLastProcessIdFile);
  } else {
    OrderRunFailed = 1;
  }
  form.Close();
  return true;
}

}  // namespace

void AppIdle(bool&) {
  if (!Form1) return;
  TForm1& form = *Form1;
  if (HiddenEntryFlag == 0) {
    HiddenEntryFlag = 1;
    if (InteractiveMode == 0 && RunOrderBatch(form)) return;
    InteractiveMode = 1;
    OpenTheWindow(form);
  }
  if (InteractiveMode == 1 && data::CurrentDocument.ScreenMode != 0 && !data::TerminateFlag && BrowseF11Flag == 0) {
    BrowseF11Flag = 1;
    form.FormResize();
  }
}

}  // namespace orvel::mainwindow
