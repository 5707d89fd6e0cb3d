#include "mainwindow/hooks.h"

namespace orvel::mainwindow {

std::function<void()> DialogHook;
std::function<bool()> CurrentClientNamed;

void RunDialogHook() {
  if (DialogHook) DialogHook();
}

}  // namespace orvel::mainwindow
