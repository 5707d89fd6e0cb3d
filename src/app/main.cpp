// The program entry: the application object, the main window, the message loop.
#include <cstdio>
#include <string>

#include "admin/program.h"
#include "mainwindow/app_idle.h"
#include "mainwindow/startup.h"
#include "platform/process.h"
#include "platform/ui/application.h"
#include "platform/ui/fltk/fltk_backend.h"

int main(int argc, char** argv) {
  using namespace orvel;
  platform::set_command_line(argc, argv);
  std::string reason;
  if (!platform::ui::fltk::install(&reason)) {
    std::fprintf(stderr, "Orvel: no display (DISPLAY is not set or cannot be opened): %s\n", reason.c_str());
    return 2;
  }
  admin::CreateProgram();
  platform::ui::Application.Run();
  // A run without interaction whose order did not go through ends with 3.
  const int status = mainwindow::ProgramExitStatus();
  return status == 0 && mainwindow::OrderRunFailed ? 3 : status;
}
