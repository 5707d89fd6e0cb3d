// The program as its entry makes it, between the choice of the UI backend and
// the message loop.
#pragma once

namespace orvel::admin {

// The application object initialised with the program's title, the hooks of
// every layer in place, the main window created (its creation runs the
// start-up) and made the application's main form, and the device's status
// dialog created. The UI backend must be installed before.
void CreateProgram();

}  // namespace orvel::admin
