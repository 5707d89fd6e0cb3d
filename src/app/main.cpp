// The program entry: the application object, the main window, the message loop.
#include <cstdio>

#include "device/status_dialog.h"
#include "documents/install_hooks.h"
#include "mainwindow/main_form.h"
#include "mainwindow/startup.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/ui/application.h"
#include "platform/ui/fltk/fltk_backend.h"

int main(int argc, char** argv) {
  using namespace orvel;
  platform::set_command_line(argc, argv);
  if (!platform::ui::fltk::install()) {
    std::fputs("Orvel: no display (DISPLAY is not set or cannot be opened)\n", stderr);
    return 2;
  }
  platform::ui::Application.Initialize();
  // The title message boxes carry before the main window sets it again.
  platform::ui::Application.Title = "Orvel - СУПТО"_cp;
  // The documents layer serves the window's document routines and sale screen.
  documents::InstallDocumentHooks();
  mainwindow::Form1 = new mainwindow::TForm1();
  platform::ui::Application.MainForm = mainwindow::Form1;
  device::CreateFPStateDlg();
  platform::ui::Application.Run();
  return mainwindow::ProgramExitStatus();
}
