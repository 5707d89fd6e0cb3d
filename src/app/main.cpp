// The program entry: the application object, the main window, the message loop.
#include <cstdio>
#include <string>

#include "admin/program.h"
#include "documents/document_state.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/startup.h"
#include "platform/process.h"
#include "platform/ui/application.h"
#include "platform/ui/fltk/fltk_backend.h"

int main(int argc, char** argv) {
  using namespace orvel;
  platform::set_command_line(argc, argv);
  if (!platform::ui::fltk::install()) {
    std::fputs("Orvel: no display (DISPLAY is not set or cannot be opened)\n", stderr);
    return 2;
  }
  // FN:<order file>: the order processed without anyone at the window.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() > 3 && (arg[0] == 'F' || arg[0] == 'f') && (arg[1] == 'N' || arg[1] == 'n') && arg[2] == ':')
      documents::OrderFileName = arg.substr(3, 255);
  }
  admin::CreateProgram();
  platform::ui::Application.Run();
  const int status = mainwindow::ProgramExitStatus();
  return status == 0 && mainwindow::OrderRunFailed ? 3 : status;
}
