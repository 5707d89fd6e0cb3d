#include "mainwindow/hooks.h"

namespace orvel::mainwindow {

std::function<void()> DialogHook;

void RunDialogHook() {
  if (DialogHook) DialogHook();
}

}  // namespace orvel::mainwindow
