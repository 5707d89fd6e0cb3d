#include "admin/program.h"

#include "admin/install_hooks.h"

#include "device/status_dialog.h"
#include "documents/install_hooks.h"
#include "mainwindow/hooks.h"
#include "mainwindow/main_form.h"
#include "platform/ui/application.h"

namespace orvel::admin {

void CreateProgram() {
  platform::ui::Application.Initialize();
  // The title message boxes carry before the main window sets it again.
  platform::ui::Application.Title = mainwindow::kProgramTitle;
  // The documents layer and the administration serve the main window and the
  // device layer through hooks, in place before the start-up runs; a port of
  // the sale screen left with an empty member ends the program here.
  documents::InstallDocumentHooks();
  InstallAdminHooks();
  mainwindow::RequireWholePorts();
  mainwindow::Form1 = new mainwindow::TForm1();
  platform::ui::Application.MainForm = mainwindow::Form1;
  device::CreateFPStateDlg();
}

}  // namespace orvel::admin
