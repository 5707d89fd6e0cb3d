// The hooks that the main window's units call and the main window installs
// at start-up. An empty hook is skipped (a query answers false).
#pragma once

#include <functional>

namespace orvel::mainwindow {

// Refreshes the main window's key-help lines; dialogs that change InputState
// run it after the change and again after restoring it (RefreshStateHelp).
extern std::function<void()> DialogHook;
// Runs DialogHook when one is installed.
void RunDialogHook();


}  // namespace orvel::mainwindow
